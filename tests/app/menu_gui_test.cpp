// The main menu and its button panel on real widgets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/menu_panel.h"
#include "clients/layouts.h"
#include "clients/registry_environment.h"
#include "support/gui_harness.h"
#include "support/temp_dir.h"
#include "tk/native_dialogs.h"
#include "transfer/install_transaction.h"
#include "tk/font.h"
#include "tk/geometry.h"

namespace vantrel::app {
namespace {

using testing::DialogDriver;
using testing::ScriptedResponder;

// The help labels now shown in the menu's main area (the empty message label
// excepted), in order.
std::vector<std::string> HelpLabels(const DialogDriver& menu) {
  // Every Label under the main area counts as a help line except the message label, which is
  // present even when it is empty.
  std::vector<std::string> labels;
  for (const std::string& path : testing::FindDescendants(menu.parts().main_area, "Label")) {
    if (path != menu.parts().message) labels.push_back(path);
  }
  return labels;
}

std::vector<std::string> HelpTexts(const DialogDriver& menu) {
  std::vector<std::string> texts;
  for (const std::string& path : HelpLabels(menu)) {
    // Each label's -text is read through Tcl, so a picture line would report its text option.
    texts.push_back(menu.parts().interp->Call({path, "cget", "-text"}).String());
  }
  return texts;
}

// Main gives the menu an 800 by 600 main window, the size that the geometry checks below expect.
class MenuTest : public testing::GuiTest {
 protected:
  common::MainWindow Main() { return {MainWindow(), 800, 600}; }
  std::string Cget(const std::string& path, const char* option) {
    return interp().Call({path, "cget", option}).String();
  }
};

// Checks the menu's fixed look. That covers the title, the empty message, the five buttons in
// order with none as default, and the pinned geometry. It also covers the shared background and
// the fixed-width 10-point button font wrapped at 160.
TEST_F(MenuTest, ShowsTheFiveEntriesPinnedAtTheTopLeft) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    EXPECT_EQ(menu.Title(), kMenuTitle);
    EXPECT_EQ(menu.Text(), "");
    EXPECT_EQ(menu.ButtonLabels(),
              (std::vector<std::string>{"Create Installable Session Plan from Existing Client\n",
                                        "Install Session Plan ", "Create Installable Presets from Existing Presets",
                                        "Install Presets\n (You select protocol class)", "Done"}));
    EXPECT_EQ(menu.DefaultButton(), "");
    EXPECT_EQ(tk::Geometry(menu.toplevel()), "800x600+0+0");
    EXPECT_EQ(Cget(menu.parts().main_area, "-background"), kMenuBackground);
    EXPECT_EQ(Cget(menu.parts().message, "-background"), kMenuBackground);
    const std::string first = menu.parts().buttons.front().second;
    const std::string done = menu.parts().buttons.back().second;
    EXPECT_EQ(Cget(first, "-wraplength"), "160");
    const auto font = interp().Call({"font", "actual", Cget(first, "-font")}).Strings();
    EXPECT_NE(std::find(font.begin(), font.end(), "10"), font.end());
    EXPECT_TRUE(tk::IsFixedWidth(interp(), tk::Arg(Cget(first, "-font"))));
    // The buttons stand one below the other, in list order.
    int previous_y = -1;
    for (const auto& [label, path] : menu.parts().buttons) {
      // rooty is measured on the screen, so each button must sit strictly below the one before it.
      const int y = static_cast<int>(interp().Call({"winfo", "rooty", path}).Int());
      EXPECT_GT(y, previous_y) << label;
      previous_y = y;
    }
    // The trailing line break makes the first button a line taller than a
    // button whose label fits one line.
    EXPECT_GT(interp().Call({"winfo", "reqheight", first}).Int(), interp().Call({"winfo", "reqheight", done}).Int());
    testing::Screenshot("menu");
    menu.Press("Done");
  });
  // Done is the fifth button, so the menu answers its index "4".
  EXPECT_EQ(ShowMenuOnce(Main()), "4");
}

