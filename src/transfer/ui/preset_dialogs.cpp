/*
 * Builds the two dialogs that the exports share: a multi-selection over the layout catalogue and a
 * free-text title prompt. Both are modal on the given parent and give no value on Cancel.
 */
#include "transfer/ui/preset_dialogs.h"

#include "tk/prompt_dialog.h"
#include "tk/selection_dialog.h"
#include "tk/text.h"
#include "transfer/presets.h"

namespace vantrel::transfer {

std::optional<std::vector<std::string>> GetSelectedLayouts(tk::Window parent, const std::string& label) {
  // Codes and display names come from the same catalogue, so a selected position indexes the code
  // list directly; names are converted to UTF-8 only for display.
  const std::vector<std::string> codes = GetListOfLayouts(LayoutListMode::kCode);
  std::vector<std::string> names;
  for (const std::string& name : GetListOfLayouts(LayoutListMode::kName)) names.push_back(tk::HostToUtf8(name));
  tk::SelectionDialog dialog(parent, {.title = "Selecting layouts",
                                      .label = label,
                                      .items = names,
                                      .mode = tk::SelectMode::kExtended,
                                      .buttons = {"OK", "Cancel"},
                                      .double_click_button = "OK"});
  const tk::SelectionAnswer answer = dialog.Ask();
  // Pressing OK with nothing highlighted counts as no choice.
  if (answer.button != "OK" || answer.selected.empty()) return std::nullopt;
  std::vector<std::string> chosen;
  for (const int position : answer.selected) {
    // Positions outside the code list are skipped; if all of them are, the answer is no value.
    if (position >= 0 && static_cast<size_t>(position) < codes.size()) chosen.push_back(codes[position]);
  }
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

std::optional<std::string> GetTitle(tk::Window parent, const std::string& base, const std::optional<std::string>& extra) {
  std::string label = base;
  // For example, base "Title of session plan" with extra "SMR layout 8" gives the label "Title of
  // session plan (for SMR layout 8)".
  if (extra) label += " (for " + *extra + ")";
  // A title is no host file: the package keeps one that Windows-1252 cannot
  // hold as a text string, so the entry takes any character.
  tk::PromptDialog prompt(parent, {.title = "Title",
                                   .label = label,
                                   .entry_width = 60,
                                   .buttons = {"OK", "Cancel"},
                                   .default_button = "OK",
                                   .host_code_page_only = false,
                                   .transient = true});
  const tk::PromptAnswer answer = prompt.Ask();
  // Any button other than OK, including a closed window, gives no value; OK returns the text even
  // when it is blank.
  if (answer.button != "OK") return std::nullopt;
  return answer.text;
}

}  // namespace vantrel::transfer
