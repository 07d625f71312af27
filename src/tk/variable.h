#pragma once
// A global Tcl variable owned by C++, for a widget's -textvariable or
// -variable, with an optional observer of every write.

#include <functional>
#include <memory>
#include <string>

#include "tk/interp.h"
#include "tk/obj.h"

namespace vantrel::tk {

class Variable {
 public:
  // Creates the variable "::vantrel::var::v<n>" holding `initial`.
  explicit Variable(Interp& interp, const Arg& initial = Arg(""));
  // Removes the observer and unsets the variable (a widget still bound to
  // it then keeps its own copy, as Tk does).
  ~Variable();
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

  // The fully qualified name, for "-textvariable" and the like.
  const std::string& name() const { return name_; }
  // A Variable is a word of a call by its name.
  operator Arg() const { return Arg(name_); }

  std::string Get() const;
  Obj GetObj() const;
  // Writes the variable; observers and widgets bound to it see the change.
  void Set(const Arg& value);

  // Calls `observer` with the new text after every write, from Tcl (a widget
  // the user edits) or from Set. A failing observer is reported as a failed
  // callback; the write itself stands. Replaces an earlier observer.
  void OnWrite(std::function<void(const std::string& value)> observer);

  struct Trace;  // the observer's record, handed to Tcl's trace callback

 private:
  Interp& interp_;
  std::string name_;
  std::unique_ptr<Trace> trace_;
};

}  // namespace vantrel::tk