TEST_F(MenuTest, HoverShowsHelpLinesInLargeTypeWrappedToTheFreeWidth) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    menu.Enter("Install Session Plan ");
    EXPECT_EQ(HelpTexts(menu),
              (std::vector<std::string>{
                  "This copies the session plan from the selected file to a client or pool of plans\n", "Steps",
                  "1. Select source SPX file", "2. Verify the title is the one you want",
                  "3. Select destination client or custom plan pool", "Success!"}));
    int previous_y = -1;
    // The free width beside the buttons holds every wrapped line.
    const auto free_width = interp().Call({"winfo", "width", menu.parts().main_area}).Int();
    for (const std::string& label : HelpLabels(menu)) {
      // Help lines wrap at 630 and use 16-point type, unlike the buttons' 160 and 10 points.
      EXPECT_EQ(Cget(label, "-wraplength"), "630");
      EXPECT_LE(interp().Call({"winfo", "reqwidth", label}).Int(), free_width);
      EXPECT_EQ(Cget(label, "-background"), kMenuBackground);
      const auto font = interp().Call({"font", "actual", Cget(label, "-font")}).Strings();
      EXPECT_NE(std::find(font.begin(), font.end(), "16"), font.end());
      const int y = static_cast<int>(interp().Call({"winfo", "y", label}).Int());
      // winfo y is relative to the parent, which is the same area for every line, so the lines
      // must strictly descend.
      EXPECT_GT(y, previous_y);
      previous_y = y;
    }
    testing::Screenshot("menu-help");
    menu.Close();
  });
  EXPECT_EQ(ShowMenuOnce(Main()), std::nullopt);
}

TEST_F(MenuTest, EveryWidgetStartsInTheButtonsFontSoTkLoadsNoOther) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    menu.Enter("Install Session Plan ");
    const auto actual = [&](const std::string& font) { return interp().Call({"font", "actual", font}).Strings(); };
    const auto button_font = actual(tk::Arg(MenuButtonFont(interp())).Text());
    std::vector<std::string> widgets = testing::FindDescendants(menu.toplevel().path(), "Label");
    const std::vector<std::string> buttons = testing::FindDescendants(menu.toplevel().path(), "Button");
    widgets.insert(widgets.end(), buttons.begin(), buttons.end());
    ASSERT_EQ(widgets.size(), 1u + 6u + 5u);  // the message, the help lines, the buttons
    for (const std::string& widget : widgets) {
      // StartingFont is each widget's font when it was created; it must resolve to the same actual
      // font as the buttons' font.
      EXPECT_EQ(actual(testing::StartingFont(widget)), button_font) << widget;
    }
    menu.Close();
  });
  EXPECT_EQ(ShowMenuOnce(Main()), std::nullopt);
}

TEST_F(MenuTest, MovingBetweenButtonsReplacesHelpAndLeavingClearsIt) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    menu.Enter("Done");
    EXPECT_EQ(HelpTexts(menu), std::vector<std::string>{"Exit this utility"});
    menu.Leave("Done");
    menu.Enter("Install Presets\n (You select protocol class)");
    const auto texts = HelpTexts(menu);
    // The help of Install Presets has five lines, and the third one is its first step.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[2], "1. Select PRX file");
    menu.Leave("Install Presets\n (You select protocol class)");
    // After Leave, only the message label remains in the main area.
    EXPECT_TRUE(HelpLabels(menu).empty());
    menu.Close();
  });
  EXPECT_EQ(ShowMenuOnce(Main()), std::nullopt);
}

