#include "transfer/ui/session_plan_dialogs.h"

#include "tk/message_dialog.h"
#include "tk/prompt_dialog.h"

namespace vantrel::transfer {

bool ConfirmSessionPlan(tk::Window parent, const std::string& text) {
  tk::MessageDialog dialog(parent, {.title = "", .text = text, .buttons = {"Yes", "No"}});
  return dialog.Activate() == "Yes";
}

std::optional<PlanDestinationKind> AskPlanDestinationKind(tk::Window parent) {
  tk::MessageDialog dialog(
      parent, {.title = "Select where",
               .text = "Save plan in selectble pool for later or install as default plan in a specific client",
               .buttons = {"Custom plan pool", "Specific client"}});
  const std::optional<std::string> answer = dialog.Activate();
  if (answer == "Custom plan pool") return PlanDestinationKind::kPool;
  if (answer == "Specific client") return PlanDestinationKind::kClient;
  return std::nullopt;
}

std::optional<std::string> AskPoolPlanName(tk::Window parent, const std::string& title) {
  // A title from a package may hold characters the code page cannot store,
  // and the user may type more: the pool name turns each into "$". An entry
  // restricted to the code page would refuse every keystroke here.
  tk::PromptDialog prompt(parent, {.title = "",
                                   .label = "",
                                   .initial_text = title,
                                   .entry_width = 60,
                                   .buttons = {"Use this title", "Default"},
                                   .host_code_page_only = false});
  const tk::PromptAnswer answer = prompt.Ask();
  if (answer.button == "Default") return std::nullopt;
  return answer.text;
}

}  // namespace vantrel::transfer
