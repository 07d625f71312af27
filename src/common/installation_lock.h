#pragma once
// The one lock that every change of an installation holds while it writes:
// installs, restores, the preferences' STORE and client creation. Two
// writers never interleave, so no change is lost to another.
//
// The lock is <program>\VantrelInstall.lock (platform/install_lock.h): the
// system lets go of it when the holding process ends, however it ends. The
// file itself stays; the host never reads it.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/installation.h"
#include "platform/install_lock.h"

namespace vantrel::common {

inline constexpr std::string_view kInstallLockName = "VantrelInstall.lock";

// How long a second writer waits for the first before it is refused: an
// install of a large class takes a second or two.
inline constexpr std::chrono::milliseconds kInstallLockWait{5000};

// <program>\VantrelInstall.lock.
platform::WinPath InstallLockFile(const Installation& installation);

// Another writer held the lock for the whole wait. what() is the message for
// the user (UTF-8): another install is running, try again, nothing changed.
class InstallationBusy : public std::runtime_error {
 public:
  explicit InstallationBusy(const Installation& installation);
  // The program folder as a path string (host bytes).
  explicit InstallationBusy(std::string_view program_folder);
};

// Takes the installation's lock, waiting up to `wait`. Throws
// InstallationBusy when it stays taken, and platform::FileError when the lock
// file cannot be made (a missing program folder, no rights).
platform::InstallLock LockInstallation(const Installation& installation,
                                       std::chrono::milliseconds wait = kInstallLockWait);

// LockInstallation, or no value when the program folder does not exist:
// without one there is no install to keep out (a client data folder used on
// its own). Throws as LockInstallation does.
std::optional<platform::InstallLock> LockInstallationWhereItExists(const Installation& installation,
                                                                   std::chrono::milliseconds wait = kInstallLockWait);

}  // namespace vantrel::common
