#pragma once
// A counter: a labelled entry with arrow buttons that step its number
// (a Tk spinbox). The entry accepts any typed text; whoever reads the value
// decides whether it is a number.
//
// The widgets are not placed; the caller packs or grids frame().

#include <optional>
#include <string>
#include <string_view>

#include "tk/labeled_widget.h"
#include "tk/variable.h"
#include "tk/window.h"

namespace vantrel::tk {

enum class CounterKind {
  kInteger,  // steps whole numbers, shown without a fraction
  kReal,     // steps real numbers
  kPlain,    // Tk's own numeric stepping and format
  kHex,      // steps hexadecimal numbers by one, keeping their form (StepHex);
             // the arrows leave any other text as it is
};

// `text` (optional sign, optional "0x" or "0X", hexadecimal digits, blanks
// around) moved by `delta`, written as it was: the same prefix, the same
// letter case (upper unless the text has only lower-case letters), at least
// as many digits. No value for other text or a result outside 64 bits.
std::optional<std::string> StepHex(std::string_view text, int delta);

struct CounterOptions {
  CounterKind kind = CounterKind::kInteger;
  std::optional<double> minimum{};  // the arrows stop here; none: practically unbounded
  std::optional<double> maximum{};
  double step = 1;
  int width = 12;                 // entry width in average characters
  LabelSide label_side = LabelSide::kWest;
};

class Counter {
 public:
  // `variable`, when given, is bound to the entry (-textvariable) and must
  // outlive the widget's use; otherwise the entry keeps its own text.
  Counter(Window parent, const std::string& label_text, const CounterOptions& options = {},
          const Variable* variable = nullptr);

  Window frame() const { return labeled_.frame(); }
  Window label() const { return labeled_.label(); }
  Window spinbox() const { return spinbox_; }
  const LabeledWidget& labeled() const { return labeled_; }

  // The entry's text as shown.
  std::string Text() const;
  void SetText(const std::string& text);
  // One press of the up or down arrow.
  void StepUp();
  void StepDown();

 private:
  LabeledWidget labeled_;
  Window spinbox_;
};

}  // namespace vantrel::tk
