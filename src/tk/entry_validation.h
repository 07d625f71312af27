#pragma once
// Checks on what the user types into an entry, before the text changes.
//
// A refused change leaves the entry's text as it was and sounds the bell.
// The check runs for every insertion and deletion, typed, pasted or made by
// a call to the entry's insert and delete commands. Setting the entry's
// text variable from the program is not checked.

#include <functional>
#include <string>

#include "tk/window.h"

namespace vantrel::tk {

// Installs `accept` as the judge of every change of `entry` (a Tk entry,
// ttk entry or spinbox): it gets the text the change would leave and
// answers whether to allow it. Replaces an earlier check; lives as long as
// the entry. An exception from `accept` is reported as a failed callback and
// counts as a refusal.
void SetEntryCheck(Window entry, std::function<bool(const std::string& proposed)> accept);

// SetEntryCheck with FitsHostCodePage and, when given, `also` for what
// passes that: the entry refuses characters Windows-1252 cannot store.
void RestrictToHostCodePage(Window entry, std::function<bool(const std::string& proposed)> also = nullptr);

}  // namespace vantrel::tk
