#pragma once
// The menu button panel: turns menu entries into a column of buttons in a
// modal message dialog and shows each entry's help in the dialog's main area
// while the pointer rests on its button. Pressing a button (mouse button 1, 2
// or 3, on the press; the wheel does not choose) ends the dialog with the
// entry's position as its answer.

#include <memory>
#include <string>
#include <vector>

#include "tk/message_dialog.h"

namespace vantrel::app {

// A button label and its help lines. A help line holding ".gif" names a GIF
// image shown as a picture (cut to 100 pixels of height).
struct MenuEntry {
  std::string label;
  std::vector<std::string> help;
};

// What the panel keeps for one dialog.
struct MenuPanelState {
  tk::MessageDialog* dialog = nullptr;
  bool active = true;  // false once a choice is made: no more help
  int bw = 160;        // button width, also the wrap length of the labels
  std::vector<tk::Window> shown;        // help widgets now in the main area
  std::vector<std::string> images;      // images of those widgets
  // Set while help is rebuilt: the redraws inside a rebuild can deliver
  // further crossing events, which must not start a nested rebuild. Only this
  // dialog's own redraws can, so the guard is the dialog's.
  bool rebuilding = false;
};

// The buttons' font: "Lucida Console" 10, or the fixed-width family that
// stands in for it.
tk::List MenuButtonFont(tk::Interp& interp);

// Fills `dialog` (a message dialog with an empty button box) with one button
// per entry, in order: label as given, "Lucida Console" 10, wrap length `bw`,
// inner vertical space `pady`; hover shows help, leaving clears it, and the
// button's command or a press of mouse button 1 to 3 answers the entry's index in
// decimal ("0", "1", ...). The returned state lives as long as the dialog's
// window.
std::shared_ptr<MenuPanelState> smart_buttonlist(tk::MessageDialog& dialog, const std::vector<MenuEntry>& entries,
                                                 int pady = 0, int bw = 160);

// Rebuilds the help in `main_area` for `entry`, or only clears it when
// `entry` is null. Ignored while another rebuild is under way.
void enterin(MenuPanelState& state, tk::Window main_area, const MenuEntry* entry);

// Makes the choice `answer`: no more help, the main area destroyed, the
// dialog ended (only the first choice counts).
void quitter(MenuPanelState& state, tk::Window main_area, const std::string& answer);

}  // namespace vantrel::app
