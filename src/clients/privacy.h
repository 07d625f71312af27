#pragma once
// How client names are shown in selection lines and titles: the privacy
// masking of full names, and the short birthday text.
//
// Names and dates are host bytes (Windows-1252); masking works on bytes and
// blanks, so it never splits a character of that code page.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "formats/settings_dict.h"

namespace vantrel::common {
class Edict;
}  // namespace vantrel::common

namespace vantrel::clients {

// The two privacy modes of the host's merged settings: "HipSelect" for
// selection lines, "HipTitle" for names masked without a mode ("All" for a
// missing setting).
struct PrivacySettings {
  std::string selection = "All";
  std::string title = "All";

  // The modes of edict's "SETTINGS".
  static PrivacySettings FromEdict(const common::Edict& edict);

  friend bool operator==(const PrivacySettings&, const PrivacySettings&) = default;
};

// Month abbreviations for birthday(); index 0 stands for an unknown month.
inline constexpr std::array<std::string_view, 13> months = {"Unk", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The display name for full name `full` and compact GUID code `guid` under a
// privacy mode, decided by the mode's first character (exactly):
//   "A"  the full name unchanged
//   "G"  the GUID code
//   "F"  the first word unchanged, every later word masked
//   any other first character, and the empty mode: every word masked
// Masking first turns every run of blanks into one blank and splits at the
// blanks (leading or trailing blanks give empty words); a word keeps its
// first byte and every further byte becomes "*". Words are joined by one
// blank.
std::string MaskedName(std::string_view full_name, std::string_view guid_code, std::string_view mode);

// MaskedName of a ClientRecord's "client.fullname" and "client.xguid"
// ("UnknownGuid" when the record has none). A record without a full name
// gives the empty text.
std::string MaskedRecordName(const formats::ConfigDict& record, std::string_view mode);

// MaskedName; without `modestring` the setting "HipTitle" of the registry
// environment gives the mode.
std::string HIPAAstring(std::string_view full, std::string_view guid,
                        std::optional<std::string_view> modestring = std::nullopt);

// MaskedRecordName; without `modestring` the registry environment's
// "HipTitle" gives the mode.
std::string HIPAA(const formats::ConfigDict& cl, std::optional<std::string_view> modestring = std::nullopt);

// The privacy mode of selection lines in the registry environment.
std::string SelectionPrivacyMode();

// The month and day of a date of birth written month/day/year ("3/7/1990"
// gives "Mar 7"; "0/15/2001" gives "Unk 15"). The day is not checked against
// the month. The empty text for no value, an empty text, fewer than two
// "/"-separated fields, a field that is no whole number (surrounding blanks
// and a sign are allowed), or a month outside 0 to 12.
std::string birthday(std::optional<std::string_view> dob);

}  // namespace vantrel::clients
