// The interpreter: calls as word lists, errors, commands, variables, the
// background-error route, fonts and the event loop, on the real Tk.

#include "tk/interp.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/gui_harness.h"
#include "tk/font.h"
#include "tk/report.h"
#include "tk/text.h"
#include "tk/variable.h"
#include "tk/window.h"

namespace vantrel::tk {
namespace {

using testing::GuiTest;

class InterpTest : public GuiTest {};

TEST_F(InterpTest, CallReturnsTheResultAsAnObject) {
  // Arguments of mixed C++ types each become one word; Int and Double convert the result back.
  EXPECT_EQ(interp().Call({"string", "length", "abc"}).Int(), 3);
  EXPECT_EQ(interp().Call({"expr", 1.5, "*", 2}).Double(), 3.0);
  // A List argument becomes a single word, so it comes back as the element "x y", and "a b" stays
  // one element despite its space.
  EXPECT_EQ(interp().Call({"list", "a b", 7, List{"x", "y"}}).Strings(),
            (std::vector<std::string>{"a b", "7", "x y"}));
}

TEST_F(InterpTest, ResultIsKeptAcrossLaterCalls) {
  const Obj first = interp().Call({"string", "repeat", "ab", 2});
  // This call replaces the interpreter's result; the Obj taken earlier must keep its own value.
  interp().Call({"set", "::vantrel::scratch", "other"});
  EXPECT_EQ(first.String(), "abab");
}

TEST_F(InterpTest, FailedCallThrowsWithTclsMessage) {
  try {
    // Tcl's error command takes a message, an info string and a code; the empty info leaves
    // errorInfo to Tcl, and the list becomes errorCode, read back joined by a space.
    interp().Call({"error", "it broke", "", List{"VANTREL", "TEST"}});
    FAIL() << "no TclError";
  } catch (const TclError& error) {
    EXPECT_STREQ(error.what(), "it broke");
    EXPECT_NE(error.error_info().find("it broke"), std::string::npos);
    EXPECT_EQ(error.error_code(), "VANTREL TEST");
  }
  // An unknown command and a wrong argument count must throw TclError just like an explicit error.
  EXPECT_THROW(interp().Call({"no_such_command_here"}), TclError);
  EXPECT_THROW(interp().Call({"string", "length"}), TclError);
}

TEST_F(InterpTest, WrongTypeOfResultThrows) {
  // Conversions are checked: "seven" is not an integer, and a lone brace is not a valid list.
  EXPECT_THROW(interp().Call({"set", "::vantrel::scratch", "seven"}).Int(), TclError);
  EXPECT_THROW(interp().Call({"set", "::vantrel::scratch", "{"}).Elements(), TclError);
}

TEST_F(InterpTest, SendIsRemovedAndTheApplicationIsNotASendTarget) {
  EXPECT_FALSE(interp().CommandExists("send"));
  // The application name is what winfo interps would list for any registered application, so it
  // must be absent there.
  const std::string name = interp().Call({"tk", "appname"}).String();
  const std::vector<std::string> targets = interp().Call({"winfo", "interps"}).Strings();
  EXPECT_EQ(std::find(targets.begin(), targets.end(), name), targets.end()) << name;
}

TEST_F(InterpTest, OurBackgroundErrorHandlerIsInstalled) {
  // With an empty handler argument, interp bgerror returns the command installed as the handler.
  EXPECT_EQ(interp().Call({"interp", "bgerror", ""}).String(), "::vantrel::internal::background_error");
}

// Text that a script would treat as code must stay text wherever it goes.
struct LiteralCase {
  const char* name;
  std::string text;
};

// Lets gtest print a case by its name rather than by its raw bytes.
void PrintTo(const LiteralCase& c, std::ostream* os) { *os << c.name; }

class LiteralTextTest : public GuiTest, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(LiteralTextTest, StaysTextInVariablesLabelsTitlesAndCommands) {
  const std::string text = GetParam().text;
  int probes = 0;
  // ::probe counts every time a text gets evaluated as a command; the test ends by requiring zero.
  CommandHandle probe = interp().CreateCommand("::probe", [&probes](const CommandArgs&) { ++probes; });
  // ::x gets a value, so a "$x" that were substituted would show up as "expanded" instead of
  // failing.
  interp().Call({"set", "::x", "expanded"});

  Variable variable(interp(), text);
  EXPECT_EQ(variable.Get(), text);

  const Window top = Root().NewChild("literal");
  interp().Call({"toplevel", top});
  interp().Call({"wm", "title", top, text});
  const Window label = top.NewChild("label");
  interp().Call({"label", label, "-text", text});
  interp().Call({"pack", label});
  // Update lets Tk apply the title and the label text before they are read back.
  interp().Update();
  EXPECT_EQ(interp().Call({"wm", "title", top}).String(), text);
  EXPECT_EQ(label.Cget("-text"), text);

