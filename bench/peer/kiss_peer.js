// A peer for the performance record: the KISS frame parser of utils-for-aprs
// (framing.tncFrameParser()) over a KISS log read in 1 MiB chunks, as tovrik-decode reads
// it. Prints the frames, the 47-byte frames among them (the parser keeps the command byte,
// so these are the beacons: command byte + 46 bytes) and the seconds it took.
//   node kiss_peer.js FILE
'use strict';
const fs = require('fs');
// The framing module alone: the package's index also loads its serial and socket parts.
const framing = require('utils-for-aprs/src/kiss-framing.js');

const file = process.argv[2];
if (!file) {
  console.error('usage: node kiss_peer.js FILE');
  process.exit(2);
}

const start = process.hrtime.bigint();
let frames = 0;
let beacons = 0;
const emitter = {
  emit(event, frame) {
    if (event !== 'data') return;
    ++frames;
    if (frame.length === 47) ++beacons;
  },
};
const parse = framing.tncFrameParser();
const fd = fs.openSync(file, 'r');
const buffer = Buffer.alloc(1 << 20);
for (let n; (n = fs.readSync(fd, buffer, 0, buffer.length, null)) > 0;) {
  parse(emitter, n === buffer.length ? buffer : buffer.subarray(0, n));
}
fs.closeSync(fd);
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`frames ${frames} beacons ${beacons} seconds ${seconds.toFixed(3)}`);
