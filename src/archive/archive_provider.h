// How a program reaches the archive's implementation: the module tovrik-archive.so, loaded the
// first time an archive is opened (a run that archives nothing maps neither SQLite nor libpq),
// or, in tests, the implementation linked in.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "archive/archive.h"

namespace tovrik {

class LoadableModule;

class ArchiveProvider {
 public:
  // The module from the program's module folder (or from `folder`, when given).
  static std::shared_ptr<ArchiveProvider> FromModule(std::filesystem::path folder = {});
  // A backend linked into the program; it must outlive the provider's archives.
  static std::shared_ptr<ArchiveProvider> FromBackend(ArchiveBackend& backend);

  // Opens `file` (see ArchiveBackend::Open), loading the module first. Nothing, with the
  // reason, when the module or the file cannot be used. The archive keeps the module loaded.
  // Safe to call from any thread; each archive is then used by one thread at a time.
  std::shared_ptr<Archive> Open(const std::filesystem::path& file, const ArchiveOptions& options,
                                ArchiveError& error);

  // Whether the module has been loaded (a linked-in backend counts as loaded).
  bool loaded() const;

  explicit ArchiveProvider(std::filesystem::path folder, ArchiveBackend* backend)
      : folder_(std::move(folder)), backend_(backend) {}

 private:
  mutable std::mutex mutex_;
  std::filesystem::path folder_;
  ArchiveBackend* backend_;
  std::shared_ptr<LoadableModule> module_;
  std::string loadError_;  // why the module could not be loaded, once tried
};

}  // namespace tovrik
