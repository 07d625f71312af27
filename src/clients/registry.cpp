/*
 * Holds the registry environment as one function-local static edict, made on first use with fixed
 * "DATAPATH" and "ARCHIVES" entries; SetEdict overwrites it and the reset restores those two
 * defaults.
 */
#include "clients/registry.h"

namespace vantrel::clients {

namespace {

common::Edict DefaultEnvironment() {
  common::Edict environment;
  environment.SetText("DATAPATH", "C:\\Arvel\\Clients");
  environment.SetText("ARCHIVES", "C:\\Arvel\\Archives");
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
