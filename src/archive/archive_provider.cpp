// How a program reaches the archive's implementation: see archive_provider.h.
#include "archive/archive_provider.h"

#include "base/loadable_module.h"

namespace tovrik {

std::shared_ptr<ArchiveProvider> ArchiveProvider::FromModule(std::filesystem::path folder) {
  return std::make_shared<ArchiveProvider>(std::move(folder), nullptr);
}

std::shared_ptr<ArchiveProvider> ArchiveProvider::FromBackend(ArchiveBackend& backend) {
  return std::make_shared<ArchiveProvider>(std::filesystem::path(), &backend);
}

bool ArchiveProvider::loaded() const {
  const std::lock_guard lock(mutex_);
  return backend_ != nullptr;
}

std::shared_ptr<Archive> ArchiveProvider::Open(const std::filesystem::path& file,
                                               const ArchiveOptions& options, ArchiveError& error) {
  std::shared_ptr<LoadableModule> module;
  ArchiveBackend* backend = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (backend_ == nullptr && loadError_.empty()) {
      std::string why;
      std::unique_ptr<LoadableModule> loaded =
          folder_.empty() ? LoadableModule::Open(kArchiveModuleName, why)
                          : LoadableModule::Open(folder_, kArchiveModuleName, why);
      auto* entry = loaded ? loaded->Function<ArchiveBackendEntry>(kArchiveBackendSymbol) : nullptr;
      if (entry != nullptr && (backend_ = entry()) != nullptr) {
        module_ = std::move(loaded);
      } else {
        loadError_ = loaded ? "the archive module has no backend" : why;
      }
    }
    if (backend_ == nullptr) {
      error = {ArchiveFault::kOther, "the archive cannot be used: " + loadError_};
      return nullptr;
    }
    module = module_;
    backend = backend_;
  }
  std::unique_ptr<Archive> archive = backend->Open(file, options, error);
  if (!archive) return nullptr;
  // The archive goes before the module that holds its code.
  struct Held {
    std::shared_ptr<LoadableModule> module;
    std::unique_ptr<Archive> archive;
  };
  auto held = std::make_shared<Held>(Held{std::move(module), std::move(archive)});
  Archive* raw = held->archive.get();
  return std::shared_ptr<Archive>(std::move(held), raw);
}

}  // namespace tovrik