TEST_F(MenuTest, RightButtonPressChoosesOnceAndNoHelpFollows) {
  ScriptedResponder responder;
  std::string main_area;
  responder.Then([&](DialogDriver& menu) {
    main_area = menu.parts().main_area;
    menu.Enter("Create Installable Presets from Existing Presets");
    // A right-button press on the third button answers "2" when the press happens.
    menu.MouseDown("Create Installable Presets from Existing Presets", 3);
    // The press has answered; the button's own command must not change it.
    if (interp().Call({"winfo", "exists", menu.parts().buttons[4].second}).Bool()) menu.Press("Done");
  });
  EXPECT_EQ(ShowMenuOnce(Main()), "2");
  // The main area is gone with the menu, so no help can be drawn after the choice.
  EXPECT_FALSE(interp().Call({"winfo", "exists", main_area}).Bool());
}

TEST_F(MenuTest, ClosingTheMenuGivesNoAnswer) {
  ScriptedResponder responder;
  responder.Then([](DialogDriver& menu) { menu.Close(); });
  EXPECT_EQ(ShowMenuOnce(Main()), std::nullopt);
}

TEST_F(MenuTest, MovedOrResizedMenuSnapsBackEveryTime) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    // The same move twice: the second must be put back like the first.
    for (const char* elsewhere : {"640x480+120+90", "640x480+120+90", "800x600+30+0", "900x700+0+0"}) {
      // Each geometry is set directly, and PollUntil waits for the menu to restore kMenuGeometry;
      // on timeout the message shows where the menu stayed.
      tk::SetGeometry(menu.toplevel(), elsewhere);
      EXPECT_TRUE(testing::PollUntil([&] { return tk::Geometry(menu.toplevel()) == kMenuGeometry; }))
          << elsewhere << " stayed at " << tk::Geometry(menu.toplevel());
    }
    menu.Close();
  });
  // The answer is not checked, because only the snapping back matters here.
  ShowMenuOnce(Main());
}

// The free height of the button column goes to the gaps in equal shares,
// whatever the heights of the buttons (the first is a line taller, the
// fourth has two lines).
TEST_F(MenuTest, FreeHeightIsSharedEquallyAmongTheGaps) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    // Pending idle work runs first, so winfo reports laid-out positions and sizes.
    interp().UpdateIdleTasks();
    const std::string box = menu.parts().button_box;
    std::vector<int> gaps;
    int bottom_of_previous = 0;
    std::vector<int> heights;
    for (const auto& [label, path] : menu.parts().buttons) {
      const int y = static_cast<int>(interp().Call({"winfo", "y", path}).Int());
      const int height = static_cast<int>(interp().Call({"winfo", "height", path}).Int());
      // bottom_of_previous starts at 0, so the first gap is measured from the top of the box.
      gaps.push_back(y - bottom_of_previous);
      heights.push_back(height);
      bottom_of_previous = y + height;
    }
    // The last gap runs from the fifth button's bottom to the box's height, giving six gaps for
    // five buttons.
    gaps.push_back(static_cast<int>(interp().Call({"winfo", "height", box}).Int()) - bottom_of_previous);
    // Each button keeps the height of its own label.
    EXPECT_GT(heights[3], heights[4]);
    EXPECT_GT(heights[0], heights[4]);
    // Between two buttons lie the 3 pixels of both; at the ends only those of one.
    const auto [low, high] = std::minmax_element(gaps.begin() + 1, gaps.end() - 1);
    EXPECT_LE(*high - *low, 1) << ::testing::PrintToString(gaps);
    // For example, inner gaps of 40 pixels mean end gaps of about 37, with one pixel allowed for
    // rounding.
    EXPECT_NEAR(gaps.front(), *low - 3, 1) << ::testing::PrintToString(gaps);
    EXPECT_NEAR(gaps.back(), *low - 3, 1) << ::testing::PrintToString(gaps);
    // Every button is as wide as the widest.
    for (const auto& [label, path] : menu.parts().buttons) {
      // Each button is compared with the first one's width.
      EXPECT_EQ(interp().Call({"winfo", "width", path}).Int(),
                interp().Call({"winfo", "width", menu.parts().buttons[0].second}).Int())
          << label;
    }
    menu.Press("Done");
  });
  EXPECT_EQ(ShowMenuOnce(Main()), "4");
}

