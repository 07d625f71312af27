#pragma once
// The rules of a new client: its id, its date of birth, the full name an
// identity file can hold, and the writing of the new client's folder and
// identity file. No display is needed here; the dialogs that ask for these
// values live in clients/ui/client_creation.h.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/client_registry.h"
#include "common/edict.h"

namespace vantrel::clients {

// The longest client id, and the number of characters of a full name kept.
inline constexpr size_t kMaxClientIdLength = 31;
inline constexpr size_t kMaxFullNameLength = 63;

// Whether `text` has the shape of a client id: 1 to 31 characters, ASCII
// letters, digits, "_" and "-" only, a letter first, and not a name that
// Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9, any letter case; "-" and "_" never make an extension, so the bare
// names are the only ones a client id can spell). Blanks count as invalid.
bool IsClientIdShape(std::string_view text);

// Whether `name` is a Windows device name, alone or followed by an
// extension ("nul.txt"), in any letter case.
bool IsDeviceName(std::string_view name);

// The existing ids of a plain-mode client list: each line's first 32
// characters, without blanks at either end, lower-cased; in list order.
std::vector<std::string> ExistingClientIds(const std::vector<std::string>& lines);

// How the id entry judges a typed text while the user types.
struct ClientIdHint {
  bool valid = false;
  // The line of the reference list to bring into view: the first existing id
  // whose first n characters (n the typed length) are not smaller, byte-wise,
  // than the typed text lower-cased; else the last line. No value when the
  // text breaks a rule of its shape (the list then stays where it is) or the
  // list is empty.
  std::optional<size_t> line;
};
ClientIdHint JudgeTypedClientId(std::string_view typed, const std::vector<std::string>& existing);

// The decision of "OK": the text without blanks at either end when it has
// the shape of a client id, names none of `existing` (lower-case ids), and
// no folder of that name exists in the installation's client data folder,
// letter case aside (hidden folders included). Otherwise no value.
std::optional<std::string> AcceptClientId(std::string_view text, const std::vector<std::string>& existing,
                                          const common::Installation& installation);

// Whether `text`, without blanks at its ends, is month/day/year of decimal
// digits naming a real calendar date: Gregorian from 15 October 1582 on,
// Julian before (so 5 to 14 October 1582 never existed). Years 0 to 50 count
// as 2000 to 2050 and 51 to 99 as 1951 to 1999, for this test only.
bool IsValidBirthDate(std::string_view text);

// The date entry's rule for a change that leaves `text`: allowed when it is
// a valid date or holds only digits and "/".
bool DateEntryAllows(std::string_view text);

// Whether an identity file gives `full_name` back unchanged, as far as its
// ASCII characters decide (UTF-8 or host bytes alike): no "%(" (read back as
// an expansion), no blank or tab before ";" (read back as the start of a
// comment), and no CR or LF (a line break in the file). That it fits
// Windows-1252 is the entry's check (tk::RestrictToHostCodePage).
bool FullNameFitsIdentityFile(std::string_view full_name);

// The first 63 characters of a UTF-8 text.
std::string CutFullName(std::string_view full_name);

// The new client's identity file: "client.clientid", "client.fullname",
// "client.dateofbirth", "client.biologicalsex", "Info.OriginDate" (today,
// yyyymmdd), "Info.Remark" when given, and "client.xguid", the compact code
// of a fresh GUID when there is one. Values are host bytes.
ConfigDict NewClientRecord(std::string_view id, std::string_view full, std::string_view dob,
                           std::string_view bsex, const std::optional<std::string>& remark);

// What a new client's identity file is made from (values are host bytes).
struct NewClient {
  std::string id;
  std::string full_name;
  std::string birth_date;
  std::string sex;
  std::optional<std::string> remark{};
};

// Creates the folder of `client.id` in the registry's client data folder (an
// existing one is no error) and writes NewClientRecord to its "CLIENT."
// through the safe write. Returns the dictionary written. The caller
// guarantees a valid id with no identity file yet.
// Throws platform::FileError when the folder or the file cannot be made; a
// folder this call created is then removed again when it is empty, so that a
// failure leaves the data path as it was.
ConfigDict CreateClientEntry(const ClientRegistry& registry, const NewClient& client);

// CreateClientEntry on the installation of `edict`.
ConfigDict CreateNewClientEntry(std::string_view id, std::string_view full, std::string_view dob,
                                std::string_view bsex, const common::Edict& edict,
                                const std::optional<std::string>& remark = std::nullopt);

}  // namespace vantrel::clients
