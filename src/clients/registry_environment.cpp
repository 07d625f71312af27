/*
 * Holds the registry environment as one static edict built on first use, whose "DATAPATH" and
 * "ARCHIVES" defaults come from the installation at the default program folder. localedict reads
 * it, SetEdict overwrites it with a copy, and the reset rebuilds the defaults.
 */
#include "clients/registry_environment.h"

#include "common/installation.h"

namespace vantrel::clients {

namespace {

common::Edict DefaultEnvironment() {
  common::Edict environment;
  const common::Installation host{std::string(common::kDefaultProgramFolder)};
  environment.SetText("DATAPATH", host.ClientDataFolder().str());
  environment.SetText("ARCHIVES", host.ArchivesFolder().str());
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
