/*
 * Reads the first non-empty member among several candidate names from a ZIP archive through
 * libzip. ReadFirstArchiveMember resolves the host path and opens the archive once, and ReadMember
 * locates and reads each name in turn into one reused buffer. ReadMember tells an absent member
 * from a failed read, so the caller skips the first and gives up on the second.
 */
#include "clients/archive_member.h"

#include <zip.h>

#include <memory>

#include "platform/files.h"

namespace vantrel::clients {

namespace {

struct ArchiveCloser {
  // zip_discard closes without writing anything back, which fits an archive opened read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

enum class MemberRead { kMissing, kRead, kFailed };

MemberRead ReadMember(zip_t* archive, const std::string& name, std::string& content) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return MemberRead::kMissing;
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return MemberRead::kFailed;
  content.clear();
  char chunk[64 * 1024];
  bool ok = true;
  while (true) {
    const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    // Checked before appending, so the buffer never grows past kArchiveMemberCap whatever size the
    // archive claims.
    if (content.size() + static_cast<std::size_t>(got) > kArchiveMemberCap) {
      ok = false;
      break;
    }
    content.append(chunk, static_cast<std::size_t>(got));
  }
  // A failure found only at close still turns an otherwise complete read into kFailed.
  if (zip_fclose(file) != 0) ok = false;
  return ok ? MemberRead::kRead : MemberRead::kFailed;
}

}  // namespace

std::optional<std::string> ReadFirstArchiveMember(std::string_view path, const std::vector<std::string>& names) {
  std::string host;
  try {
    host = platform::ResolveHostPath(path);
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(host.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return std::nullopt;
  std::string content;
  for (const std::string& name : names) {
    switch (ReadMember(archive.get(), name, content)) {
      case MemberRead::kMissing:
        break;
      case MemberRead::kFailed:
        return std::nullopt;
      case MemberRead::kRead:
        if (!content.empty()) return content;
        break;
    }
  }
  return std::nullopt;
}

}  // namespace vantrel::clients