  CommandArgs received;
  CommandHandle echo = interp().CreateCommand(interp().UniqueCommandName("echo"),
                                              [&received](const CommandArgs& args) { received = args; });
  // The text goes to a C++ command as an argument word and must arrive unchanged, next to a plain
  // second word.
  interp().Call({echo.name(), text, "second"});
  EXPECT_EQ(received, (CommandArgs{text, "second"}));

  EXPECT_EQ(probes, 0);
  top.Destroy();
}

// Each case would set off a different Tcl or Tk rule if it were treated as code: brackets, braces,
// dollar, backslash, quotes, a semicolon, percent codes in bindings, and a newline.
INSTANTIATE_TEST_SUITE_P(
    Texts, LiteralTextTest,
    ::testing::Values(LiteralCase{"CommandSubstitution", "[::probe]"}, LiteralCase{"ShellCommand", "[exec rm -rf ~]"},
                      LiteralCase{"UnbalancedOpenBrace", "{"}, LiteralCase{"UnbalancedCloseBrace", "}"},
                      LiteralCase{"VariableReference", "$x"}, LiteralCase{"BracedWord", "a {b} c"},
                      LiteralCase{"LoneBackslash", "\\"}, LiteralCase{"Quotes", "\"quoted\""},
                      LiteralCase{"CommandSeparator", "; ::probe"}, LiteralCase{"PercentCodes", "%W %x"},
                      LiteralCase{"LineBreak", "line one\nline two"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterpTest, CommandExceptionBecomesATclErrorWithItsMessage) {
  // The callback's C++ exception is turned into a Tcl error whose message is the exception's
  // what().
  CommandHandle failing = interp().CreateCommand(interp().UniqueCommandName("failing"), [](const CommandArgs&) {
    throw std::runtime_error("the disk is full");
  });
  try {
    interp().Call({failing.name()});
    FAIL() << "no TclError";
  } catch (const TclError& error) {
    EXPECT_STREQ(error.what(), "the disk is full");
  }
  // Tcl code can catch it like any error.
  EXPECT_EQ(interp().Call({"catch", List{failing.name()}}).Int(), 1);
}

TEST_F(InterpTest, ResultCommandAnswersTcl) {
  // Unlike with CreateCommand, the Arg that the callback returns becomes the command's Tcl result:
  // "ab" doubled is "abab", and its length is 4.
  CommandHandle twice = interp().CreateResultCommand(
      interp().UniqueCommandName("twice"), [](const CommandArgs& args) -> Arg { return args.at(0) + args.at(0); });
  EXPECT_EQ(interp().Call({"string", "length", interp().Call({twice.name(), "ab"})}).Int(), 4);
}

TEST_F(InterpTest, HandleOwnsTheCommand) {
  std::string name;
  {
    // The command lives exactly as long as its handle; leaving the block deletes it.
    CommandHandle handle = interp().CreateCommand(interp().UniqueCommandName("owned"), [](const CommandArgs&) {});
    name = handle.name();
    EXPECT_TRUE(interp().CommandExists(name));
    EXPECT_TRUE(handle.alive());
  }
  EXPECT_FALSE(interp().CommandExists(name));
}

TEST_F(InterpTest, CommandRenamedAwayLeavesADeadHandle) {
  CommandHandle handle = interp().CreateCommand(interp().UniqueCommandName("renamed"), [](const CommandArgs&) {});
  // Renaming a command to the empty string deletes it on the Tcl side, behind the handle's back.
  interp().Call({"rename", handle.name(), ""});
  EXPECT_FALSE(handle.alive());
  handle.reset();  // must not touch the deleted command
}

TEST_F(InterpTest, CommandMayDeleteItselfWhileRunning) {
  CommandHandle handle;
  int after_reset = 0;
  std::string kept = "survives";
  // kept is captured by copy; the callback reads it after handle.reset() has deleted the running
  // command, and "survives" has 8 characters.
  handle = interp().CreateCommand(interp().UniqueCommandName("self_deleting"),
                                  [&handle, &after_reset, kept](const CommandArgs&) {
                                    handle.reset();
                                    after_reset = static_cast<int>(kept.size());  // the captures still live
                                  });
  const std::string name = handle.name();
  interp().Call({name});
  EXPECT_EQ(after_reset, 8);
  EXPECT_FALSE(interp().CommandExists(name));
}

TEST_F(InterpTest, WindowTieReleasesWithTheWidget) {
  const Window frame = Root().NewChild("tied");
  interp().Call({"frame", frame});
  auto object = std::make_shared<int>(7);
  std::weak_ptr<int> watch = object;
  // Holds a shared reference until the frame is destroyed; the weak_ptr shows the moment it is
  // released.
  interp().KeepWhileWindowExists(frame.path(), object);
  object.reset();
  EXPECT_FALSE(watch.expired());
  frame.Destroy();
  EXPECT_TRUE(watch.expired());
  // A path with no window is refused instead of being held.
  EXPECT_THROW(interp().KeepWhileWindowExists(".no_such_window", std::make_shared<int>(1)), TclError);
}

TEST_F(InterpTest, SecondInterpreterComesAndGoesCleanly) {
  std::weak_ptr<int> tied;
  CommandHandle outliving;
  {
    // An independent interpreter with its own root, which starts withdrawn and has no send either.
    Interp second(InterpOptions{.app_name = "second"});
    EXPECT_FALSE(second.CommandExists("send"));
    const Window frame = second.Root().NewChild("frame");
    second.Call({"frame", frame});
    auto object = std::make_shared<int>(1);
    tied = object;
    second.KeepWhileWindowExists(frame.path(), std::move(object));
    outliving = second.CreateCommand(second.UniqueCommandName("outliving"), [](const CommandArgs&) {});
    EXPECT_TRUE(outliving.alive());
    EXPECT_EQ(second.Call({"wm", "state", "."}).String(), "withdrawn");
  }
  // Destroying the interpreter released what its windows held and deleted
  // its commands; the handle knows and does not touch it.
  EXPECT_TRUE(tied.expired());
  EXPECT_FALSE(outliving.alive());
  outliving.reset();
  // The test's own interpreter still works after the second one has been torn down.
  EXPECT_EQ(interp().Call({"string", "length", "still here"}).Int(), 10);
}

TEST_F(InterpTest, VariableObservesWritesFromTclAndFromTheEntry) {
  Variable variable(interp(), "start");
  std::vector<std::string> seen;
  // The observer sees writes made from Tcl, from C++ and from the widget, in that order, each with
  // the full new value.
  variable.OnWrite([&seen](const std::string& value) { seen.push_back(value); });
  interp().Call({"set", variable.name(), "from tcl"});
  variable.Set("from c++");
  const Window entry = Root().NewChild("entry");
  interp().Call({"entry", entry, "-textvariable", variable});
  // The entry writes through its -textvariable, so appending "!" gives "from c++!".
  entry.Call({"insert", "end", "!"});
  EXPECT_EQ(seen, (std::vector<std::string>{"from tcl", "from c++", "from c++!"}));
  EXPECT_EQ(variable.Get(), "from c++!");
  entry.Destroy();
}

TEST_F(InterpTest, FailingVariableObserverIsReportedAndTheWriteStands) {
  std::vector<std::string> reports;
  // Collects every report made while it exists; the throwing observer must produce exactly one,
  // carrying its what().
  ScopedFailureObserver observer([&reports](const FailureReport& report) { reports.push_back(report.message); });
  Variable variable(interp());
  variable.OnWrite([](const std::string&) { throw std::runtime_error("observer failed"); });
  variable.Set("value");
  EXPECT_EQ(variable.Get(), "value");
  EXPECT_EQ(reports, (std::vector<std::string>{"observer failed"}));
  // The report opened its window at ReportWindowPath; it is destroyed so later tests start without
  // it.
  Window(interp(), ReportWindowPath()).Destroy();
}

TEST_F(InterpTest, VariableIsUnsetWhenDestroyed) {
  std::string name;
  {
    // Starts from an int; the Tcl variable exists only while this object lives.
    Variable variable(interp(), 5);
    name = variable.name();
    EXPECT_TRUE(interp().Call({"info", "exists", name}).Bool());
  }
  EXPECT_FALSE(interp().Call({"info", "exists", name}).Bool());
}

TEST_F(InterpTest, BytesOutsideAsciiSurviveTheTripThroughAWidget) {
  std::string host;
  // Every byte value except 0, in the host encoding; HostToUtf8 converts it so that Tk receives
  // UTF-8 and returns the same text.
  for (int b = 1; b < 256; ++b) host.push_back(static_cast<char>(b));
  const Window entry = Root().NewChild("entry");
  interp().Call({"entry", entry});
  entry.Call({"insert", 0, HostToUtf8(host)});
  EXPECT_EQ(entry.Call({"get"}).String(), HostToUtf8(host));
  entry.Destroy();
}

TEST_F(InterpTest, EventLoopHelpersRunTimersAndIdleTasks) {
  Variable fired(interp(), 0);
  interp().Call({"after", 0, List{"set", fired.name(), 1}});
  // WaitUntil runs events until the predicate holds, UpdateIdleTasks runs only idle callbacks, and
  // DoOneEvent with kDontWait ends the loop below once no event is left.
  interp().WaitUntil([&fired] { return fired.Get() == "1"; });
  interp().Call({"after", "idle", List{"set", fired.name(), 2}});
  interp().UpdateIdleTasks();
  EXPECT_EQ(fired.Get(), "2");
  interp().Call({"after", 0, List{"set", fired.name(), 3}});
  while (interp().DoOneEvent(EventWait::kDontWait)) {
  }
  EXPECT_EQ(fired.Get(), "3");
}

TEST_F(InterpTest, BackgroundErrorReachesTheReportAndTheLoopGoesOn) {
  std::vector<FailureReport> reports;
  ScopedFailureObserver observer([&reports](const FailureReport& report) { reports.push_back(report); });
  Variable later(interp(), 0);
  interp().Call({"after", 0, List{"error", "timer failed"}});
  // This timer runs 20 ms after the failing one, so seeing it fire proves the event loop went on
  // past the error.
  interp().Call({"after", 20, List{"set", later.name(), 1}});
  interp().WaitUntil([&later] { return later.Get() == "1"; });
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, "timer failed");
  EXPECT_NE(reports[0].details.find("timer failed"), std::string::npos);
  // The report window shows the reports in a text widget named "text" below it.
  const Window text(interp(), std::string(ReportWindowPath()) + ".text");
  ASSERT_TRUE(text.Exists());
  EXPECT_NE(text.Call({"get", "1.0", "end"}).String().find("timer failed"), std::string::npos);
  Window(interp(), ReportWindowPath()).Destroy();
}

TEST_F(InterpTest, LaterReportsAreAppendedToTheSameWindow) {
  // The first report has empty details; the second's details must appear as well.
  ReportFailure(interp(), {"first failure", ""});
  ReportFailure(interp(), {"second failure", "where it was"});
  const Window text(interp(), std::string(ReportWindowPath()) + ".text");
  const std::string shown = text.Call({"get", "1.0", "end"}).String();
  EXPECT_LT(shown.find("first failure"), shown.find("second failure"));
  EXPECT_NE(shown.find("where it was"), std::string::npos);
  // The text is disabled, so the shown report cannot be edited in the window.
  EXPECT_EQ(text.Cget("-state"), "disabled");
  // Both reports share one toplevel; no second report window appears.
  EXPECT_EQ(testing::Toplevels(), (std::vector<std::string>{ReportWindowPath()}));
  Window(interp(), ReportWindowPath()).Destroy();
}

class FontTest : public GuiTest {};

TEST_F(FontTest, MissingFixedFamilyFallsBackToAFixedFamilyOfTheSameSize) {
  // Font returns a two-word list of family and size; the named family is missing, so a fixed-width
  // family replaces it.
  const List font = Font(interp(), "Lucida Console", 16);
  const std::vector<std::string> words = Obj(Arg(font).ToTcl()).Strings();
  ASSERT_EQ(words.size(), 2u);
  EXPECT_NE(words[0], "Lucida Console");
  EXPECT_EQ(words[1], "16");
  EXPECT_TRUE(IsFixedWidth(interp(), font));
  // font actual reports the size Tk really uses, not only the one that was asked for.
  EXPECT_EQ(interp().Call({"font", "actual", font, "-size"}).Int(), 16);
  // Without the fall-back Tk would pick a proportional family.
  EXPECT_FALSE(IsFixedWidth(interp(), List{"Lucida Console", 16}));
}

TEST_F(FontTest, InstalledFamilyIsKept) {
  EXPECT_EQ(ResolveFamily(interp(), "DejaVu Sans"), "DejaVu Sans");
  // The family is kept in the caller's spelling, lower case included.
  EXPECT_EQ(ResolveFamily(interp(), "dejavu sans mono", Pitch::kFixed), "dejavu sans mono");
}

TEST_F(FontTest, FixedPitchReplacesAProportionalFamily) {
  const std::string family = ResolveFamily(interp(), "DejaVu Sans", Pitch::kFixed);
  EXPECT_NE(family, "DejaVu Sans");
  EXPECT_TRUE(IsFixedWidth(interp(), List{family, 10}));
}

TEST_F(FontTest, MissingProportionalFamilyIsLeftToTk) {
  // Without a fixed pitch requested, a missing family comes back unchanged.
  EXPECT_EQ(ResolveFamily(interp(), "Helvetica"), "Helvetica");
}

TEST_F(FontTest, StylesFollowTheSize) {
  // Styles follow the family and the size in the order given, making four words.
  const std::vector<std::string> words =
      Obj(Arg(Font(interp(), "Courier New", 12, {"bold", "italic"})).ToTcl()).Strings();
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[1], "12");
  EXPECT_EQ(words[2], "bold");
  EXPECT_EQ(words[3], "italic");
}

}  // namespace
}  // namespace vantrel::tk
