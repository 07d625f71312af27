#include "tk/prompt_dialog.h"

#include "tk/entry_validation.h"

namespace vantrel::tk {

PromptDialog::PromptDialog(Window parent, PromptDialogOptions options)
    : MessageDialog(parent, detail::FrameOptions(options)), entry_(main_area().NewChild("entry")) {
  kind_ = "prompt";
  Interp& in = interp();
  // The label sits close above the entry, with the window's margin above it.
  // Without a label nothing stands there: an empty label would still take a
  // line's height and show as a blank band above the entry.
  const bool labelled = !options.label.empty();
  if (labelled) {
    message().Configure({"-padx", 0, "-pady", 0, "-anchor", "w"});
    in.Call({"pack", "configure", message(), "-anchor", "w", "-padx", 10, "-pady", List{10, 4}});
  } else {
    in.Call({"pack", "forget", message()});
  }
  in.Call({"entry", entry_, "-width", options.entry_width});
  if (options.show) entry_.Configure({"-show", *options.show});
  entry_.Call({"insert", "end", options.initial_text});
  // The initial text comes from the program; only typing is checked.
  if (options.host_code_page_only) RestrictToHostCodePage(entry_);
  in.Call({"pack", entry_, "-side", "top", "-fill", "x", "-padx", 10, "-pady", List{labelled ? 0 : 10, 10}});
  captured_ = options.initial_text;
}

PromptAnswer PromptDialog::Ask() {
  std::optional<std::string> button = Activate();
  return PromptAnswer{std::move(button), text()};
}

std::string PromptDialog::text() const {
  if (entry_.Exists()) return entry_.Call({"get"}).String();
  return captured_;
}

void PromptDialog::OnAnswer() {
  if (entry_.Exists()) captured_ = entry_.Call({"get"}).String();
}

}  // namespace vantrel::tk
