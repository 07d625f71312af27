/*
 * Guards writes to an installation with a lock file in its program folder. LockInstallation waits
 * up to the given time for platform::InstallLock and turns a timeout into InstallationBusy.
 * InstallationBusy's message names the program folder converted to UTF-8.
 * LockInstallationWhereItExists takes no lock when the program folder does not exist.
 */
#include "common/installation_lock.h"

#include <optional>

#include "platform/files.h"
#include "platform/host_text.h"

namespace vantrel::common {

platform::WinPath InstallLockFile(const Installation& installation) {
  return installation.ProgramFolder().Join(kInstallLockName);
}

InstallationBusy::InstallationBusy(const Installation& installation)
    : InstallationBusy(installation.ProgramFolder().str()) {}

// The path is host bytes; HostToUtf8 converts it so the whole of what() is UTF-8.
InstallationBusy::InstallationBusy(std::string_view program_folder)
    : std::runtime_error("Another install into " + platform::HostToUtf8(program_folder) +
                         " is running. Try again when it has finished.\n\nNothing was changed.") {}

std::optional<platform::InstallLock> LockInstallationWhereItExists(const Installation& installation,
                                                                   std::chrono::milliseconds wait) {
  if (!platform::IsFolder(installation.ProgramFolder().str())) return std::nullopt;
  return LockInstallation(installation, wait);
}

platform::InstallLock LockInstallation(const Installation& installation, std::chrono::milliseconds wait) {
  std::optional<platform::InstallLock> lock = platform::InstallLock::Acquire(InstallLockFile(installation).str(), wait);
  // An empty optional means the wait ran out while another writer held the lock.
  if (!lock) throw InstallationBusy(installation);
  return std::move(*lock);
}

}  // namespace vantrel::common
