/*
 * Builds a counter as a labelled Tk spinbox configured by its kind, and steps hexadecimal text
 * itself. Integer and other numeric counters hand their bounds and step to Tk. A hex counter gets
 * an empty range plus a Tcl command that reads the entry, moves the number with StepHex and writes
 * the result back. After construction every method acts on the spinbox through its Tk subcommands.
 */
#include "tk/counter.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>

#include "tk/interp.h"

namespace vantrel::tk {
namespace {

// Tk's spinbox does not step at all when its range is empty, so an open
// range is a very wide one.
constexpr double kFarAway = 1e12;

}  // namespace

std::optional<std::string> StepHex(std::string_view text, int delta) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  // Trims blanks and tabs at both ends; a non-blank character is known to exist here, so
  // find_last_not_of cannot return npos.
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::string prefix;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    prefix = std::string(text.substr(0, 2));
    text.remove_prefix(2);
  }
  // Sixteen hexadecimal digits are the most a 64-bit magnitude can need; the limit check below
  // then keeps it within the signed range.
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t magnitude = 0;
  bool upper = false;
  bool lower = false;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    upper = upper || (c >= 'A' && c <= 'F');
    lower = lower || (c >= 'a' && c <= 'f');
    magnitude = magnitude * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                               ? c - '0'
                                                               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (magnitude > kLimit) return std::nullopt;
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  // These bounds keep next between minus and plus the signed maximum, so negating it below cannot
  // overflow; a value equal to that negative maximum stepped by -1 is rejected.
  if ((delta > 0 && value > std::numeric_limits<std::int64_t>::max() - delta) ||
      (delta < 0 && value < -std::numeric_limits<std::int64_t>::max() - delta)) {
    return std::nullopt;
  }
  const std::int64_t next = value + delta;
  std::uint64_t rest = next < 0 ? static_cast<std::uint64_t>(-next) : static_cast<std::uint64_t>(next);
  // Text with only digits sets neither case flag and so comes out in upper case.
  const char* digits = lower && !upper ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), digits[rest % 16]);
    rest /= 16;
  } while (rest != 0);
  // Pads with zeros to the digit count typed: "0x00ff" stepped up gives 256, written "100", padded
  // to "0100" and returned as "0x0100".
  if (out.size() < text.size()) out.insert(0, text.size() - out.size(), '0');
  return (next < 0 ? "-" : "") + prefix + out;
}

Counter::Counter(Window parent, const std::string& label_text, const CounterOptions& options,
                 const Variable* variable)
    : labeled_(parent, label_text, options.label_side), spinbox_(labeled_.interior().NewChild("spinbox")) {
  Interp& in = parent.interp();
  const double low = options.minimum.value_or(-kFarAway);
  const double high = options.maximum.value_or(kFarAway);
  if (options.kind == CounterKind::kInteger) {
    // Bounds and step are cut to whole numbers, and %.0f keeps Tk from showing a fraction.
    in.Call({"spinbox", spinbox_, "-width", options.width, "-from", static_cast<std::int64_t>(low), "-to",
             static_cast<std::int64_t>(high), "-increment", static_cast<std::int64_t>(options.step), "-format",
             "%.0f"});
  } else if (options.kind == CounterKind::kHex) {
    // An empty range keeps Tk from stepping (it would write decimal); the
    // command steps the text itself.
    auto step = std::make_shared<CommandHandle>(in.CreateCommand(
        in.UniqueCommandName("hexstep"), [&in, path = spinbox_.path()](const CommandArgs& args) {
          const Window spinbox(in, path);
          const std::string text = spinbox.Call({"get"}).String();
          // %d passes "up" or "down"; text that StepHex rejects stays as it is.
          const std::optional<std::string> next = StepHex(text, args.at(0) == "up" ? 1 : -1);
          if (!next) return;
          spinbox.Call({"delete", 0, "end"});
          spinbox.Call({"insert", 0, *next});
        }));
    in.Call({"spinbox", spinbox_, "-width", options.width, "-from", 0, "-to", 0, "-command",
             List{step->name(), "%d"}});
    // The handle lives as long as the spinbox window, so the command stays defined while the
    // arrows can call it.
    in.KeepWhileWindowExists(spinbox_.path(), step);
  } else {
    in.Call({"spinbox", spinbox_, "-width", options.width, "-from", low, "-to", high, "-increment",
             options.step});
  }
  // The spinbox shows its lower bound at first; a counter starts empty
  // until a value is set.
  spinbox_.Call({"delete", 0, "end"});
  // The variable is bound after the delete, so clearing the entry does not empty the variable.
  if (variable) spinbox_.Configure({"-textvariable", variable->name()});
  in.Call({"pack", spinbox_, "-side", "left", "-fill", "x", "-expand", 1});
}

std::string Counter::Text() const { return spinbox_.Call({"get"}).String(); }

void Counter::SetText(const std::string& text) {
  // With an entry check installed, the delete and the insert are each checked, so the empty text
  // in between must pass too.
  spinbox_.Call({"delete", 0, "end"});
  spinbox_.Call({"insert", 0, text});
}

void Counter::StepUp() { spinbox_.Call({"invoke", "buttonup"}); }

void Counter::StepDown() { spinbox_.Call({"invoke", "buttondown"}); }

}  // namespace vantrel::tk