// One row per mouse button, saying whether a press on Done ends the menu.
struct MouseButtonCase {
  const char* name;
  int mouse_button;
  bool chooses;
};

void PrintTo(const MouseButtonCase& c, std::ostream* os) { *os << c.name; }

class MenuMouseButtonTest : public MenuTest, public ::testing::WithParamInterface<MouseButtonCase> {};

// On X11 the wheel arrives as presses of buttons 4 and 5.
TEST_P(MenuMouseButtonTest, OnlyTheThreeRealButtonsChoose) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& menu) {
    menu.Enter("Done");
    menu.MouseDown("Done", GetParam().mouse_button);
    // For the wheel buttons, Update lets the press be handled, and then the menu must still be up.
    if (!GetParam().chooses) {
      interp().Update();
      EXPECT_TRUE(menu.toplevel().Exists());
      // Help still follows the pointer: no choice was made.
      EXPECT_EQ(HelpTexts(menu), std::vector<std::string>{"Exit this utility"});
      menu.Close();
    }
  });
  // Choosing buttons answer Done's index "4"; the others end only through the Close.
  EXPECT_EQ(ShowMenuOnce(Main()), GetParam().chooses ? std::optional<std::string>("4") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuMouseButtonTest,
                         ::testing::Values(MouseButtonCase{"Left", 1, true}, MouseButtonCase{"Middle", 2, true},
                                           MouseButtonCase{"Right", 3, true}, MouseButtonCase{"WheelUp", 4, false},
                                           MouseButtonCase{"WheelDown", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fills a bare dialog, with its button box on the east, through smart_buttonlist, so the panel is
// tested apart from the menu's own entries.
class PanelTest : public MenuTest {
 protected:
  // A dialog like the menu's, filled with `entries`.
  std::optional<std::string> ShowPanel(const std::vector<MenuEntry>& entries,
                                       std::shared_ptr<MenuPanelState>* state = nullptr) {
    tk::MessageDialog dialog(MainWindow(), {.title = "Panel",
                                            .text = "",
                                            .buttons = {},
                                            .button_box_side = tk::ButtonBoxSide::kEast,
                                            .geometry = "800x600+0+0"});
    // The state is shared, and handing it out lets a test inspect images and shown labels after
    // the dialog has closed.
    auto filled = smart_buttonlist(dialog, entries);
    if (state != nullptr) *state = filled;
    return dialog.Activate();
  }
};

TEST_F(PanelTest, EntryWithoutHelpShowsAnEmptyArea) {
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& panel) {
    panel.Enter("With help");
    EXPECT_EQ(HelpTexts(panel).size(), 1u);
    panel.Leave("With help");
    panel.Enter("Bare");
    EXPECT_TRUE(HelpLabels(panel).empty());
    panel.Press("Bare");
  });
  // Bare is the second entry, so pressing it answers "1".
  EXPECT_EQ(ShowPanel({{"With help", {"line"}}, {"Bare", {}}}), "1");
}

TEST_F(PanelTest, TclLookingTextIsShownLiterally) {
  // Label and help hold brackets, braces, dollar signs and backslashes that Tcl would substitute
  // on evaluation; they must come back character for character.
  const std::string label = "[exec rm -rf ~] {";
  const std::string help = "$x [list a b] \\n {unbalanced";
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& panel) {
    EXPECT_EQ(panel.ButtonLabels(), std::vector<std::string>{label});
    panel.Enter(label);
    EXPECT_EQ(HelpTexts(panel), std::vector<std::string>{help});
    panel.Click(label);
  });
  EXPECT_EQ(ShowPanel({{label, {help}}}), "0");
}

