#pragma once
// Creating a new client and editing an existing one, through modal dialogs.
//
// Creation asks, in this order: the id (a prompt at +0+60 with the list of
// existing clients for reference), the full name, the date of birth and the
// biological sex. Leaving any dialog by "Cancel" or by closing its window
// abandons the creation: nothing is written. The folder and "CLIENT." are
// written only after the last answer, and the client index is then deleted
// so that the next live list rebuilds it.
//
// Texts typed by the user arrive in UTF-8 and are stored as host bytes
// (Windows-1252); the entries refuse characters the identity file could not
// give back unchanged.

#include <optional>
#include <string>

#include "clients/client_creation.h"
#include "common/edict.h"
#include "common/ui/main_window.h"
#include "tk/window.h"

namespace vantrel::clients {

inline constexpr const char* kDefaultCreationTitle = "Creating a new client...";

// The three answers of the detail prompts, as host bytes.
struct ClientDetails {
  std::string full;  // at most 63 characters, blanks kept
  std::string dob;   // exactly as typed (a valid month/day/year)
  std::string bsex;  // "M", "F" or "U"
};

// The detail prompts for `clientid` (host bytes): full name, date of birth,
// biological sex, each placed centred across the screen and a third of the
// way down. The old values (host bytes) preset the entries and the sex
// dialog's default button ("U" when none). No value when any is cancelled
// or closed.
std::optional<ClientDetails> _getfulldob(tk::Window root, const std::string& clientid,
                                         const std::optional<std::string>& oldfull = std::nullopt,
                                         const std::optional<std::string>& olddob = std::nullopt,
                                         const std::optional<std::string>& oldbsex = std::nullopt);

// Runs the creation dialogs; `edict` becomes the registry environment. The
// date of birth and sex of `oldclient` are offered as defaults. Answers the
// dictionary written to the new identity file, or no value when the user
// cancelled. When the folder or the file cannot be made, an error box titled
// `title` names the path, nothing is left behind and the index is untouched;
// the answer is then no value too.
std::optional<ConfigDict> CreateNewClient(const common::MainWindow& root, const common::Edict& edict,
                                          const std::string& title = kDefaultCreationTitle,
                                          const std::optional<ConfigDict>& oldclient = std::nullopt);

// Lets the user pick a client (the live selection in plain mode) and change
// its full name, date of birth and sex; the identity file is rewritten from
// the record (lower-case names, every other entry kept) and the index
// rebuilt under the busy notice. Nothing is written when any dialog is
// cancelled. A file that cannot be written is reported in an error box
// titled "Editing client", and the index is left as it was.
void EditClient(const common::MainWindow& root, const common::Edict& edict);

}  // namespace vantrel::clients
