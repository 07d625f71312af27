#pragma once
// ZIP archives of packages and archived clients: the one home of libzip.
// It lives with the storage formats because both the client registry
// (archived clients) and the packages above it read archives.
//
// Archives come from other installations, so everything in them is outside
// input. Reading therefore:
//   - opens the archive from bytes already in memory, with the consistency
//     check of the central directory against the local headers;
//   - refuses an archive of more than `max_entries` entries before looking at
//     any of them;
//   - finds a member by its exact name, byte for byte (case and the final
//     full stop count; no directory part is stripped);
//   - never sizes a buffer from a size the archive declares (a declared size
//     is only a claim): it reads in chunks and refuses the member as soon as
//     more than `max_member_bytes` come out;
//   - checks every read and the close of the member, since a bad CRC or a
//     member shorter than declared shows only there.
// Writing builds the whole archive in memory (each member deflated at the
// default level, stamped with the given time), so that the file is then
// stored in one safe write: complete or absent.

#include <cstddef>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/memory_budget.h"

namespace vantrel::formats {

enum class ArchiveErrorKind {
  kUnreadableFile,    // the file could not be read (missing, no rights, a folder) or is larger than the cap
  kNotAnArchive,      // the bytes are no ZIP archive, or its directory contradicts its entries
  kTooManyEntries,    // more entries than the cap
  kMissingMember,     // no entry of exactly the asked name
  kMemberTooLarge,    // the member decompresses to more than the cap
  kDamagedMember,     // the member cannot be decompressed, its CRC or length is wrong, or it is encrypted
  kCannotWrite,       // building the archive in memory failed (a name libzip refuses, no memory)
};

// A short description of the kind ("not a ZIP archive", ...).
std::string_view ArchiveErrorText(ArchiveErrorKind kind);

// what() names the archive (its path, or "archive" for bytes), the member
// where one is concerned, and the reason.
class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(ArchiveErrorKind kind, const std::string& where, const std::string& detail = {});
  ArchiveErrorKind kind() const { return kind_; }

 private:
  ArchiveErrorKind kind_;
};

struct ArchiveLimits {
  std::size_t max_entries = 1024;
  std::size_t max_member_bytes = std::size_t{64} << 20;
  // Reading a file: larger files are refused unread (kUnreadableFile).
  std::size_t max_file_bytes = std::size_t{256} << 20;
};

// The content of member `name` of the archive held in `archive_bytes`.
// Throws ArchiveError (kNotAnArchive, kTooManyEntries, kMissingMember,
// kMemberTooLarge, kDamagedMember).
//
// With a `budget`, the block that holds the content is charged to it (each
// larger block while the smaller one is still held; it stays charged after
// the call), and a member that would pass the budget is refused as
// kMemberTooLarge: a small archive cannot make its reader hold a member of
// the full cap.
std::string ReadArchiveMember(std::string_view archive_bytes, std::string_view name,
                              const ArchiveLimits& limits = {}, MemoryBudget* budget = nullptr);

// The bytes of the archive file at `path` (a Windows or host path), read
// through the platform layer, for callers that read several members or
// charge a budget sized from the file. Throws ArchiveError(kUnreadableFile)
// when the file cannot be read or holds more than `limits.max_file_bytes`.
std::string ReadArchiveFile(std::string_view path, const ArchiveLimits& limits = {});

// ReadArchiveMember for the archive file at `path`, read with
// ReadArchiveFile. Throws ArchiveError, kUnreadableFile included.
std::string ReadArchiveFileMember(std::string_view path, std::string_view name,
                                  const ArchiveLimits& limits = {});

// The names of the entries, in directory order (for tools and tests).
// Throws ArchiveError (kNotAnArchive, kTooManyEntries).
std::vector<std::string> ListArchiveMembers(std::string_view archive_bytes, const ArchiveLimits& limits = {});

struct ArchiveMember {
  std::string name;   // stored as given; folders of the path separated by "/"
  std::string bytes;  // the content, exact
};

// A new archive holding `members` in order, each deflated at the default
// level with `modified` as its time stamp (stored in local time, as ZIP
// keeps it), without comment or encryption. Throws ArchiveError(kCannotWrite).
std::string WriteArchive(const std::vector<ArchiveMember>& members, std::time_t modified);

// WriteArchive, then the bytes replace (or create) the file at `path` with
// the platform's safe write. Throws ArchiveError(kCannotWrite) or
// platform::FileError; on either the file at `path` is untouched.
void WriteArchiveFile(std::string_view path, const std::vector<ArchiveMember>& members, std::time_t modified);

}  // namespace vantrel::formats
