// Loading a module of this program on demand: see loadable_module.h.
#include "base/loadable_module.h"

#include <dlfcn.h>

#include <system_error>

#ifndef TOVRIK_MODULE_DIR_FROM_BIN
#error "the build defines TOVRIK_MODULE_DIR_FROM_BIN"
#endif

namespace tovrik {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  // /proc/self/exe is Linux's link to the running executable; when it cannot be read, the empty
  // path tells callers that the folder is unknown.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : program.parent_path();
}

std::filesystem::path ModuleFolder() {
  const std::filesystem::path folder = ProgramFolder();
  if (folder.empty()) return {};
  // lexically_normal folds the ".." of the relative path without touching the file system:
  // "/usr/bin/../lib/x" becomes "/usr/lib/x".
  return (folder / TOVRIK_MODULE_DIR_FROM_BIN).lexically_normal();
}

std::unique_ptr<LoadableModule> LoadableModule::Open(std::string_view fileName, std::string& error,
                                                     ModuleStay stay) {
  const std::filesystem::path folder = ModuleFolder();
  if (folder.empty()) {
    error = "the program's own folder is unknown, so its modules cannot be found";
    return nullptr;
  }
  return Open(folder, fileName, error, stay);
}

std::unique_ptr<LoadableModule> LoadableModule::Open(const std::filesystem::path& folder,
                                                     std::string_view fileName, std::string& error,
                                                     ModuleStay stay) {
  const std::filesystem::path path = folder / fileName;
  // A path with a "/" is loaded from there only, never searched for elsewhere.
  const int flags = RTLD_NOW | RTLD_LOCAL | (stay == ModuleStay::kForTheRun ? RTLD_NODELETE : 0);
  void* handle = ::dlopen(path.c_str(), flags);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = path.string() + " could not be loaded: " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  // Every object holds the handle of one successful dlopen, because the constructor is private and
  // Open returns nothing on failure.
  return std::unique_ptr<LoadableModule>(new LoadableModule(handle));
}

// Each object closes only its own handle, since copying is deleted.
LoadableModule::~LoadableModule() { ::dlclose(handle_); }

// The result is null when the module has no such symbol.
void* LoadableModule::Symbol(const char* name) const noexcept { return ::dlsym(handle_, name); }

}  // namespace tovrik
