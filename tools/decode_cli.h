// The command-line decoder: decodes KISS logs and SatNOGS exports given as arguments into
// the CSV export format.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "net/http_module.h"

namespace tovrik {

inline constexpr std::string_view kDecodeUsage =
    "usage: tovrik-decode [--format kiss|csv] [--full] [--unique] [-o PATH] FILE...\n"
    "       tovrik-decode --connect HOST:PORT [--full]\n"
    "       tovrik-decode --help | --version\n"
    "\n"
    "Decodes the TOVRIK beacons in KISS logs and SatNOGS CSV exports into CSV.\n"
    "The files are one load, read in the order given.\n"
    "\n"
    "  --format kiss|csv  read every file as a KISS log or a SatNOGS export\n"
    "                     (default: \".csv\" files are SatNOGS exports, others KISS logs)\n"
    "  --full             also write call signs and on-board time, values with 2 decimals\n"
    "  --unique           write a beacon heard more than once (same call signs, on-board\n"
    "                     time and values) once, at its earliest receive time\n"
    "  -o PATH            write to PATH (\"-\": standard output); default: beside the last\n"
    "                     file, its extension replaced by \"_my.csv\"\n"
    "  --connect HOST:PORT  decode live from a KISS TNC over TCP (e.g. 127.0.0.1:8001),\n"
    "                     printing each beacon as it arrives, until interrupted\n"
    "  -h, --help         show this help\n"
    "  --version          show the program's version\n";

// Runs the decoder on `args` (without the program name). `decimalSeparator` is the one of
// the locale; `stopRequested` ends a live session cleanly (the program itself ends at once
// on Ctrl+C instead); sharing gets its HTTP clients from `http`, by default from the
// program's module, which only a run that shares loads. Returns the exit status: 0 done, 1
// an input or the output failed or sharing did not share everything, 2 usage (one line on
// `err` and a pointer to --help).
int RunDecode(std::span<const std::string> args, std::FILE* out, std::FILE* err,
              std::string_view decimalSeparator = ".",
              const std::function<bool()>& stopRequested = {},
              const HttpClientFactory& http = ModuleHttpClients());

}  // namespace tovrik
