#pragma once
// A Tk window named by its path (".", ".main", ".main.dialog3.buttons").
// A Window does not own the widget: copying it copies the name, and the
// widget lives until Tk destroys it.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tk/interp.h"
#include "tk/obj.h"

namespace vantrel::tk {

class Window {
 public:
  Window(Interp& interp, std::string path) : interp_(&interp), path_(std::move(path)) {}

  Interp& interp() const { return *interp_; }
  const std::string& path() const { return path_; }
  // A Window is a word of a call by its path: interp.Call({"pack", w}).
  operator Arg() const { return Arg(path_); }

  // Whether the widget exists now (winfo exists).
  bool Exists() const;
  // Calls the widget's own command: w.Call({"configure", "-text", t}) runs
  // "$path configure -text $t". Throws TclError.
  Obj Call(std::initializer_list<Arg> words_after_path) const;
  // Sets options given as pairs: w.Configure({"-text", t, "-padx", 5}).
  void Configure(std::initializer_list<Arg> option_value_pairs) const;
  // One option's value as text.
  std::string Cget(std::string_view option) const;
  // The top-level window that holds this one (winfo toplevel).
  Window Toplevel() const;
  // A fresh path for a new child of this window (the widget is not created).
  Window NewChild(std::string_view stem) const;
  // Destroys the widget and its children; nothing when it no longer exists.
  void Destroy() const;

  friend bool operator==(const Window& a, const Window& b) { return a.path_ == b.path_; }

 private:
  Interp* interp_;
  std::string path_;
};

// A fresh path below `parent`: `parent` + "." + the stem + a number unique in
// the process. The stem is reduced to lower-case ASCII letters, digits and
// "_" and starts with a letter (Tk refuses names starting in upper case), so
// any text may be passed, e.g. a button label.
std::string ChildPath(std::string_view parent, std::string_view stem);

}  // namespace vantrel::tk
