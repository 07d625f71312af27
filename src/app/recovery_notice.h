#pragma once
// The start of a program that changes an installation: an install that was
// interrupted there (a crash, a kill, a power cut) is put back before the
// user does anything else, and the user is told.

#include "common/edict.h"
#include "tk/interp.h"

namespace vantrel::app {

// The title of the box that tells of a recovery.
inline constexpr const char* kRecoveryTitle = "Interrupted install";

// When the installation of `edict` holds the journal of an interrupted
// install: puts it back (transfer::RecoverInterruptedInstall) and shows an
// information box titled kRecoveryTitle naming the install and its backup,
// or, when it cannot be put back, an error box saying why and that the
// journal was left in place. Nothing is shown when there is nothing to do.
void RecoverOnStart(tk::Interp& interp, const common::Edict& edict);

}  // namespace vantrel::app
