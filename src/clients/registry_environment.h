#pragma once
// The registry environment (`localedict`): the edict that the host hands to
// the client registry at start-up, and that the selection and creation
// dialogs replace with the one their caller passes. Only the dialog-level
// functions named after the host's own (makeClist, HIPAAstring without a
// mode, SelectClient...) read it; the registry's own code takes a
// ClientRegistry (client_registry.h) instead. Before SetEdict it holds only
// the two default folders of the host.

#include "common/edict.h"

namespace vantrel::clients {

// The registry environment now in force.
const common::Edict& localedict();

// Makes `dict` the registry environment (a copy is kept).
void SetEdict(const common::Edict& dict);

// Puts the registry environment back to its two defaults (for tests).
void ResetRegistryEnvironment();

}  // namespace vantrel::clients
