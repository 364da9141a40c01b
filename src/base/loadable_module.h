// A shared module of this program, loaded when it is needed: the libraries behind it
// (libcurl and its TLS libraries, SQLite, libpq) are mapped only by the runs that use them.
//
// Modules live in the program's module folder, found relative to the running program: the
// installed /usr/bin/tovrik-decode finds /usr/lib/<triplet>/tovrik-decoder/, a build tree's
// bin/ finds the same relative folder beside it. Nothing outside that folder is loaded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tovrik {

// The folder of the running program ("/usr/bin" for /usr/bin/tovrik-decode); empty when the
// system does not say.
std::filesystem::path ProgramFolder();

// Whether closing a module unloads it. A module whose libraries run threads of their own that
// may outlive its last user (a name lookup left to finish) stays for the rest of the run.
enum class ModuleStay { kUntilClosed, kForTheRun };

class LoadableModule {
 public:
  // Loads `fileName` ("tovrik-http.so") from `folder`, by default the program's module
  // folder. Nothing, with the reason in `error`, when it is missing or cannot be loaded.
  static std::unique_ptr<LoadableModule> Open(std::string_view fileName, std::string& error,
                                              ModuleStay stay = ModuleStay::kUntilClosed);
  static std::unique_ptr<LoadableModule> Open(const std::filesystem::path& folder,
                                              std::string_view fileName, std::string& error,
                                              ModuleStay stay = ModuleStay::kUntilClosed);
  ~LoadableModule();
  LoadableModule(const LoadableModule&) = delete;
  LoadableModule& operator=(const LoadableModule&) = delete;

  // The address of the module's C symbol `name`, or null.
  void* Symbol(const char* name) const noexcept;

  // A function of the module by its C symbol: Function<Api* ()>("TovrikHttpApi").
  template <typename Signature>
  Signature* Function(const char* name) const noexcept {
    return reinterpret_cast<Signature*>(Symbol(name));
  }

 private:
  explicit LoadableModule(void* handle) : handle_(handle) {}
  void* handle_;
};

// The program's module folder: the running program's folder joined with the relative path
// the build gave (TOVRIK_MODULE_DIR_FROM_BIN); empty when the program's path is unknown.
std::filesystem::path ModuleFolder();

}  // namespace tovrik
