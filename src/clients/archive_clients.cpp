#include "clients/archive_clients.h"

#include <algorithm>

#include "clients/privacy.h"
#include "clients/registry_environment.h"
#include "formats/settings_file.h"
#include "formats/zip_archive.h"
#include "platform/files.h"
#include "platform/host_text.h"

namespace vantrel::clients {

namespace {

// The content of the first of `names` that the archive at `path` holds with
// a non-empty content. No value when the archive cannot be read, none of
// the members has content, or one cannot be read in full: a damaged archive
// is left out of the list, never shown half.
std::optional<std::string> ReadFirstArchiveMember(const std::string& path, const std::vector<std::string>& names) {
  const formats::ArchiveLimits limits;
  std::string bytes;
  try {
    bytes = formats::ReadArchiveFile(path, limits);
  } catch (const formats::ArchiveError&) {
    return std::nullopt;
  }
  for (const std::string& name : names) {
    try {
      std::string content = formats::ReadArchiveMember(bytes, name, limits);
      if (!content.empty()) return content;
    } catch (const formats::ArchiveError& error) {
      if (error.kind() != formats::ArchiveErrorKind::kMissingMember) return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<ClientLine> ListArchiveClientLines(const ClientRegistry& registry) {
  const BusyNotice busy(registry.reporter(), kScanBusyText);
  const platform::WinPath& folder = registry.installation().ArchivesFolder();
  const std::string& mode = registry.privacy().selection;
  std::vector<std::string> archives;
  try {
    archives = platform::ListFolder(folder.str(), "*.zip");
  } catch (const platform::FileError&) {
    return {};
  }
  std::vector<std::pair<std::string, ClientLine>> lines;
  for (const std::string& file : archives) {
    const std::string name = file.substr(0, file.size() - 4);
    const std::optional<std::string> member = ReadFirstArchiveMember(
        folder.Join(file).str(), {name + "/client.", name + "/CLIENT.", name + "/client", name + "/CLIENT"});
    if (!member) continue;
    formats::ConfigDict record;
    try {
      record = formats::LoadConfigString(platform::FromHostText(*member));
    } catch (const formats::SettingsError&) {
      continue;
    }
    const std::string* id = record.Find("client.clientid");
    if (id == nullptr) continue;
    ClientLine line{ArchiveLineText(*id, MaskedRecordName(record, mode)), *id, {}};
    lines.emplace_back(platform::AsciiLower(line.text), std::move(line));
  }
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ClientLine> result;
  result.reserve(lines.size());
  for (auto& [key, line] : lines) result.push_back(std::move(line));
  return result;
}

}  // namespace vantrel::clients
