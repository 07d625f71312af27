// The shared counter of Command names starts at 100. This program makes no
// other Command, so the first one of the process is seen here.

#include <gtest/gtest.h>

#include "common/ui/command.h"
#include "support/gui_harness.h"

namespace vantrel::common {
namespace {

TEST(CommandSerial, FirstCommandOfTheProcessIsNumbered100) {
  tk::Interp& interp = testing::GuiInterp();
  const Command first(interp, "smart_buttonlist", [](const Command::Args&, const Command::Keywords&) {});
  const Command second(interp, "smart_buttonlist", [](const Command::Args&, const Command::Keywords&) {});
  EXPECT_EQ(first.name(), "smart_buttonlist_100");
  EXPECT_EQ(second.name(), "smart_buttonlist_101");
}

}  // namespace
}  // namespace vantrel::common
