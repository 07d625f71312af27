#include "clients/registry.h"

#include "platform/win_path.h"

namespace vantrel::clients {

namespace {

common::Edict DefaultEnvironment() {
  common::Edict environment;
  const platform::WinPath program{std::string(common::kDefaultProgramFolder)};
  environment.SetText("DATAPATH", program.Join("Clients").str());
  environment.SetText("ARCHIVES", program.Join("Archives").str());
  return environment;
}

common::Edict& Environment() {
  static common::Edict environment = DefaultEnvironment();
  return environment;
}

}  // namespace

const common::Edict& localedict() { return Environment(); }

void SetEdict(const common::Edict& dict) { Environment() = dict; }

void ResetRegistryEnvironment() { Environment() = DefaultEnvironment(); }

}  // namespace vantrel::clients
