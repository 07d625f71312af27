#pragma once
// vantrel-clients: creating and editing clients without the host, from a
// small choice dialog over the utility's main window.

#include <optional>

#include "common/edict.h"
#include "tk/interp.h"

namespace vantrel::app {

// The choice dialog's title, text and buttons.
inline constexpr const char* kClientsTitle = "Clients";
inline constexpr const char* kClientsText = "Create a new client or edit an existing one";
inline constexpr const char* kNewClientButton = "New client";
inline constexpr const char* kEditClientButton = "Edit client";
inline constexpr const char* kClientsDoneButton = "Done";

// Makes the main window and offers "New client", "Edit client" and "Done"
// until "Done" or a closed choice window; answers 0. With no `edict`, the
// host's settings are read as the utility's start reads them (HostEdict).
// `edict` becomes the registry environment. A failure of an operation is
// shown in an error box titled with the button's label, and the choice
// comes back.
int RunClientsProgram(tk::Interp& interp, std::optional<common::Edict> edict = std::nullopt);

}  // namespace vantrel::app
