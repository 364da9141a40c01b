// The programs' HTTP clients from their module: see http_module.h.
#include "net/http_module.h"

#include <mutex>
#include <utility>

#include "base/loadable_module.h"

namespace tovrik {
namespace {

// The module, loaded by the first client asked for.
class ModuleClients {
 public:
  explicit ModuleClients(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::unique_ptr<HttpClient> NewClient(std::string& error) {
    std::lock_guard lock(mutex_);
    if (api_ == nullptr && !Load(error)) return nullptr;
    return std::unique_ptr<HttpClient>(api_->newClient());
  }

 private:
  bool Load(std::string& error) {
    // Stays loaded for the whole run: a name lookup that an exchange left behind runs on in
    // the module's libraries until the system's resolver gives up.
    module_ = folder_.empty()
                  ? LoadableModule::Open(kHttpModuleFile, error, ModuleStay::kForTheRun)
                  : LoadableModule::Open(folder_, kHttpModuleFile, error, ModuleStay::kForTheRun);
    if (!module_) return false;
    const auto entry = module_->Function<const HttpModuleApi*()>(kHttpModuleEntry);
    const HttpModuleApi* api = entry != nullptr ? entry() : nullptr;
    if (api == nullptr || api->abi != kHttpModuleAbi || api->newClient == nullptr) {
      error = std::string(kHttpModuleFile) + " belongs to another build of the program";
      module_.reset();
      return false;
    }
    api_ = api;
    return true;
  }

  const std::filesystem::path folder_;
  std::mutex mutex_;
  std::unique_ptr<LoadableModule> module_;
  const HttpModuleApi* api_ = nullptr;
};

HttpClientFactory FactoryOf(std::filesystem::path folder) {
  auto clients = std::make_shared<ModuleClients>(std::move(folder));
  return [clients](std::string& error) { return clients->NewClient(error); };
}

}  // namespace

HttpClientFactory ModuleHttpClients() { return FactoryOf({}); }

HttpClientFactory ModuleHttpClients(std::filesystem::path folder) {
  return FactoryOf(std::move(folder));
}

}  // namespace tovrik
