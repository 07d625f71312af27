/*
 * Validates the values of a new client and creates its folder and identity file. The checks on id
 * shape, duplicate ids, birth dates and full names work on text alone; AcceptClientId adds a
 * lookup on disk. CreateClientEntry takes the installation lock, builds the record with
 * NewClientRecord, creates the folder and writes the identity file through the registry.
 */
#include "clients/client_creation.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "clients/guid_codes.h"
#include "common/installation_lock.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_text.h"

namespace vantrel::clients {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field of decimal digits as a number; no value when it is empty, holds
// anything else, or is too long to be a day, month or year of this world.
std::optional<long> DigitField(std::string_view field) {
  // Capping at nine digits keeps the accumulated value below 10^9, so it cannot overflow a long.
  if (field.empty() || field.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : field) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsLeapYear(long year) {
  // Before the reform the Julian calendar was in force, with a leap year every fourth year.
  if (year < 1582) return year % 4 == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(long month, long year) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  // Month must be 1 to 12 here; IsValidBirthDate tests the range earlier in the same condition,
  // and the short-circuit of || keeps an out-of-range month from reaching this index.
  return kDays[static_cast<size_t>(month - 1)];
}

}  // namespace

bool IsDeviceName(std::string_view name) {
  // Only the part before the first dot is compared, so "NUL.txt" and "com3.log" count; with no
  // dot, find gives npos and substr takes the whole name.
  const std::string base = platform::AsciiLower(name.substr(0, name.find('.')));
  static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end()) return true;
  // COM and LPT names need exactly one digit 1 to 9 after the prefix: "com1" matches, while "com0"
  // and "com10" do not.
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' && base[3] <= '9';
}

bool IsClientIdShape(std::string_view text) {
  if (text.empty() || text.size() > kMaxClientIdLength || !IsAsciiLetter(text.front())) return false;
  const bool characters_allowed = std::all_of(
      text.begin(), text.end(), [](char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '-'; });
  return characters_allowed && !IsDeviceName(text);
}

std::vector<std::string> ExistingClientIds(const std::vector<std::string>& lines) {
  std::vector<std::string> ids;
  ids.reserve(lines.size());
  for (const std::string& line : lines) {
    // The first 32 characters are the id column of a plain line, where the id is padded to 32
    // before the display name, so the name is dropped; shorter lines are taken whole.
    ids.push_back(platform::AsciiLower(platform::TrimBlanks(std::string_view(line).substr(0, 32))));
  }
  return ids;
}

ClientIdHint JudgeTypedClientId(std::string_view typed, const std::vector<std::string>& existing) {
  if (!IsClientIdShape(typed)) return {};
  const std::string lower = platform::AsciiLower(typed);
  for (size_t line = 0; line < existing.size(); ++line) {
    if (std::string_view(existing[line]).substr(0, lower.size()) >= lower) {
      return {.valid = existing[line] != lower, .line = line};
    }
  }
  if (existing.empty()) return {.valid = true, .line = std::nullopt};
  return {.valid = true, .line = existing.size() - 1};
}

std::optional<std::string> AcceptClientId(std::string_view text, const std::vector<std::string>& existing,
                                          const common::Installation& installation) {
  const std::string id(platform::TrimBlanks(text));
  if (!IsClientIdShape(id)) return std::nullopt;
  // The entries of existing are lower-cased (ExistingClientIds), so the trimmed id is lowered
  // before the lookup.
  if (std::find(existing.begin(), existing.end(), platform::AsciiLower(id)) != existing.end()) return std::nullopt;
  // The path lookup matches names without regard to letter case, and sees
  // hidden folders that the list leaves out.
  if (platform::Exists(installation.ClientFolder(id).str())) return std::nullopt;
  return id;
}

bool IsValidBirthDate(std::string_view text) {
  const std::string_view trimmed = platform::TrimBlanks(text);
  const size_t first = trimmed.find('/');
  if (first == std::string_view::npos) return false;
  const size_t second = trimmed.find('/', first + 1);
  if (second == std::string_view::npos || trimmed.find('/', second + 1) != std::string_view::npos) return false;
  const auto month = DigitField(trimmed.substr(0, first));
  const auto day = DigitField(trimmed.substr(first + 1, second - first - 1));
  auto year = DigitField(trimmed.substr(second + 1));
  if (!month || !day || !year) return false;
  // Two-digit years pivot at 50: "1/2/50" is read as 2050 and "1/2/51" as 1951; the widened year
  // only feeds the leap-year and calendar-gap tests below.
  if (*year <= 50) {
    *year += 2000;
  } else if (*year <= 99) {
    *year += 1900;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*month, *year)) return false;
  // The days dropped when the Gregorian calendar took over.
  return !(*year == 1582 && *month == 10 && *day >= 5 && *day <= 14);
}