TEST_F(PanelTest, GifLinesShowPicturesAndUnreadableOnesShowTheirText) {
  testing::TempDir dir;
  const std::string gif = (dir / "logo.gif").string();
  // A red photo, 40 by 300, is written as GIF to give a readable picture; missing.gif is never
  // written.
  const std::string image = interp().Call({"image", "create", "photo", "-width", 40, "-height", 300}).String();
  interp().Call({image, "put", "red", "-to", 0, 0, 40, 300});
  interp().Call({image, "write", gif, "-format", "gif"});
  interp().Call({"image", "delete", image});
  const std::string missing = (dir / "missing.gif").string();

  std::shared_ptr<MenuPanelState> state;
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& panel) {
    panel.Enter("Pictures");
    const auto labels = HelpLabels(panel);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(Cget(labels[0], "-image"), "");
    // The 300-pixel picture is shown no taller than 110 pixels.
    EXPECT_LE(interp().Call({"winfo", "reqheight", labels[0]}).Int(), 110);
    EXPECT_EQ(Cget(labels[1], "-text"), missing);
    // Exactly one image is held, because the unreadable line became a text label.
    ASSERT_EQ(state->images.size(), 1u);
    const std::string shown = state->images[0];
    panel.Leave("Pictures");
    // The picture lives exactly as long as its label.
    const auto names = interp().Call({"image", "names"}).Strings();
    // After Leave, the image is deleted from Tcl along with its label.
    EXPECT_EQ(std::find(names.begin(), names.end(), shown), names.end());
    panel.Press("Pictures");
  });
  EXPECT_EQ(ShowPanel({{"Pictures", {gif, missing}}}, &state), "0");
}

TEST_F(PanelTest, AfterAChoiceNoHelpIsShown) {
  std::shared_ptr<MenuPanelState> state;
  ScriptedResponder responder;
  responder.Then([&](DialogDriver& panel) { panel.Press("A"); });
  EXPECT_EQ(ShowPanel({{"A", {"help of A"}}, {"B", {"help of B"}}}, &state), "0");
  // After the press, the state is inactive and holds no shown labels.
  EXPECT_FALSE(state->active);
  EXPECT_TRUE(state->shown.empty());
}

class MainLoopTest : public MenuTest {
 protected:
  // Resets the layout catalogue and registry environment that the menu's start-up fills, before
  // the base teardown.
  void TearDown() override {
    clients::ResetLayoutCatalogue();
    clients::ResetRegistryEnvironment();
    MenuTest::TearDown();
  }
};

TEST_F(MainLoopTest, EachActionReturnsToTheMenuUntilDone) {
  std::vector<std::string> ran;
  std::vector<MenuActionEntry> actions;
  for (const char* name : {"zero", "one", "two", "three"}) {
    // Each fake action checks that it received the 800 by 600 main window and records its name.
    actions.push_back({name, [&ran, name](const common::MainWindow& main, const common::Edict&) {
                         EXPECT_EQ(main.maxw, 800);
                         EXPECT_EQ(main.maxh, 600);
                         ran.push_back(name);
                       }});
  }
  ScriptedResponder responder;
  // The presses follow indices 3, 1, 0 and 2 and then Done, so the recorded order proves that each
  // button maps to its own index.
  for (const char* label : {"Install Presets\n (You select protocol class)", "Install Session Plan ",
                            "Create Installable Session Plan from Existing Client\n",
                            "Create Installable Presets from Existing Presets", "Done"}) {
    responder.Then([label](DialogDriver& menu) {
      EXPECT_EQ(menu.Title(), kMenuTitle);
      EXPECT_EQ(tk::Geometry(menu.toplevel()), "800x600+0+0");
      menu.Press(label);
    });
  }
  common::Edict edict = StandaloneEdict("C:\\Arvel");
  RunMenu(interp(), edict, actions);
  EXPECT_EQ(ran, (std::vector<std::string>{"three", "one", "zero", "two"}));
}

