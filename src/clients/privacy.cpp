/*
 * Masks client names for display according to a privacy mode and formats birthdays as a month name
 * and a day. The modes come from the edict settings HipSelect and HipTitle. The title mode is
 * looked up from localedict() again whenever a caller passes no mode. Numbers in birthdays are
 * parsed as digit text, so an overlong day cannot overflow.
 */
#include "clients/privacy.h"

#include <vector>

#include "clients/registry_environment.h"
#include "common/edict.h"

namespace vantrel::clients {

namespace {

// The default for both modes when the edict lacks a setting; its initial A shows full names.
constexpr std::string_view kAllMode = "All";

// Keeps the first character and stars the rest: "Smith" becomes "S****".
std::string MaskWord(std::string_view word) {
  if (word.empty()) return {};
  return std::string(1, word.front()) + std::string(word.size() - 1, '*');
}

// Blank-separated words after runs of blanks have become one blank, so a
// leading or trailing blank gives an empty first or last word.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (true) {
    const size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) {
      words.push_back(text.substr(start));
      return words;
    }
    words.push_back(text.substr(start, blank - start));
    // Example: "Ann   Lee" yields "Ann" and "Lee"; "Ann " yields "Ann" and an empty word, so the
    // masked name keeps its trailing blank.
    start = text.find_first_not_of(' ', blank);
    if (start == std::string_view::npos) {
      words.push_back({});
      return words;
    }
  }
}

// A whole number as text without sign and leading zeros, and its sign; no
// value when `field` is not one. Days may be any length, so the digits stay
// text rather than overflowing an integer.
struct WholeNumber {
  bool negative = false;
  std::string digits;
};

std::optional<WholeNumber> ParseWholeNumber(std::string_view field) {
  // Surrounding whitespace is trimmed, so " 07 " parses as the digits "7".
  const auto first = field.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = field.find_last_not_of(" \t\r\n\f\v");
  field = field.substr(first, last - first + 1);
  WholeNumber number;
  if (field.front() == '+' || field.front() == '-') {
    number.negative = field.front() == '-';
    field.remove_prefix(1);
  }
  // A lone sign leaves no digits and is rejected.
  if (field.empty()) return std::nullopt;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const auto nonzero = field.find_first_not_of('0');
  number.digits = nonzero == std::string_view::npos ? "0" : std::string(field.substr(nonzero));
  // Minus zero counts as zero, so "-0" is never printed.
  if (number.digits == "0") number.negative = false;
  return number;
}

}  // namespace

PrivacySettings PrivacySettings::FromEdict(const common::Edict& edict) {
  return {.selection = common::SettingText(edict, "HipSelect").value_or(std::string(kAllMode)),
          .title = common::SettingText(edict, "HipTitle").value_or(std::string(kAllMode))};
}

std::string MaskedName(std::string_view full, std::string_view guid, std::string_view mode) {
  // Only the first character decides, with case mattering: A shows the full name, G shows the GUID
  // code, and F keeps the first word and masks the rest. Any other mode, an empty one included,
  // masks every word.
  const char first = mode.empty() ? '\0' : mode.front();
  if (first == 'A') return std::string(full);
  if (first == 'G') return std::string(guid);
  const std::vector<std::string_view> words = Words(full);
  std::string shown;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) shown += ' ';
    // Example: "Ann Lee" gives "Ann L**" with F and "A** L**" otherwise; runs of blanks come out
    // as single blanks.
    shown += (i == 0 && first == 'F') ? std::string(words[i]) : MaskWord(words[i]);
  }
  return shown;
}

std::string MaskedRecordName(const formats::ConfigDict& record, std::string_view mode) {
  const std::string* full = record.Find("client.fullname");
  // A record without a full name gives an empty text, whatever the mode.
  if (full == nullptr) return {};
  const std::string* guid = record.Find("client.xguid");
  // Without a stored code, the G mode shows the text UnknownGuid.
  return MaskedName(*full, guid != nullptr ? std::string_view(*guid) : std::string_view("UnknownGuid"), mode);
}

std::string HIPAAstring(std::string_view full, std::string_view guid, std::optional<std::string_view> modestring) {
  if (modestring) return MaskedName(full, guid, *modestring);
  // The title mode is read from the local edict again on every call without a mode.
  return MaskedName(full, guid, PrivacySettings::FromEdict(localedict()).title);
}

std::string HIPAA(const formats::ConfigDict& cl, std::optional<std::string_view> modestring) {
  if (modestring) return MaskedRecordName(cl, *modestring);
  return MaskedRecordName(cl, PrivacySettings::FromEdict(localedict()).title);
}

std::string SelectionPrivacyMode() { return PrivacySettings::FromEdict(localedict()).selection; }

std::string birthday(std::optional<std::string_view> dob) {
  if (!dob || dob->empty()) return {};
  const auto slash = dob->find('/');
  if (slash == std::string_view::npos) return {};
  const std::string_view month_field = dob->substr(0, slash);
  std::string_view day_field = dob->substr(slash + 1);
  // Only the text up to a second slash is the day, so a trailing year is ignored; e.g. "3/14/1990"
  // gives month 3 and day 14.
  day_field = day_field.substr(0, day_field.find('/'));
  const std::optional<WholeNumber> month = ParseWholeNumber(month_field);
  const std::optional<WholeNumber> day = ParseWholeNumber(day_field);
  // The month must be unsigned and at most two digits, so stoi cannot overflow. The day may be
  // negative or of any length and keeps its sign.
  if (!month || !day || month->negative || month->digits.size() > 2) return {};
  const int month_number = std::stoi(month->digits);
  // Month values 0 through 12 pass and index months directly.
  if (month_number > 12) return {};
  // Example: "03/007" gives months[3], a blank and "7".
  return std::string(months[static_cast<size_t>(month_number)]) + " " + (day->negative ? "-" : "") + day->digits;
}

}  // namespace vantrel::clients
