/*
 * Turns menu entries into a button column inside a message dialog and shows each entry's help in
 * the main area while the pointer is over its button. smart_buttonlist makes one shared
 * MenuPanelState and three commands per button that capture it. The choose command calls quitter
 * with the entry's index, and the show and clear commands call enterin with the entry or with
 * null. enterin tears down the previous help and builds new labels. quitter stops further help,
 * clears it, destroys the main area and ends the dialog.
 */
#include "app/menu_panel.h"

#include "common/ui/command.h"
#include "tk/font.h"

namespace vantrel::app {

namespace {

// Empties both lists so the next rebuild starts from nothing; an image name Tk no longer knows
// raises TclError, which is swallowed.
void ClearHelp(MenuPanelState& state) {
  for (const tk::Window& widget : state.shown) widget.Destroy();
  state.shown.clear();
  for (const std::string& image : state.images) {
    try {
      state.dialog->toplevel().interp().Call({"image", "delete", image});
    } catch (const tk::TclError&) {
      // Already gone with the interpreter's images; nothing to drop.
    }
  }
  state.images.clear();
}

}  // namespace

tk::List MenuButtonFont(tk::Interp& interp) { return tk::Font(interp, "Lucida Console", 10); }

std::shared_ptr<MenuPanelState> smart_buttonlist(tk::MessageDialog& dialog, const std::vector<MenuEntry>& entries,
                                                 int pady, int bw) {
  // The commands' lambdas hold this shared state, so it outlives this function for as long as the
  // buttons' commands live.
  auto state = std::make_shared<MenuPanelState>();
  state->dialog = &dialog;
  state->active = true;
  state->bw = bw;
  tk::Interp& interp = dialog.toplevel().interp();
  interp.UpdateIdleTasks();

  const tk::Window main_area = dialog.main_area();
  const tk::ButtonStyle style{.font = MenuButtonFont(interp), .wraplength = bw, .pady = pady};
  for (size_t i = 0; i < entries.size(); ++i) {
    const tk::Window button = dialog.AddButton(entries[i].label, style);
    // Without side padding a button is as wide as its wrap length, so the
    // help beside the column gets the width it is wrapped to.
    button.Configure({"-padx", 0});
    // The answer is the entry's position in decimal: the third entry answers "2".
    const std::string answer = std::to_string(i);
    // The copy lives inside the show lambda, so the pointer passed to enterin stays valid after
    // the caller's vector is gone.
    const MenuEntry entry = entries[i];
    common::Command choose(
        interp, "quitter",
        [state, main_area](const common::Command::Args& args, const common::Command::Keywords&) {
          quitter(*state, main_area, args.at(0));
        },
        {answer});
    common::Command show(
        interp, "enterin",
        [state, main_area, entry](const common::Command::Args&, const common::Command::Keywords&) {
          enterin(*state, main_area, &entry);
        });
    common::Command clear(
        interp, "enterin",
        [state, main_area](const common::Command::Args&, const common::Command::Keywords&) {
          enterin(*state, main_area, nullptr);
        });
    button.Configure({"-command", choose.Word()});
    interp.Call({"bind", button, "<Enter>", show.Script()});
    interp.Call({"bind", button, "<Leave>", clear.Script()});
    // Only the three real buttons choose: on X11 the mouse wheel arrives as
    // presses of buttons 4 and 5, and scrolling must not pick an entry.
    for (const char* press : {"<ButtonPress-1>", "<ButtonPress-2>", "<ButtonPress-3>"}) {
      interp.Call({"bind", button, press, choose.Script()});
    }
    // Each command lives as long as the button it serves.
    for (const common::Command* command : {&choose, &show, &clear}) command->KeepAliveWith(button);
  }
  return state;
}

void enterin(MenuPanelState& state, tk::Window main_area, const MenuEntry* entry) {
  // The guard is reset by Reset's destructor on every return path, including the early return
  // below.
  if (state.rebuilding) return;
  state.rebuilding = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{state.rebuilding};

  tk::Interp& interp = state.dialog->toplevel().interp();
  ClearHelp(state);
  interp.UpdateIdleTasks();
  // Old help is cleared even for a null entry or after a choice; only building new help is
  // skipped.
  if (entry == nullptr || !state.active || !main_area.Exists()) return;

  const tk::Window top = state.dialog->toplevel();
  // The wrap width is the dialog's width minus the button column and a 10-pixel margin: an
  // 800-pixel dialog with bw 160 wraps at 630.
  const int wrap = static_cast<int>(interp.Call({"winfo", "width", top}).Int()) - state.bw - 10;
  const std::string background = main_area.Cget("-background");
  const tk::List font = tk::Font(interp, "Lucida Console", 16);
  for (const std::string& line : entry->help) {
    const tk::Window label = main_area.NewChild("help");
    bool shown_as_image = false;
    // Any line containing ".gif" anywhere is tried as a file; if loading fails, the line falls
    // through to a text label.
    if (line.find(".gif") != std::string::npos) {
      try {
        const std::string image = interp.Call({"image", "create", "photo", "-file", line, "-format", "gif"}).String();
        state.images.push_back(image);
        interp.Call({"label", label, "-image", image, "-height", 100, "-background", background});
        shown_as_image = true;
      } catch (const tk::TclError&) {
        // An unreadable picture is shown as its line of text.
      }
    }
    if (!shown_as_image) {
      interp.Call({"label", label, "-text", line, "-font", font, "-wraplength", wrap, "-background", background});
    }
    interp.Call({"pack", label, "-side", "top", "-pady", 10, "-expand", 1});
    state.shown.push_back(label);
  }
  interp.UpdateIdleTasks();
}

void quitter(MenuPanelState& state, tk::Window main_area, const std::string& answer) {
  // Clearing active first makes any crossing event during the teardown below leave the help empty.
  state.active = false;
  ClearHelp(state);
  main_area.Destroy();
  state.dialog->End(answer);
  state.dialog->toplevel().interp().UpdateIdleTasks();
}

}  // namespace vantrel::app
