#include "tk/prompt_dialog.h"

#include "tk/entry_validation.h"

namespace vantrel::tk {

PromptDialog::PromptDialog(Window parent, PromptDialogOptions options)
    : MessageDialog(parent, detail::FrameOptions(options)), entry_(main_area().NewChild("entry")) {
  kind_ = "prompt";
  Interp& in = interp();
  message().Configure({"-padx", 10, "-pady", 5, "-anchor", "w"});
  in.Call({"pack", "configure", message(), "-anchor", "w", "-padx", 10});
  in.Call({"entry", entry_, "-width", options.entry_width});
  if (options.show) entry_.Configure({"-show", *options.show});
  entry_.Call({"insert", "end", options.initial_text});
  // The initial text comes from the program; only typing is checked.
  if (options.host_code_page_only) RestrictToHostCodePage(entry_);
  in.Call({"pack", entry_, "-side", "top", "-fill", "x", "-padx", 10, "-pady", 10});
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
