// The command line of the decoder read into its options: see decode_cli_options.h.
#include "decode_cli_options.h"

#include "cli_messages.h"

namespace tovrik {
namespace {

// The archive's commands with the rest of the command line; false with the usage error.
bool CheckArchiveOptions(const DecodeCliOptions& options, std::string& error) {
  // The checks run in order and only the first failure is reported. Example: "--no-archive
  // --import f" fails the first check and never reaches the --import one.
  const ArchiveCliOptions& a = options.archive;
  if (a.noArchive && (a.archive || a.import || a.fromArchive || a.syncUrl || a.download)) {
    error =
        "--no-archive goes with none of --archive, --import, --from-archive, --sync, --download";
  } else if (a.range() && !a.fromArchive && !a.download) {
    error = "--since and --until go with --from-archive or --download";
  } else if (a.download &&
             (!options.files.empty() || options.connect || options.share.any() || a.import ||
              a.archive || a.fromArchive || a.syncUrl || options.format)) {
    error = "--download goes alone, with --since, --until, -o, --full and --unique";
  } else if (a.fromArchive && (!options.files.empty() || options.connect || options.share.any() ||
                               a.import || a.archive || a.syncUrl || options.format)) {
    error = "--from-archive reads the archive only: no files, --connect, --share or --sync";
  } else if (a.import && (options.connect || options.share.any() || options.output ||
                          options.full || options.unique || options.files.empty())) {
    error = "--import FILE... archives files and writes no CSV (no -o, --full, --unique)";
  } else if (a.syncUrl && !a.import &&
             (options.connect || options.share.any() || !options.files.empty() || options.output ||
              options.full || options.unique)) {
    error = "--sync URL goes alone, or after --import FILE...";
  } else {
    return true;
  }
  return false;
}

}  // namespace

// The value of a sharing flag, if given: --callsign also names our station in the archive.
std::optional<std::string> FlagValue(const ShareCliOptions& share, std::string_view key) {
  // A flag given twice yields its later value, because the loop keeps overwriting.
  std::optional<std::string> value;
  for (const auto& [flag, text] : share.flags) {
    if (flag == key) value = text;
  }
  return value;
}

bool ParseArguments(std::span<const std::string> args, DecodeCliOptions& options,
                    std::string& error) {
  bool onlyFiles = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything not starting with '-', an empty argument, and a lone "-" are files. After "--"
    // every argument is a file, even "--help".
    if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--full") {
      options.full = true;
    } else if (arg == "--unique") {
      options.unique = true;
    } else if (arg == "--format" || arg.starts_with("--format=")) {
      // The value is either the next argument or what follows "=". Example: "--format=csv" gives
      // substr(9), which is "csv", since "--format=" is 9 characters long.
      std::string value;
      if (arg == "--format") {
        if (++i == args.size()) {
          error = "--format needs a value";
          return false;
        }
        value = args[i];
      } else {
        value = arg.substr(9);
      }
      if (value == "kiss") {
        options.format = InputKind::kKiss;
      } else if (value == "csv") {
        options.format = InputKind::kSatnogs;
      } else {
        error = "unknown format '" + value + "'";
        return false;
      }
    } else if (arg == "--connect") {
      // --connect takes its value only as the next argument.
      if (++i == args.size()) {
        error = "--connect needs HOST:PORT";
        return false;
      }
      options.connect = ParseHostPort(args[i]);
      if (!options.connect) {
        error = "'" + args[i] + "' is not HOST:PORT";
        return false;
      }
    } else if (arg == "-o" || arg == "--output") {
      if (++i == args.size()) {
        error = arg + " needs a path";
        return false;
      }
      options.output = args[i];
      // An explicit empty path is refused rather than treated as "no -o", which would mean writing
      // beside the input.
      if (options.output->empty()) {
        error = arg + " needs a path; \"\" names no file";
        return false;
      }
    } else if (arg.starts_with("-o")) {
      options.output = arg.substr(2);
    } else if (const auto taken = TakeShareOption(args, i, options.share, error);
               taken != OptionTaken::kNo) {
      if (taken == OptionTaken::kError) return false;
    } else if (const auto archived = TakeArchiveOption(args, i, options.archive, error);
               archived != OptionTaken::kNo) {
      if (archived == OptionTaken::kError) return false;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // Commands that only read or move the archive return here and skip the sharing and input-file
  // checks below.
  if (!CheckArchiveOptions(options, error)) return false;
  if (options.archive.fromArchive || options.archive.download ||
      (options.archive.syncUrl && !options.archive.import)) {
    return true;
  }
  if (options.share.any() && !options.share.share) {
    error = "--dry-run and the sharing settings go with --share";
    return false;
  }
  if (options.share.onWaiting()) {
    // At most one of the three waiting-beacon commands may be given, and none of them with files
    // or CSV options.
    const int commands = (options.share.listWaiting ? 1 : 0) +
                         (options.share.discardWaiting ? 1 : 0) +
                         (options.share.sendWaitingTo ? 1 : 0);
    if (commands > 1 || options.share.dryRun || options.connect || !options.files.empty() ||
        options.full || options.unique || options.output || options.format) {
      error =
          "--waiting, --send-waiting-to and --discard-waiting each go alone with --share (and "
          "the sharing settings), without files";
      return false;
    }
    return true;
  }
  // Sharing files takes KISS logs and writes no CSV. With --connect, sharing is checked by the
  // live-session rule instead.
  if (options.share.share && !options.connect &&
      (options.full || options.output || options.format == InputKind::kSatnogs)) {
    error = "--share FILE... shares KISS logs and writes no CSV (no --full, -o, --format csv)";
    return false;
  }
  if (options.connect) {
    // A live session writes only to standard output, so -o is allowed only as "-".
    if (!options.files.empty() || options.format || options.unique ||
        (options.output && *options.output != "-")) {
      error = "--connect takes no files or --unique and writes to standard output";
      return false;
    }
    return true;
  }
  // --help or --version alone needs no input file.
  if (!options.help && !options.version && options.files.empty()) {
    error = "no input file";
    return false;
  }
  return true;
}

}  // namespace tovrik