bool DateEntryAllows(std::string_view text) {
  // The second test lets partial input such as "12/" through, so the user can type a date before
  // it is complete; any letter or blank is refused.
  return IsValidBirthDate(text) || std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '/'; });
}

bool FullNameFitsIdentityFile(std::string_view full_name) {
  if (full_name.find("%(") != std::string_view::npos) return false;
  if (full_name.find_first_of("\r\n") != std::string_view::npos) return false;
  return full_name.find(" ;") == std::string_view::npos && full_name.find("\t;") == std::string_view::npos;
}

std::string CutFullName(std::string_view full_name) {
  size_t characters = 0;
  for (size_t at = 0; at < full_name.size(); ++at) {
    // Continuation bytes belong to the character before them.
    if ((static_cast<unsigned char>(full_name[at]) & 0xC0) == 0x80) continue;
    // The cut falls at the lead byte of the 64th character, so a multi-byte character is never
    // split and at most 63 whole characters remain.
    if (characters == kMaxFullNameLength) return std::string(full_name.substr(0, at));
    ++characters;
  }
  return std::string(full_name);
}

ConfigDict NewClientRecord(std::string_view id, std::string_view full, std::string_view dob, std::string_view bsex,
                           const std::optional<std::string>& remark) {
  ConfigDict record;
  record.Set("client.clientid", std::string(id));
  record.Set("client.fullname", std::string(full));
  record.Set("client.dateofbirth", std::string(dob));
  record.Set("client.biologicalsex", std::string(bsex));
  const platform::LocalTime now = platform::CurrentLocalTime();
  char origin[16];
  // A four-digit year and two-digit month and day: year 5, month 3, day 7 give "00050307"; 16
  // bytes hold the eight digits and the terminator.
  std::snprintf(origin, sizeof origin, "%04d%02d%02d", now.year, now.month, now.day);
  record.Set("Info.OriginDate", std::string(origin));
  if (remark) record.Set("Info.Remark", *remark);
  if (const std::optional<std::string> code = xconvert(getGUID())) record.Set("client.xguid", *code);
  return record;
}

ConfigDict CreateClientEntry(const ClientRegistry& registry, const NewClient& client) {
  // Held while the folder and identity file are made, so that creation
  // never interleaves with an install or a restore of the installation.
  const std::optional<platform::InstallLock> lock = common::LockInstallationWhereItExists(registry.installation());
  ConfigDict record = NewClientRecord(client.id, client.full_name, client.birth_date, client.sex, client.remark);
  const std::string folder = registry.installation().ClientFolder(client.id).str();
  bool created = false;
  try {
    platform::CreateFolder(folder);
    created = true;
  } catch (const platform::FileError& error) {
    // An existing path is accepted only when it is a folder; any other error, or a file in its
    // place, is rethrown.
    if (error.kind() != platform::FileErrorKind::kAlreadyExists || !platform::IsFolder(folder)) throw;
  }
  try {
    // The write receives a copy, so the dictionary returned is the record as built here, whatever
    // WriteIdentityFile does to its argument.
    ConfigDict written = record;
    registry.WriteIdentityFile(written, registry.IdentityFile(client.id));
  } catch (...) {
    if (created) {
      try {
        // Only a folder this call made, and only while it is still empty, is removed; the write's
        // exception is then rethrown.
        if (platform::ListFolder(folder).empty()) platform::RemoveFolderTree(folder);
      } catch (const platform::FileError&) {
        // The failure to report is the write's; a folder left behind is harmless.
      }
    }
    throw;
  }
  return record;
}

ConfigDict CreateNewClientEntry(std::string_view id, std::string_view full, std::string_view dob, std::string_view bsex,
                                const common::Edict& edict, const std::optional<std::string>& remark) {
  return CreateClientEntry(ClientRegistry::FromEdict(edict), {.id = std::string(id),
                                                             .full_name = std::string(full),
                                                             .birth_date = std::string(dob),
                                                             .sex = std::string(bsex),
                                                             .remark = remark});
}

}  // namespace vantrel::clients
