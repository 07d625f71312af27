#pragma once
// The busy notice shown while the program works without asking anything
// (e.g. "Busy examining client files..." while client folders are scanned).
//
//   {
//     common::BusyBox busy(main_window, "Busy examining client files...");
//     ScanClientFolders();
//   }  // the notice goes away here
//
// A top-level window titled "Busy...", with the parent's geometry (its
// top-level window's size and place; the notice's natural size, centred on
// the screen, when the parent is not shown), showing the text in "Helvetica"
// at size 32 with 100 pixels of space on every side (a text too long for the
// width wraps rather than being cut off), and an empty status line along its
// bottom edge. It is drawn before the constructor returns and
// holds the input grab (and the keyboard focus) until it is destroyed; the
// grab and focus from before are then given back.

#include <optional>
#include <string>

#include "tk/modal.h"
#include "tk/window.h"

namespace vantrel::common {

class BusyBox {
 public:
  // Throws tk::TclError when the window cannot be made.
  BusyBox(tk::Window parent, const std::string& text);
  ~BusyBox();
  BusyBox(const BusyBox&) = delete;
  BusyBox& operator=(const BusyBox&) = delete;

  tk::Window toplevel() const { return top_; }
  tk::Window text_label() const { return text_; }
  tk::Window status_line() const { return status_; }

 private:
  tk::Window top_;
  tk::Window text_;
  tk::Window status_;
  std::optional<tk::ScopedGrab> grab_;
};

}  // namespace vantrel::common
