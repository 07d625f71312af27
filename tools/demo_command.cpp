// vantrel-tool demo-install DIR: a demo installation of the host under DIR.

#include <exception>
#include <optional>
#include <ostream>

#include "command_registry.h"
#include "demo/demo_installation.h"
#include "path_arguments.h"
#include "platform/files.h"
#include "platform/win_path.h"

namespace vantrel::tool {

namespace {

// Takes exactly one argument; one that starts with '-' is a usage error rather than a folder name.
// It returns kExitUsage for bad arguments, kExitFailure when the build throws, and kExitOk
// otherwise.
int RunDemoInstall(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    PrintUsage(err, "demo-install");
    return kExitUsage;
  }
  std::string problem;
  // When no folder comes back, `problem` holds the reason that is printed.
  const std::optional<std::string> folder = OutputPathArgument(args[0], problem);
  if (!folder) {
    err << "vantrel-tool demo-install: " << problem << '\n';
    return kExitUsage;
  }
  try {
    bool built = false;
    // `built` separates a fresh build from an existing Arvel folder that was kept as it was.
    const demo::DemoInstallation demo = demo::BuildDemoInstallation(*folder, &built);
    out << (built ? "built " : "kept the existing ") << "demo installation: " << demo.program_path << " is "
        << demo.drive_c << "/" << platform::WinPath(demo.program_path).Name() << "\n";
    // The drive setting goes on a line of its own so it can be copied into the environment.
    out << demo::DemoDriveSetting(demo) << '\n';
    return kExitOk;
  } catch (const std::exception& failure) {
    // The build removed what it had made; the reason is all that is left.
    err << "vantrel-tool: no demo installation built under " << args[0] << ": " << failure.what() << '\n';
    return kExitFailure;
  }
}

const Registrar registrar({"demo-install",
                           "demo-install DIR    build a demo installation of the host under DIR (drive C: is DIR/drive_c)",
                           RunDemoInstall});

}  // namespace

}  // namespace vantrel::tool
