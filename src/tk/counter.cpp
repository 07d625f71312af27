#include "tk/counter.h"

namespace vantrel::tk {
namespace {

// Tk's spinbox does not step at all when its range is empty, so an open
// range is a very wide one.
constexpr double kFarAway = 1e12;

}  // namespace

Counter::Counter(Window parent, const std::string& label_text, const CounterOptions& options,
                 const Variable* variable)
    : labeled_(parent, label_text, options.label_side), spinbox_(labeled_.interior().NewChild("spinbox")) {
  Interp& in = parent.interp();
  const double low = options.minimum.value_or(-kFarAway);
  const double high = options.maximum.value_or(kFarAway);
  if (options.kind == CounterKind::kInteger) {
    in.Call({"spinbox", spinbox_, "-width", options.width, "-from", static_cast<std::int64_t>(low), "-to",
             static_cast<std::int64_t>(high), "-increment", static_cast<std::int64_t>(options.step), "-format",
             "%.0f"});
  } else {
    in.Call({"spinbox", spinbox_, "-width", options.width, "-from", low, "-to", high, "-increment",
             options.step});
  }
  // The spinbox shows its lower bound at first; a counter starts empty
  // until a value is set.
  spinbox_.Call({"delete", 0, "end"});
  if (variable) spinbox_.Configure({"-textvariable", variable->name()});
  in.Call({"pack", spinbox_, "-side", "left", "-fill", "x", "-expand", 1});
}

std::string Counter::Text() const { return spinbox_.Call({"get"}).String(); }

void Counter::SetText(const std::string& text) {
  spinbox_.Call({"delete", 0, "end"});
  spinbox_.Call({"insert", 0, text});
}

void Counter::StepUp() { spinbox_.Call({"invoke", "buttonup"}); }

void Counter::StepDown() { spinbox_.Call({"invoke", "buttondown"}); }

}  // namespace vantrel::tk
