// vantrel-tool demo-install DIR: a demo installation of the host under DIR.

#include <ostream>

#include "app/demo_installation.h"
#include "command_registry.h"
#include "platform/files.h"

namespace vantrel::tool {

namespace {

int RunDemoInstall(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    PrintUsage(err, "demo-install");
    return kExitUsage;
  }
  try {
    bool built = false;
    const app::DemoInstallation demo = app::BuildDemoInstallation(args[0], &built);
    out << (built ? "built " : "kept the existing ") << "demo installation: " << demo.program_path << " is "
        << demo.drive_c << "/Arvel\n";
    out << app::DemoDriveSetting(demo) << '\n';
    return kExitOk;
  } catch (const platform::FileError& failure) {
    err << "vantrel-tool: " << failure.what() << '\n';
    return kExitFailure;
  }
}

const Registrar registrar({"demo-install",
                           "demo-install DIR    build a demo installation of the host under DIR (drive C: is DIR/drive_c)",
                           RunDemoInstall});

}  // namespace

}  // namespace vantrel::tool