TEST_F(MainLoopTest, ClosingTheMainWindowAtTheMenuEndsItLikeDone) {
  // All four slots fail the test if run, so any action chosen by mistake would show.
  std::vector<MenuActionEntry> actions(4, {"Never", [](const common::MainWindow&, const common::Edict&) {
                                             ADD_FAILURE() << "no action was chosen";
                                           }});
  ScriptedResponder responder;
  // A close request sent to the main window while the menu is up.
  responder.Then([](DialogDriver&) { testing::SendCloseRequest(testing::FindToplevel("Arvel Vantrel")); });
  RunMenu(interp(), StandaloneEdict("C:\\Arvel"), actions);
  // Both the main window and the menu are destroyed.
  EXPECT_EQ(testing::FindToplevel("Arvel Vantrel"), "");
  EXPECT_EQ(testing::FindToplevel(kMenuTitle), "");
}

// While an action's box is open the main window stays: the close is refused,
// the box keeps the grab and still answers, and the menu comes back.
TEST_F(MainLoopTest, ClosingTheMainWindowDuringAnActionIsRefused) {
  std::vector<std::optional<std::string>> answers;
  std::vector<MenuActionEntry> actions(
      4, {"Box", [&answers](const common::MainWindow& main, const common::Edict&) {
            tk::MessageDialog box(main.window,
                                  {.title = "Action box", .text = "Go on?", .buttons = {"OK"}, .default_button = "OK"});
            answers.push_back(box.Activate());
          }});
  ScriptedResponder responder;
  responder.Then([](DialogDriver& menu) { menu.Press("Install Session Plan "); });
  responder.Then([&](DialogDriver& box) {
    const std::string main_window = testing::FindToplevel("Arvel Vantrel");
    ASSERT_NE(main_window, "");
    testing::SendCloseRequest(main_window);
    EXPECT_TRUE(interp().Call({"winfo", "exists", main_window}).Bool());
    EXPECT_TRUE(box.toplevel().Exists());
    // The action box keeps the grab, so the refused close leaves it in control.
    EXPECT_EQ(interp().Call({"grab", "current"}).String(), box.toplevel().path());
    // The box's keys still work: Return presses its default button.
    box.PressReturn();
  });
  responder.Then([](DialogDriver& menu) { menu.Press("Done"); });
  RunMenu(interp(), StandaloneEdict("C:\\Arvel"), actions);
  EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"OK"}));
  // seen lists the dialog titles in order: the menu, the action box, and the menu again.
  EXPECT_EQ(responder.seen(), (std::vector<std::string>{kMenuTitle, "Action box", kMenuTitle}));
}

TEST_F(MainLoopTest, FailingActionIsReportedUnderItsNameAndTheMenuComesBack) {
  // The fake records message box requests and answers "ok" to the one error box.
  testing::FakeNativeDialogs dialogs;
  dialogs.message_answers.push_back("ok");
  tk::ScopedNativeDialogs use(dialogs);
  // The entry's name becomes the error box title, and the exception's text becomes its message.
  std::vector<MenuActionEntry> actions(4, {"Installing Presets", [](const common::MainWindow&, const common::Edict&) {
                                             throw std::runtime_error("disk on fire");
                                           }});
  ScriptedResponder responder;
  responder.Then([](DialogDriver& menu) { menu.Press("Install Presets\n (You select protocol class)"); });
  responder.Then([](DialogDriver& menu) { menu.Close(); });
  RunMenu(interp(), StandaloneEdict("C:\\Arvel"), actions);
  ASSERT_EQ(dialogs.message_requests.size(), 1u);
  EXPECT_EQ(dialogs.message_requests[0].title, "Installing Presets");
  EXPECT_EQ(dialogs.message_requests[0].message, "disk on fire");
  EXPECT_EQ(dialogs.message_requests[0].icon, tk::MessageBoxIcon::kError);
}

