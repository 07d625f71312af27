// The menu under a window manager (icewm, on a display of this program's
// own): moves and maximising go through the manager, and the utility as a
// process meets the close boxes a user has.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_menu.h"
#include "app/startup.h"
#include "support/gui_harness.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/window_manager.h"
#include "support/x11_windows.h"
#include "tk/geometry.h"

namespace vantrel::app {
namespace {

using testing::DialogDriver;
using testing::ScriptedResponder;

// Starts the display and its manager before the first test makes a window.
class ManagedDisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { display_ = std::make_unique<testing::ManagedDisplay>(); }
  void TearDown() override { display_.reset(); }

 private:
  std::unique_ptr<testing::ManagedDisplay> display_;
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ManagedDisplayEnvironment);

constexpr int kWaitMs = 15000;

// Every geometry the window had, as its configure events report it.
class GeometryLog {
 public:
  explicit GeometryLog(tk::Window top) : top_(top) {
    tk::Interp& in = top.interp();
    command_ = in.CreateCommand(in.UniqueCommandName("geometry_log"), [this](const tk::CommandArgs&) {
      if (top_.Exists()) seen_.push_back(tk::Geometry(top_));
    });
    in.Call({"bind", top, "<Configure>", "+" + tk::Arg(tk::List{command_.name()}).Text()});
  }
  void Clear() { seen_.clear(); }
  bool SawOtherThan(const std::string& geometry) const {
    for (const std::string& seen : seen_) {
      if (seen != geometry) return true;
    }
    return false;
  }
  std::string Seen() const { return ::testing::PrintToString(seen_); }

 private:
  tk::Window top_;
  tk::CommandHandle command_;
  std::vector<std::string> seen_;
};

bool Zoomed(tk::Window top) { return top.interp().Call({"wm", "attributes", top, "-zoomed"}).Bool(); }

class ManagedMenuTest : public testing::GuiTest {
 protected:
  int watchdog_ms() const override { return 40000; }
  common::MainWindow Main() { return {MainWindow(), 800, 600}; }
};

// Without this the maximise test below would prove nothing.
TEST_F(ManagedMenuTest, TheManagerMaximisesAnUnpinnedWindow) {
  const tk::Window top = Root().NewChild("free");
  interp().Call({"toplevel", top});
  tk::SetGeometry(top, "300x200+0+0");
  tk::ShowNow(top);
  interp().Call({"wm", "attributes", top, "-zoomed", 1});
  EXPECT_TRUE(testing::PollUntil(
      [&] { return Zoomed(top) && interp().Call({"winfo", "width", top}).Int() > 800; }, kWaitMs))
      << tk::Geometry(top);
  top.Destroy();
}

TEST_F(ManagedMenuTest, MovedAgainAndAgainOrMaximisedTheMenuComesBack) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    const tk::Window top = menu.toplevel();
    ASSERT_TRUE(testing::PollUntil([&] { return tk::Geometry(top) == kMenuGeometry; }, kWaitMs))
        << tk::Geometry(top);
    GeometryLog log(top);
    for (const char* elsewhere : {"+120+90", "+120+90", "640x480+0+0", "+120+90"}) {
      log.Clear();
      tk::SetGeometry(top, elsewhere);
      EXPECT_TRUE(testing::PollUntil(
          [&] { return log.SawOtherThan(kMenuGeometry) && tk::Geometry(top) == kMenuGeometry; }, kWaitMs))
          << elsewhere << ": " << log.Seen();
    }
    log.Clear();
    interp().Call({"wm", "attributes", top, "-zoomed", 1});
    EXPECT_TRUE(testing::PollUntil(
        [&] { return log.SawOtherThan(kMenuGeometry) && !Zoomed(top) && tk::Geometry(top) == kMenuGeometry; },
        kWaitMs))
        << log.Seen();
    testing::Screenshot("menu-under-icewm");
    menu.Press("Done");
  });
  EXPECT_EQ(ShowMenuOnce(Main()), "4");
}

// The utility as a process, closed through the manager's close boxes.
class ManagedStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("runtime/.keep", "");
    // A host whose preference definitions hold no pages: the start reads
    // them without a message and goes straight to the menu.
    dir_.Write("drive_c/Arvel/BIN/SETTINGS/prefdict.pkl", "(dp1\nS'VERSION'\np2\nI1\ns.");
    ASSERT_TRUE(display_.WaitUntilGone(kMenuTitle, kWaitMs));
  }

  // Runs the utility in the background; Finish() waits for its end.
  void Start() {
    runner_ = std::thread([this] {
      result_ = testing::RunProcess({VANTREL_APP_PATH},
                                    {{"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
                                     {"VANTREL_DRIVE_C", (dir_ / "drive_c").string()}},
                                    60);
    });
  }
  testing::ProcessResult Finish() {
    runner_.join();
    return result_;
  }
  void TearDown() override {
    if (runner_.joinable()) {
      display_.CloseUntilGone(kMenuTitle, 2000);
      runner_.join();
    }
  }

  testing::TempDir dir_;
  testing::X11Display display_;
  std::thread runner_;
  testing::ProcessResult result_;
};

TEST_F(ManagedStartupTest, ClosingTheMainWindowEndsTheUtilityLikeDone) {
  Start();
  ASSERT_TRUE(display_.WaitForWindow(kMenuTitle, kWaitMs));
  EXPECT_TRUE(display_.CloseUntilGone("Arvel Vantrel", kWaitMs));
  const testing::ProcessResult result = Finish();
  EXPECT_EQ(result.exit_code, kExitNormal) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(display_.WindowShown(kMenuTitle));
}

}  // namespace
}  // namespace vantrel::app
