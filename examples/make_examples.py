#!/usr/bin/env python3
"""Writes the example inputs in this folder: KISS logs and SatNOGS exports of made-up TOVRIK
beacons, among them a KISS log and an export of the same pass. Run it from anywhere; it
writes next to itself."""

import datetime
import math
import os

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD
OBC_EPOCH = datetime.datetime(2000, 1, 1, 12, 0, 0)
HERE = os.path.dirname(os.path.abspath(__file__))


def address(call, ssid, last):
    call = call.ljust(6)
    return bytes(ord(c) << 1 for c in call) + bytes([0x60 | (ssid << 1) | (1 if last else 0)])


def beacon(obc_time, raw, dest="CQ", src="SAT1"):
    """A 46-byte beacon: AX.25 header, 16 info bytes, on-board time, 7 channels, 3 bytes."""
    frame = address(dest, 0, False) + address(src, 0, True) + bytes([0x03, 0xF0])
    frame += bytes(16)
    seconds = int((obc_time - OBC_EPOCH).total_seconds())
    frame += seconds.to_bytes(4, "little")
    frame += bytes(raw)
    frame += bytes(3)
    assert len(frame) == 46
    return frame


def kiss(payload):
    out = bytearray()
    for b in payload:
        if b == FEND:
            out += bytes([FESC, TFEND])
        elif b == FESC:
            out += bytes([FESC, TFESC])
        else:
            out.append(b)
    return bytes(out)


def channels(i, n):
    """Raw channel bytes of beacon i of n: a battery discharging in eclipse, warming in sun."""
    phase = i / max(n - 1, 1)
    volts = 7.45 - 0.6 * phase + 0.05 * math.sin(i)
    return [
        round(volts * 20 - 60),
        round(120 + 40 * math.sin(phase * 3)),
        round(100 / 25) + i % 3,
        2 + (i % 2),
        round((21.25 + 6 * math.sin(phase * 2)) * 4 + 60),
        round((-2.25 + 8 * phase) * 4 + 60),
        round((10 + 2 * math.cos(phase * 4)) * 4 + 60),
    ]


def worked_example():
    return bytes.fromhex("86A24040404060A682A86240406103F000000000000000000000000000000000"
                         "8051010059780402913364000000")


def write_kiss_log(name, start, count, single_fend):
    """A time frame before every beacon; now and then a frame of another length."""
    out = bytearray()
    sep = b"" if single_fend else bytes([FEND])
    out.append(FEND)
    for i in range(count):
        rx = start + datetime.timedelta(seconds=20 * i)
        obc = rx - datetime.timedelta(seconds=37) + datetime.timedelta(seconds=i * 3)
        out += bytes([0x00]) + rx.strftime("%Y-%m-%d %H:%M:%S").encode() + bytes([FEND]) + sep
        frame = worked_example() if i == 0 and single_fend is False else beacon(obc, channels(i, count))
        out += bytes([0x00]) + kiss(frame) + bytes([FEND]) + sep
        if i % 9 == 4:  # a packet of another station: not a beacon
            other = address("APRS", 0, False) + address("DL0ABC", 7, True) + b"\x03\xf0>hello"
            out += bytes([0x00]) + kiss(other) + bytes([FEND]) + sep
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out)


def write_satnogs_export(name, start, count):
    """Newest line first; current exports append an empty field and the observer's name."""
    lines = []
    for i in range(count):
        rx = start + datetime.timedelta(seconds=15 * i)
        obc = rx - datetime.timedelta(seconds=12)
        frame = beacon(obc, channels(i, count), dest="CQ", src="TOVRIK")
        line = rx.strftime("%Y-%m-%d %H:%M:%S") + "|" + frame.hex().upper()
        if i % 2:
            line += "||Station-1"
        lines.append(line)
        if i % 11 == 5:  # a frame of another length
            lines.append(rx.strftime("%Y-%m-%d %H:%M:%S") + "|" + "86A2404040406000")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write("".join(line + "\r\n" for line in reversed(lines)).encode())


def write_binary_time_log(name, start, count):
    """Receive times as binary frames: KISS command 9, milliseconds since 1970 big-endian."""
    out = bytearray()
    for i in range(count):
        rx = start + datetime.timedelta(seconds=30 * i, milliseconds=250)
        ms = int(rx.replace(tzinfo=datetime.timezone.utc).timestamp() * 1000)
        out += bytes([FEND, 0x09]) + kiss(ms.to_bytes(8, "big")) + bytes([FEND])
        obc = rx - datetime.timedelta(seconds=5)
        out += bytes([FEND, 0x00]) + kiss(beacon(obc, channels(i, count))) + bytes([FEND])
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(out)


write_kiss_log("pass1.kss", datetime.datetime(2018, 12, 22, 20, 15, 33), 60, single_fend=False)
write_kiss_log("pass2.kss", datetime.datetime(2024, 3, 10, 9, 40, 3), 24, single_fend=True)
write_satnogs_export("satnogs_export.csv", datetime.datetime(2024, 3, 10, 9, 41, 3), 80)
write_binary_time_log("binary_times.kss", datetime.datetime(2025, 6, 1, 14, 2, 7), 12)


def write_same_pass(kiss_name, csv_name, start, count):
    """One pass heard by our station (a KISS log) and by two SatNOGS stations (one export):
    every beacon three times, the stations' receive times a second before and two after ours."""
    frames = []
    for i in range(count):
        rx = start + datetime.timedelta(seconds=20 * i)
        frames.append((rx, beacon(rx - datetime.timedelta(seconds=9), channels(i, count),
                                  dest="CQ", src="TOVRIK")))
    out = bytearray()
    for rx, frame in frames:
        out += bytes([FEND, 0x00]) + rx.strftime("%Y-%m-%d %H:%M:%S").encode() + bytes([FEND])
        out += bytes([FEND, 0x00]) + kiss(frame) + bytes([FEND])
    with open(os.path.join(HERE, kiss_name), "wb") as f:
        f.write(out)
    lines = []
    for rx, frame in frames:
        for late, station in ((-1, "Station-1"), (2, "Station-2")):
            heard = rx + datetime.timedelta(seconds=late)
            lines.append((heard, heard.strftime("%Y-%m-%d %H:%M:%S") + "|" + frame.hex().upper()
                          + "||" + station))
    lines.sort(reverse=True)
    with open(os.path.join(HERE, csv_name), "wb") as f:
        f.write("".join(line + "\r\n" for _, line in lines).encode())


write_same_pass("pass3.kss", "pass3_satnogs.csv", datetime.datetime(2025, 6, 2, 7, 12, 40), 30)