TEST_F(MainLoopTest, EmbeddedCallUsesTheHostsEdictUnchanged) {
  testing::TempDir dir;
  // The sequence database under PROGRAMPATH lists 8z before 5, yet the codes come back as 5 and
  // then 8z.
  dir.Write("host/BIN/Protocol/seqdb.dat", "[layouts]\r\n8z = 8_trace_4_zcomp\r\n5 = five\r\n");
  common::Edict host;
  host.SetText("PROGRAMPATH", (dir / "host").string());
  host.SetText("DATAPATH", "D:\\Clients");
  ScriptedResponder responder;
  responder.Then([](DialogDriver& menu) { menu.Press("Done"); });
  main(interp(), Root(), host);
  EXPECT_EQ(clients::GetLayoutCode("ALL"), (std::vector<std::string>{"5", "8z"}));
  EXPECT_EQ(clients::localedict().Text("DATAPATH"), "D:\\Clients");
  // The host's edict is kept as given: unlike StandaloneEdict, no fixed font and no SETTINGS are
  // added.
  EXPECT_FALSE(clients::localedict().FixFont().has_value());
  EXPECT_FALSE(clients::localedict().Has("SETTINGS"));
}

// An install that was killed after its journal was written: the next start
// puts the installation back before the menu shows, and tells the user
// which install and which backup.
TEST_F(MainLoopTest, AStartAfterAnInterruptedInstallPutsItBackAndSaysSo) {
  testing::TempDir dir;
  // Before the install, the preset file holds a 60-second baseline.
  dir.Write("Arvel/Preferences/SMR/presets.8", "[Baseline]\r\nDuration = 60\r\n");
  const std::string program = (dir / "Arvel").string();
  const common::Installation installation(program);
  {
    transfer::InstallTransaction transaction(installation);
    transaction.Write(installation.PresetFile("SMR", "8").str(), "[baseline]\r\nduration = 90\r\n");
    // The commit replaces it with a 90-second baseline as presets SMR "Calm" and keeps a backup of
    // the old file.
    const transfer::Committed committed = transaction.Commit(transfer::BackupKind::kPresets, "SMR", "Calm");
    // As a kill after the renames leaves it: the journal back in place.
    dir.Write("Arvel/VantrelInstall.journal", "Vantrel journal 1\nbackup: " + committed.backup.name + "\n");
  }
  testing::FakeNativeDialogs dialogs;
  dialogs.message_answers.push_back("ok");
  tk::ScopedNativeDialogs use(dialogs);
  ScriptedResponder responder;
  responder.Then([](DialogDriver& menu) { menu.Press("Done"); });
  // At start-up, RunMenu on the standalone edict for that folder finds the journal.
  RunMenu(interp(), StandaloneEdict(program));

  ASSERT_EQ(dialogs.message_requests.size(), 1u);
  EXPECT_EQ(dialogs.message_requests[0].title, "Interrupted install");
  EXPECT_EQ(dialogs.message_requests[0].icon, tk::MessageBoxIcon::kInfo);
  // The info box names the interrupted install and the backup it was restored from.
  EXPECT_THAT(dialogs.message_requests[0].message, ::testing::HasSubstr("was interrupted (presets SMR \"Calm\""));
  EXPECT_THAT(dialogs.message_requests[0].message, ::testing::HasSubstr("from Backups\\2"));
  // Only the menu came through the scripted responder, because the info box went to the fake.
  EXPECT_EQ(responder.seen(), std::vector<std::string>{kMenuTitle});
  // The original 60-second file is back, and the journal has been removed.
  EXPECT_EQ(dir.Read("Arvel/Preferences/SMR/presets.8"), "[Baseline]\r\nDuration = 60\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Arvel/VantrelInstall.journal"));
}

TEST_F(MainLoopTest, MissingSequenceDatabaseStillShowsTheMenuWithBuiltInLayouts) {
  testing::TempDir dir;
  common::Edict edict = StandaloneEdict((dir / "nothing-here").string());
  ScriptedResponder responder;
  responder.Then([](DialogDriver& menu) { menu.Close(); });
  RunMenu(interp(), edict);
  EXPECT_EQ(responder.seen(), std::vector<std::string>{kMenuTitle});
  // With no sequence database, the catalogue falls back to its 19 built-in layouts.
  EXPECT_EQ(clients::layout_list().size(), 19u);
}

}  // namespace
}  // namespace vantrel::app
