// Command: naming, argument order, keyword precedence, its Tcl command and
// its lifetime.

#include "common/ui/command.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "support/gui_harness.h"
#include "tk/report.h"

namespace vantrel::common {
namespace {

using testing::GuiTest;

// Collects the arguments and keywords of every call, in call order.
struct Recorder {
  std::vector<Command::Args> args;
  std::vector<Command::Keywords> keywords;
  Command::Function function() {
    return [this](const Command::Args& a, const Command::Keywords& k) {
      args.push_back(a);
      keywords.push_back(k);
    };
  }
};

class CommandTest : public GuiTest {};

// The serial counter is shared by all commands, starts at 100 or more and rises by one per
// construction. The Tcl command lives in the ::vantrel::cmd namespace under the command's name.
TEST_F(CommandTest, NameIsTheFunctionNameAndASharedSerial) {
  Recorder recorder;
  const Command first(interp(), "quitter", recorder.function());
  const Command second(interp(), "enterin", recorder.function());
  EXPECT_GE(first.serial(), 100);
  EXPECT_EQ(second.serial(), first.serial() + 1);
  EXPECT_EQ(first.name(), "quitter_" + std::to_string(first.serial()));
  EXPECT_EQ(second.name(), "enterin_" + std::to_string(second.serial()));
  EXPECT_EQ(first.tcl_name(), "::vantrel::cmd::" + first.name());
  EXPECT_TRUE(interp().CommandExists(first.tcl_name()));
}

// The leading arguments come first and the call's own arguments are appended. A call with no
// arguments passes just the leading ones.
TEST_F(CommandTest, CallAppendsItsArgumentsToTheLeadingOnes) {
  Recorder recorder;
  const Command command(interp(), "enterin", recorder.function(), {"dialog", "main area"});
  command({"entry 2"});
  command();
  ASSERT_EQ(recorder.args.size(), 2u);
  EXPECT_EQ(recorder.args[0], (Command::Args{"dialog", "main area", "entry 2"}));
  EXPECT_EQ(recorder.args[1], (Command::Args{"dialog", "main area"}));
}

// The stored keywords win on a clash, so font stays stored. Keywords found only in the call, such
// as wraplength, are added.
TEST_F(CommandTest, StoredKeywordsOverrideTheCallsOwn) {
  Recorder recorder;
  const Command command(interp(), "configure", recorder.function(), {}, {{"font", "stored"}, {"pady", "0"}});
  command({}, {{"font", "from call"}, {"wraplength", "630"}});
  ASSERT_EQ(recorder.keywords.size(), 1u);
  EXPECT_EQ(recorder.keywords[0],
            (Command::Keywords{{"font", "stored"}, {"pady", "0"}, {"wraplength", "630"}}));
}

struct WordCase {
  const char* name;
  std::string word;
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class CommandWordTest : public GuiTest, public ::testing::WithParamInterface<WordCase> {};

// The same word reaches the function unchanged both as a stored leading argument and as an
// argument passed from Tcl. The Tcl call itself gives an empty result.
TEST_P(CommandWordTest, ReachesTheFunctionLiterallyFromTcl) {
  Recorder recorder;
  const Command command(interp(), "quitter", recorder.function(), {GetParam().word});
  const tk::Obj result = interp().Call({command.tcl_name(), GetParam().word, "tail"});
  EXPECT_EQ(result.String(), "");  // the function's result is not passed back
  ASSERT_EQ(recorder.args.size(), 1u);
  EXPECT_EQ(recorder.args[0], (Command::Args{GetParam().word, GetParam().word, "tail"}));
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandWordTest,
    ::testing::Values(WordCase{"CommandSubstitution", "[exec rm -rf ~]"}, WordCase{"OpenBrace", "{"},
                      WordCase{"CloseBrace", "}"}, WordCase{"Variable", "$x"}, WordCase{"PercentCode", "%x"},
                      WordCase{"Blanks", "two words"}, WordCase{"Empty", ""},
                      WordCase{"NonAscii", "Caf\xC3\xA9 \xE2\x82\xAC"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tk substitutes the percent codes when the event fires: %b becomes button 3 and %x becomes 7.
// These follow the leading arguments menu and 3.
TEST_F(CommandTest, BindingScriptPassesTheEventFieldsAfterTheLeadingArguments) {
  Recorder recorder;
  const Command command(interp(), "quitter", recorder.function(), {"menu", "3"});
  const tk::Window frame = MainWindow().NewChild("target");
  interp().Call({"frame", frame, "-width", 40, "-height", 40});
  interp().Call({"pack", frame});
  interp().Update();
  interp().Call({"bind", frame, "<ButtonPress>", command.Script({"%b", "%x"})});
  interp().Call({"event", "generate", frame, "<ButtonPress-3>", "-x", 7, "-y", 9});
  ASSERT_EQ(recorder.args.size(), 1u);
  EXPECT_EQ(recorder.args[0], (Command::Args{"menu", "3", "3", "7"}));
}

// Every field must be a percent sign followed by exactly one character, and %% is refused. So
// data, %% and %xy each throw.
TEST_F(CommandTest, BindingScriptTakesPercentCodesOnly) {
  Recorder recorder;
  const Command command(interp(), "quitter", recorder.function());
  EXPECT_THROW(command.Script({"data"}), std::invalid_argument);
  EXPECT_THROW(command.Script({"%%"}), std::invalid_argument);
  EXPECT_THROW(command.Script({"%xy"}), std::invalid_argument);
  EXPECT_EQ(tk::Arg(command.Script({"%W"})).Text(), command.tcl_name() + " %W");
}

// Word is used as the button's -command, and invoking the button runs the function with its
// leading argument.
TEST_F(CommandTest, WidgetCommandRunsThroughIt) {
  Recorder recorder;
  const Command command(interp(), "quitter", recorder.function(), {"0"});
  const tk::Window button = MainWindow().NewChild("button");
  interp().Call({"button", button, "-text", "Go", "-command", command.Word()});
  button.Call({"invoke"});
  ASSERT_EQ(recorder.args.size(), 1u);
  EXPECT_EQ(recorder.args[0], (Command::Args{"0"}));
}

// Copies share one Tcl command. It survives the reset of the original, because the copy still
// exists, and it is deleted only when the copy leaves its scope.
TEST_F(CommandTest, TclCommandGoesWithTheLastCopy) {
  Recorder recorder;
  std::string tcl_name;
  {
    std::optional<Command> first(Command(interp(), "kept", recorder.function()));
    tcl_name = first->tcl_name();
    const Command copy = *first;
    first.reset();
    EXPECT_TRUE(interp().CommandExists(tcl_name));
    interp().Call({tcl_name});
  }
  EXPECT_FALSE(interp().CommandExists(tcl_name));
  EXPECT_EQ(recorder.args.size(), 1u);
}

// KeepAliveWith ties the Tcl command to the button. Clicking still works after every copy is gone,
// and the command disappears when the button is destroyed.
TEST_F(CommandTest, KeepAliveWithAWidgetOutlivesTheCopies) {
  Recorder recorder;
  const tk::Window button = MainWindow().NewChild("button");
  interp().Call({"button", button, "-text", "Go"});
  std::string tcl_name;
  {
    const Command command(interp(), "quitter", recorder.function(), {"1"});
    command.KeepAliveWith(button);
    button.Configure({"-command", command.Word()});
    tcl_name = command.tcl_name();
  }
  button.Call({"invoke"});
  EXPECT_EQ(recorder.args.size(), 1u);
  button.Destroy();
  EXPECT_FALSE(interp().CommandExists(tcl_name));
}

// The function drops the last copy while it is still running. The arguments stay readable, giving
// 2, and the Tcl command is deleted afterwards.
TEST_F(CommandTest, FunctionMayDropTheLastCopyWhileItRuns) {
  std::optional<Command> holder;
  int calls = 0;
  holder.emplace(interp(), "self_ending", [&](const Command::Args& args, const Command::Keywords&) {
    holder.reset();
    calls += static_cast<int>(args.size());  // the arguments are still valid
  }, Command::Args{"a", "b"});
  const std::string tcl_name = holder->tcl_name();
  interp().Call({tcl_name});
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(interp().CommandExists(tcl_name));
}

// A direct C++ call passes the exception through with its type. A call through Tcl turns it into a
// TclError carrying the same message.
TEST_F(CommandTest, FailureFromCppCallPropagates) {
  const Command command(interp(), "failing", [](const Command::Args&, const Command::Keywords&) {
    throw std::runtime_error("no such client");
  });
  EXPECT_THROW(command(), std::runtime_error);
  try {
    interp().Call({command.tcl_name()});
    FAIL() << "no TclError";
  } catch (const tk::TclError& error) {
    EXPECT_STREQ(error.what(), "no such client");
  }
}

// Enter, press and release simulate a real click. The failure goes to the observer once, a report
// window opens, and the test then continues normally.
TEST_F(CommandTest, FailureFromAClickIsReportedAndTheProgramGoesOn) {
  std::vector<std::string> reports;
  tk::ScopedFailureObserver observer([&reports](const tk::FailureReport& r) { reports.push_back(r.message); });
  const Command command(interp(), "failing", [](const Command::Args&, const Command::Keywords&) {
    throw std::runtime_error("cannot write C:\\Arvel\\Export\\plan1.SPX");
  });
  const tk::Window button = MainWindow().NewChild("button");
  interp().Call({"button", button, "-text", "Go", "-command", command.Word()});
  interp().Call({"pack", button});
  interp().Update();
  for (const char* event : {"<Enter>", "<ButtonPress-1>", "<ButtonRelease-1>"}) {
    interp().Call({"event", "generate", button, event, "-x", 4, "-y", 4});
  }
  interp().Update();
  EXPECT_EQ(reports, (std::vector<std::string>{"cannot write C:\\Arvel\\Export\\plan1.SPX"}));
  EXPECT_TRUE(tk::Window(interp(), tk::ReportWindowPath()).Exists());
  tk::Window(interp(), tk::ReportWindowPath()).Destroy();
}

}  // namespace
}  // namespace vantrel::common
