#pragma once
// A complete, realistic installation of the host for trying the utility out
// and for end-to-end tests: the program folder with its sequence database,
// preference definitions and value files, protocol class folders with presets
// and default plans, a dozen clients (two of them hidden, one with an old
// identity file that lacks its GUID code), archived clients and an export
// folder.
//
// Layout under the chosen host folder DIR: DIR/drive_c is drive C:, and the
// program folder is the host's default one (common::kDefaultProgramFolder,
// C:\Arvel), i.e. DIR/drive_c/Arvel. The content is the same on every run
// (GUID codes come from fixed GUIDs), so tests can rely on it.
//
// DIR is resolved as the platform resolves every host path (trailing dots and
// blanks stripped, an existing folder found whatever its letter case) and made
// absolute, so the drive setting names the folder that really holds the
// installation, from any current folder.

#include <string>
#include <vector>

namespace vantrel::demo {

struct DemoClient {
  std::string folder;     // folder name under CLIENTS (its letter case may differ from the id)
  std::string id;         // "client.clientid"
  std::string full_name;
  std::string guid_code;  // empty for the old identity file without "xguid"
  std::vector<std::string> classes;  // protocol classes with stages files, in "SMR", "AT", "EXP" order
  bool hidden = false;    // carries the hidden or system attribute
};

struct DemoInstallation {
  std::string drive_c;        // host folder of drive C:, absolute and resolved
  std::string program_path;   // "C:\Arvel"
  std::vector<DemoClient> clients;
};

// The description of the demo installation under host folder `folder`, as
// BuildDemoInstallation makes it (nothing is written).
DemoInstallation DescribeDemoInstallation(const std::string& folder);

// Builds the installation under host folder `folder` (created when missing;
// its parent must exist) and returns its description. An existing
// DIR/drive_c/Arvel is left as it is (nothing of a user's trials is
// overwritten), and `built` says so.
//
// The program folder is built as DIR/drive_c/Arvel.partial and renamed into
// place at the end, so a half-built installation never looks finished. When
// the build fails (a full disk, a file system without extended attributes for
// the hidden clients), everything this call created is removed again (the
// staging folder, and DIR and drive_c when this call made them) and the
// failure is thrown: platform::FileError for a file or folder, or
// std::runtime_error. An Arvel.partial that this call did not make (left by a
// process that was killed) is refused with kAlreadyExists and left alone.
DemoInstallation BuildDemoInstallation(const std::string& folder, bool* built = nullptr);

// The environment setting that maps drive C: to the demo installation,
// e.g. "VANTREL_DRIVE_C=/home/me/demo/drive_c".
std::string DemoDriveSetting(const DemoInstallation& demo);

}  // namespace vantrel::demo
