#pragma once
// The client registry's own environment (`localedict`): the edict that the
// client functions use when their caller passes none. Before SetEdict it
// holds only the two default folders of the host.

#include "common/edict.h"

namespace vantrel::clients {

// The registry environment now in force.
const common::Edict& localedict();

// Makes `dict` the registry environment (a copy is kept). The shell calls it
// once at start-up; the selection and creation functions call it with the
// dictionary their caller passes.
void SetEdict(const common::Edict& dict);

// Puts the registry environment back to its two defaults (for tests).
void ResetRegistryEnvironment();

}  // namespace vantrel::clients
