// The sharing worker's reading of the spools that earlier runs left: their beacons for this
// server queued, those for other servers counted and left where they are.
#include <algorithm>
#include <system_error>

#include "net/url_text.h"
#include "share/sids_sharer.h"

namespace tovrik {

namespace fs = std::filesystem;

struct SidsSharer::ReadSpool {
  std::unique_ptr<SpoolFile> file;
  std::vector<SpoolEntry> ours;                    // for this server
  std::map<std::string, std::uint64_t> elsewhere;  // server without credentials ("": unknown)
  bool damagedKept = false;  // damaged lines could not be set aside: the file stays
};

// Reads one spool left by an earlier run, off the lock: what it holds for this server and for
// others, its damaged lines set aside.
std::optional<SidsSharer::ReadSpool> SidsSharer::ReadLeftover(const fs::path& path) {
  std::string error;
  std::unique_ptr<SpoolFile> file = SpoolFile::Adopt(path, error, [this] { return !stop_; });
  std::vector<std::string> messages;
  if (!error.empty()) messages.push_back("sharing: " + error);
  std::optional<ReadSpool> read;
  if (file) {
    read.emplace();
    SpoolContents contents = file->TakeAdopted();
    read->damagedKept =
        !SetAsideDamagedLines(options_.folder, path, contents, "sharing: ", messages);
    for (SpoolEntry& entry : contents.waiting) {
      if (entry.url == options_.url || (entry.url.empty() && options_.sendUnknown)) {
        read->ours.push_back(std::move(entry));
      } else {
        ++read->elsewhere[entry.url.empty() ? std::string() : UrlWithoutCredentials(entry.url)];
      }
    }
    read->file = std::move(file);
  }
  if (!messages.empty()) {
    std::lock_guard lock(mutex_);
    messages_.insert(messages_.end(), messages.begin(), messages.end());
  }
  return read;
}

// The bodies of `entries` that the ledger says this server has accepted already: a run
// stopped after the answer was noted but before the spool was, or a beacon shared since by
// other means. mutex_ held.
std::unordered_set<std::string> SidsSharer::TakenBefore(const std::vector<SpoolEntry>& entries) {
  std::unordered_set<std::string> taken;
  if (!options_.accepted) return taken;
  std::vector<std::string_view> asked;
  for (const SpoolEntry& entry : entries) {
    if (!waitingBodies_.contains(entry.body)) asked.emplace_back(entry.body);
  }
  if (asked.empty()) return taken;
  const std::vector<bool> accepted = options_.accepted(asked);
  for (std::size_t i = 0; i < asked.size() && i < accepted.size(); ++i) {
    if (accepted[i]) taken.emplace(asked[i]);
  }
  return taken;
}

// Reads the spools no running program holds; the worker's own. Their beacons for this server
// are queued, the same beacon once; the others are counted by server and left where they are.
void SidsSharer::AdoptLeftovers() {
  std::map<std::string, std::uint64_t> found;  // newly read beacons for other servers
  const std::vector<fs::path> files = SpoolFile::List(options_.folder);
  std::erase_if(elsewhereByFile_, [&](const auto& entry) {
    return std::find(files.begin(), files.end(), entry.first) == files.end();
  });
  for (const fs::path& path : files) {
    if (stop_) return;
    if (path == own_.file->path()) continue;
    if (std::any_of(adopted_.begin(), adopted_.end(),
                    [&](const HeldSpool& held) { return held.file->path() == path; })) {
      continue;
    }
    std::error_code sizeError, timeError;
    const auto size = fs::file_size(path, sizeError);
    const auto time = fs::last_write_time(path, timeError);
    if (const auto seen = elsewhereOnly_.find(path); seen != elsewhereOnly_.end() && !sizeError &&
                                                     !timeError &&
                                                     seen->second == std::make_pair(size, time)) {
      continue;  // unchanged since it was read: nothing in it for this server
    }
    std::optional<ReadSpool> read = ReadLeftover(path);
    if (!read) continue;
    for (const auto& [server, count] : read->elsewhere) found[server] += count;
    elsewhereByFile_[path] = read->elsewhere;

    std::lock_guard lock(mutex_);
    const bool keep = !read->elsewhere.empty() || read->damagedKept;
    HeldSpool* held = nullptr;
    if (!read->ours.empty()) {
      held = &adopted_.emplace_back(HeldSpool{std::move(read->file), 0, keep});
    }
    std::string sameLines;  // beacons that already wait in another spool for this server
    const std::unordered_set<std::string> taken = TakenBefore(read->ours);
    for (SpoolEntry& entry : read->ours) {
      if (waitingBodies_.contains(entry.body)) {
        sameLines += SpoolDoneLine(entry.seq, SpoolMark::kSameAsWaiting);
        continue;
      }
      if (taken.contains(entry.body)) {
        sameLines += SpoolDoneLine(entry.seq, SpoolMark::kAccepted);
        continue;
      }
      Enqueue(held, entry.seq, std::move(entry.body));
      ++held->waiting;
    }
    if (held != nullptr && !sameLines.empty()) {
      std::string error;
      if (!held->file->Append(sameLines, error)) messages_.push_back("sharing: " + error);
    }
    if (held != nullptr && held->waiting > 0) {
      messages_.push_back("sharing: " + Beacons(held->waiting) +
                          " left waiting by an earlier run are sent first (" + path.string() + ")");
      continue;
    }
    std::unique_ptr<SpoolFile> file =
        held != nullptr ? std::move(held->file) : std::move(read->file);
    if (held != nullptr) adopted_.pop_back();
    if (keep) {
      file.reset();  // lets go of it for the program that shares with its server
      std::error_code ec1, ec2;
      elsewhereOnly_[path] = {fs::file_size(path, ec1), fs::last_write_time(path, ec2)};
    } else {
      file->Remove();
    }
  }

  std::lock_guard lock(mutex_);
  std::map<std::string, std::uint64_t> totals;
  for (const auto& [path, servers] : elsewhereByFile_) {
    for (const auto& [server, count] : servers) totals[server] += count;
  }
  state_.elsewhere.clear();
  for (const auto& [server, count] : totals) {
    if (!server.empty()) state_.elsewhere.push_back({server, count});
  }
  if (totals.contains("")) state_.elsewhere.push_back({"", totals[""]});  // unknown last
  for (const auto& [server, count] : found) {
    const std::string wait = count == 1 ? " waits" : " wait";
    if (server.empty()) {
      messages_.push_back(
          "sharing: " + Beacons(count) + " of an older spool" + wait +
          " for an unknown server, never sent on a guess: --share --send-waiting-to URL sends "
          "them there, --share --discard-waiting unknown sets them aside");
    } else {
      messages_.push_back("sharing: " + Beacons(count) + wait + " for " + server +
                          ", not this SIDS_URL, and " + (count == 1 ? "is" : "are") +
                          " sent only there (--share --waiting lists what waits where)");
    }
  }
}

}  // namespace tovrik
