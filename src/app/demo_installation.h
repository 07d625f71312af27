#pragma once
// A complete, realistic installation of the host for trying the utility out
// and for end-to-end tests: the program folder with its sequence database,
// preference definitions and value files, protocol class folders with presets
// and default plans, a dozen clients (two of them hidden, one with an old
// identity file that lacks its GUID code), archived clients and an export
// folder.
//
// Layout under the chosen host folder DIR: DIR/drive_c is drive C:, and the
// program folder is C:\Arvel, i.e. DIR/drive_c/Arvel. The content is the same
// on every run (GUID codes come from fixed GUIDs), so tests can rely on it.

#include <string>
#include <vector>

namespace vantrel::app {

struct DemoClient {
  std::string folder;     // folder name under CLIENTS (its letter case may differ from the id)
  std::string id;         // "client.clientid"
  std::string full_name;
  std::string guid_code;  // empty for the old identity file without "xguid"
  std::vector<std::string> classes;  // protocol classes with stages files, in "SMR", "AT", "EXP" order
  bool hidden = false;    // carries the hidden or system attribute
};

struct DemoInstallation {
  std::string drive_c;        // host folder of drive C:
  std::string program_path;   // "C:\Arvel"
  std::vector<DemoClient> clients;
};

// The description of the demo installation under host folder `folder`, as
// BuildDemoInstallation makes it (nothing is read or written).
DemoInstallation DescribeDemoInstallation(const std::string& folder);

// Builds the installation under host folder `folder` (created when missing)
// and returns its description. An existing DIR/drive_c/Arvel is left as it is
// (nothing of a user's trials is overwritten), and `built` says so. Throws
// platform::FileError when a file or folder cannot be written.
DemoInstallation BuildDemoInstallation(const std::string& folder, bool* built = nullptr);

// The environment setting that maps drive C: to the demo installation,
// e.g. "VANTREL_DRIVE_C=/home/me/demo/drive_c".
std::string DemoDriveSetting(const DemoInstallation& demo);

}  // namespace vantrel::app
