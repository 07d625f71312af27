#pragma once
// The questions that only the session plan install asks: is this the plan,
// where does it go, and under which name in the pool.

#include <optional>
#include <string>

#include "tk/window.h"

namespace vantrel::transfer {

// A modal message dialog on `parent` without a window title showing `text`
// (ConfirmationText), buttons "Yes" and "No", neither the default. Whether
// "Yes" was pressed; "No" and a closed window are both no.
bool ConfirmSessionPlan(tk::Window parent, const std::string& text);

enum class PlanDestinationKind { kPool, kClient };

// The modal message dialog "Select where" on `parent` with the buttons
// "Custom plan pool" and "Specific client", neither the default. No value
// when the window was closed.
std::optional<PlanDestinationKind> AskPlanDestinationKind(tk::Window parent);

// The name prompt on `parent`: no window title and no label, its entry
// holding `title` (UTF-8) with the keyboard focus, buttons "Use this title"
// and "Default", neither the default. The entry takes any character (the
// pool name's rule replaces those a file name cannot hold). Answers no value
// for "Default"; for "Use this title" or a closed window, the entry's text,
// edited or not.
std::optional<std::string> AskPoolPlanName(tk::Window parent, const std::string& title);

}  // namespace vantrel::transfer
