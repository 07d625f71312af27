// The utility started as its own process, driven through its windows the
// way a user (or the host) would: exit codes, the guard, IN_ARVEL.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "app/startup.h"
#include "platform/instance_guard.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x11_windows.h"

namespace vantrel::app {
namespace {

constexpr int kWaitMs = 15000;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_dir_ = (dir_ / "runtime").string();
    dir_.Write("runtime/.keep", "");
    dir_.Write("drive_c/.keep", "");
    // A host whose preference definitions hold no pages: the start reads
    // them without a message and goes straight to the menu.
    dir_.Write("drive_c/Arvel/BIN/SETTINGS/prefdict.pkl", "(dp1\nS'VERSION'\np2\nI1\ns.");
    previous_runtime_ = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    // Windows of an earlier test's process may linger for a moment.
    ASSERT_TRUE(display_.WaitUntilGone(kMenuTitle, kWaitMs));
    ASSERT_TRUE(display_.WaitUntilGone("Error ", kWaitMs));
    // The test stands in for the host by taking the same guard.
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
  }
  void TearDown() override {
    if (previous_runtime_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", previous_runtime_.c_str(), 1);
    }
  }

  std::map<std::string, std::string> Environment() const {
    return {{"XDG_RUNTIME_DIR", runtime_dir_}, {"VANTREL_DRIVE_C", (dir_ / "drive_c").string()}};
  }

  std::unique_ptr<testing::ChildProcess> Start(std::vector<std::string> arguments,
                                               std::map<std::string, std::string> env = {}) {
    arguments.insert(arguments.begin(), VANTREL_APP_PATH);
    std::map<std::string, std::string> all = Environment();
    for (auto& [key, value] : env) all[key] = value;
    return std::make_unique<testing::ChildProcess>(arguments, all);
  }

  // Waits for the window and closes it with its close box; whether it was
  // there and went.
  bool CloseWindow(const std::string& title) { return display_.CloseUntilGone(title, kWaitMs); }

  testing::TempDir dir_;
  std::string runtime_dir_;
  std::string previous_runtime_;
  testing::X11Display display_;
};

TEST_F(StartupTest, ClosingTheMenuEndsWithCodeZeroAndGivesTheGuardUp) {
  auto utility = Start({});
  const auto menu = display_.WaitForWindow(kMenuTitle, kWaitMs);
  ASSERT_TRUE(menu);
  const auto frame = display_.FrameOf(*menu);
  EXPECT_EQ(frame.width, 800);
  EXPECT_EQ(frame.height, 600);
  EXPECT_EQ(frame.x, 0);
  EXPECT_EQ(frame.y, 0);
  // While the menu is up, the utility holds the guard.
  EXPECT_EQ(platform::InstanceGuard(kGuardName).result(), platform::GuardResult::kAlreadyExists);
  EXPECT_TRUE(CloseWindow(kMenuTitle));
  EXPECT_EQ(utility->Wait(), kExitNormal);
  EXPECT_EQ(platform::InstanceGuard(kGuardName).result(), platform::GuardResult::kCreated);
}

TEST_F(StartupTest, RefusedBesideTheHostWithCodeThree) {
  platform::InstanceGuard host(kGuardName);
  ASSERT_EQ(host.result(), platform::GuardResult::kCreated);
  auto utility = Start({});
  EXPECT_TRUE(CloseWindow("Error "));
  EXPECT_EQ(utility->Wait(), kExitGuardExists);
  EXPECT_FALSE(display_.WindowShown(kMenuTitle));
}

TEST_F(StartupTest, RefusedBesideAnotherCopyWithCodeThree) {
  auto first = Start({});
  ASSERT_TRUE(display_.WaitForWindow(kMenuTitle, kWaitMs));
  auto second = Start({});
  EXPECT_TRUE(CloseWindow("Error "));
  EXPECT_EQ(second->Wait(), kExitGuardExists);
  EXPECT_TRUE(CloseWindow(kMenuTitle));
  EXPECT_EQ(first->Wait(), kExitNormal);
}

TEST_F(StartupTest, GuardThatCannotBeCreatedEndsWithCodeTwo) {
  // A runtime folder that is a file: the lock cannot be made at all.
  dir_.Write("not-a-folder", "");
  auto utility = Start({}, {{"XDG_RUNTIME_DIR", (dir_ / "not-a-folder").string()}});
  EXPECT_TRUE(CloseWindow("Error "));
  EXPECT_EQ(utility->Wait(), kExitGuardCannotBeCreated);
}

TEST_F(StartupTest, StartedByTheHostRunsBesideItAndLeavesItsGuardAlone) {
  platform::InstanceGuard host(kGuardName);
  ASSERT_EQ(host.result(), platform::GuardResult::kCreated);
  auto utility = Start({"--verbose", "IN_ARVEL"});
  EXPECT_TRUE(CloseWindow(kMenuTitle));
  EXPECT_EQ(utility->Wait(), kExitNormal);
  // The host still holds its guard.
  EXPECT_EQ(platform::InstanceGuard(kGuardName).result(), platform::GuardResult::kAlreadyExists);
}

struct NearMissRow {
  const char* name;
  const char* argument;
};

// Rows print as their names in test output.
void PrintTo(const NearMissRow& row, std::ostream* out) { *out << row.name; }

class NearMissArgumentTest : public StartupTest, public ::testing::WithParamInterface<NearMissRow> {};

TEST_P(NearMissArgumentTest, CountsAsAStandAloneStart) {
  platform::InstanceGuard host(kGuardName);
  auto utility = Start({GetParam().argument});
  EXPECT_TRUE(CloseWindow("Error "));
  EXPECT_EQ(utility->Wait(), kExitGuardExists);
}

INSTANTIATE_TEST_SUITE_P(Arguments, NearMissArgumentTest,
                         ::testing::Values(NearMissRow{"LowerCase", "in_arvel"},
                                           NearMissRow{"LetterAfter", "IN_ARVELX"},
                                           NearMissRow{"BlankBefore", " IN_ARVEL"},
                                           NearMissRow{"BlankAfter", "IN_ARVEL "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartedByHostTest, ExactWholeArgumentAnywhere) {
  EXPECT_TRUE(StartedByHost({"IN_ARVEL"}));
  EXPECT_TRUE(StartedByHost({"x", "y", "IN_ARVEL"}));
  EXPECT_FALSE(StartedByHost({}));
  EXPECT_FALSE(StartedByHost({"In_Arvel", "IN_ARVEL2", "IN_ARVEL=1"}));
}

}  // namespace
}  // namespace vantrel::app
