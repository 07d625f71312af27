#include "formats/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/files.h"

namespace vantrel::formats {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// Z_DEFAULT_COMPRESSION (-1) stands for this level inside zlib.
constexpr zip_uint32_t kZlibDefaultLevel = 6;

std::string Describe(ArchiveErrorKind kind, const std::string& where, const std::string& detail) {
  std::string message = where + ": " + std::string(ArchiveErrorText(kind));
  if (!detail.empty()) message += " (" + detail + ")";
  return message;
}

std::string LibzipText(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text == nullptr ? std::string() : std::string(text);
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

// Opens `bytes` (not copied: they must outlive the handle) for reading.
ArchiveHandle OpenForReading(std::string_view bytes, const ArchiveLimits& limits) {
  const std::string where = "archive";
  // libzip takes an empty buffer for an empty archive; no package is empty.
  if (bytes.empty()) throw ArchiveError(ArchiveErrorKind::kNotAnArchive, where, "empty");
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    const std::string detail = LibzipText(&error);
    zip_error_fini(&error);
    throw ArchiveError(ArchiveErrorKind::kNotAnArchive, where, detail);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    const std::string detail = LibzipText(&error);
    zip_error_fini(&error);
    zip_source_free(source);
    throw ArchiveError(ArchiveErrorKind::kNotAnArchive, where, detail);
  }
  zip_error_fini(&error);
  ArchiveHandle handle(archive);
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  if (entries < 0) throw ArchiveError(ArchiveErrorKind::kNotAnArchive, where);
  if (static_cast<std::uint64_t>(entries) > limits.max_entries) {
    throw ArchiveError(ArchiveErrorKind::kTooManyEntries, where,
                       std::to_string(entries) + " entries, at most " + std::to_string(limits.max_entries));
  }
  return handle;
}

}  // namespace

std::string_view ArchiveErrorText(ArchiveErrorKind kind) {
  switch (kind) {
    case ArchiveErrorKind::kUnreadableFile: return "cannot be read";
    case ArchiveErrorKind::kNotAnArchive: return "not a ZIP archive";
    case ArchiveErrorKind::kTooManyEntries: return "too many entries";
    case ArchiveErrorKind::kMissingMember: return "no such member";
    case ArchiveErrorKind::kMemberTooLarge: return "member too large";
    case ArchiveErrorKind::kDamagedMember: return "member damaged";
    case ArchiveErrorKind::kCannotWrite: return "cannot build the archive";
  }
  return "archive error";
}

ArchiveError::ArchiveError(ArchiveErrorKind kind, const std::string& where, const std::string& detail)
    : std::runtime_error(Describe(kind, where, detail)), kind_(kind) {}

std::string ReadArchiveMember(std::string_view archive_bytes, std::string_view name, const ArchiveLimits& limits,
                              MemoryBudget* budget) {
  ArchiveHandle archive = OpenForReading(archive_bytes, limits);
  const std::string member(name);
  const std::string where = "archive member \"" + member + "\"";
  // zip_name_locate compares C strings: a name with a NUL can match nothing.
  if (member.find('\0') != std::string::npos) throw ArchiveError(ArchiveErrorKind::kMissingMember, where);
  const zip_int64_t index = zip_name_locate(archive.get(), member.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) throw ArchiveError(ArchiveErrorKind::kMissingMember, where);

  zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) {
    throw ArchiveError(ArchiveErrorKind::kDamagedMember, where, LibzipText(zip_get_error(archive.get())));
  }
  std::string content;
  std::size_t charged = 0;  // what `content` holds on the heap, as charged to `budget`
  // Grows `content` to hold `needed` bytes, charging the new block while
  // the old one is still held; false when the budget cannot take it.
  // Grows `content` to hold `needed` bytes, charging the new block while
  // the old one is still held; false when the budget cannot take it. The
  // string at least doubles whatever is asked, so doubling is charged.
  const auto grow = [&](std::size_t needed) {
    const std::size_t wanted = std::max(needed, 2 * content.capacity());
    if (budget == nullptr) {
      content.reserve(wanted);
      return true;
    }
    const std::size_t cost = HeapCost(wanted + 1);
    if (!budget->Fits(cost)) return false;
    budget->Take(cost);
    content.reserve(wanted);
    budget->Give(charged);
    charged = cost;
    return true;
  };
  // The declared size is only a first reservation, never trusted: it must
  // fit the cap and the budget like any growth, and what deflate could make
  // of the whole archive, so a small file cannot claim a large buffer; the
  // reading below still stops at the cap. It spares an honest member (which
  // must hold exactly that size, below) the copies and fresh pages of
  // doubling.
  constexpr zip_uint64_t kDeflateMostExpansion = 1032;
  zip_stat_t declared;
  zip_stat_init(&declared);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &declared) == 0 &&
      (declared.valid & ZIP_STAT_SIZE) != 0 && declared.size > 0 && declared.size <= limits.max_member_bytes &&
      declared.size / kDeflateMostExpansion <= archive_bytes.size()) {
    grow(static_cast<std::size_t>(declared.size));
  }
  std::optional<std::string> failure;
  ArchiveErrorKind failure_kind = ArchiveErrorKind::kDamagedMember;
  char chunk[kChunkBytes];
  for (;;) {
    const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
    if (got < 0) {
      failure = LibzipText(zip_file_get_error(file));
      break;
    }
    if (got == 0) break;
    const std::size_t needed = content.size() + static_cast<std::size_t>(got);
    if (needed > limits.max_member_bytes) {
      failure_kind = ArchiveErrorKind::kMemberTooLarge;
      failure = "more than " + std::to_string(limits.max_member_bytes) + " bytes";
      break;
    }
    if (needed > content.capacity() && !grow(needed)) {
      failure_kind = ArchiveErrorKind::kMemberTooLarge;
      failure = "more than the read may hold for an archive of " + std::to_string(archive_bytes.size()) + " bytes";
      break;
    }
    content.append(chunk, static_cast<std::size_t>(got));
  }
  const int closed = zip_fclose(file);
  if (failure) {
    throw ArchiveError(failure_kind, where, *failure);
  }
  if (closed != 0) {
    zip_error_t error;
    zip_error_init_with_code(&error, closed);
    const std::string detail = LibzipText(&error);
    zip_error_fini(&error);
    throw ArchiveError(ArchiveErrorKind::kDamagedMember, where, detail);
  }
  // The declared size is compared, and served above only as a capped first
  // reservation: libzip hands out what the deflated data holds even when
  // the entry claims more.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size != content.size()) {
    throw ArchiveError(ArchiveErrorKind::kDamagedMember, where,
                       "holds " + std::to_string(content.size()) + " bytes, not the size it declares");
  }
  return content;
}

std::string ReadArchiveFile(std::string_view path, const ArchiveLimits& limits) {
  std::string bytes;
  try {
    bytes = platform::ReadBytesPrefix(path, limits.max_file_bytes + 1);
  } catch (const platform::FileError& error) {
    throw ArchiveError(ArchiveErrorKind::kUnreadableFile, std::string(path), error.what());
  }
  if (bytes.size() > limits.max_file_bytes) {
    throw ArchiveError(ArchiveErrorKind::kUnreadableFile, std::string(path),
                       "larger than " + std::to_string(limits.max_file_bytes) + " bytes");
  }
  return bytes;
}

std::string ReadArchiveFileMember(std::string_view path, std::string_view name, const ArchiveLimits& limits) {
  const std::string bytes = ReadArchiveFile(path, limits);
  try {
    return ReadArchiveMember(bytes, name, limits);
  } catch (const ArchiveError& error) {
    throw ArchiveError(error.kind(), std::string(path), error.what());
  }
}

std::vector<std::string> ListArchiveMembers(std::string_view archive_bytes, const ArchiveLimits& limits) {
  ArchiveHandle archive = OpenForReading(archive_bytes, limits);
  std::vector<std::string> names;
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t index = 0; index < entries; ++index) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    if (name == nullptr) throw ArchiveError(ArchiveErrorKind::kNotAnArchive, "archive", "an entry has no name");
    names.emplace_back(name);
  }
  return names;
}

std::string WriteArchive(const std::vector<ArchiveMember>& members, std::time_t modified) {
  const std::string where = "new archive";
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (target == nullptr) {
    zip_error_fini(&error);
    throw ArchiveError(ArchiveErrorKind::kCannotWrite, where, "no memory");
  }
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    const std::string detail = LibzipText(&error);
    zip_error_fini(&error);
    zip_source_free(target);
    throw ArchiveError(ArchiveErrorKind::kCannotWrite, where, detail);
  }
  zip_error_fini(&error);
  // The target must survive zip_close, which writes into it and then lets go.
  zip_source_keep(target);
  const auto fail = [&](const std::string& detail) {
    zip_discard(archive);
    zip_source_free(target);
    throw ArchiveError(ArchiveErrorKind::kCannotWrite, where, detail);
  };
  for (const ArchiveMember& member : members) {
    if (member.name.find('\0') != std::string::npos) fail("a member name holds a NUL byte");
    // The member's bytes are only referenced; `members` outlives zip_close.
    zip_source_t* content = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    if (content == nullptr) fail(zip_strerror(archive));
    const zip_int64_t index = zip_file_add(archive, member.name.c_str(), content, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      zip_source_free(content);
      fail(zip_strerror(archive));
    }
    // libzip takes the level 0 for its own default, which is 9 for deflate:
    // the level is given as zlib's default (6) explicitly.
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kZlibDefaultLevel) != 0 ||
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), modified, 0) != 0) {
      fail(zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0) fail(zip_strerror(archive));

  std::string bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_open(target) != 0) {
    zip_source_free(target);
    throw ArchiveError(ArchiveErrorKind::kCannotWrite, where, "cannot read the archive back");
  }
  bool complete = zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
  if (complete) {
    bytes.resize(stat.size);
    const zip_int64_t got = zip_source_read(target, bytes.data(), stat.size);
    complete = got >= 0 && static_cast<zip_uint64_t>(got) == stat.size;
  }
  zip_source_close(target);
  zip_source_free(target);
  if (!complete) throw ArchiveError(ArchiveErrorKind::kCannotWrite, where, "cannot read the archive back");
  return bytes;
}

void WriteArchiveFile(std::string_view path, const std::vector<ArchiveMember>& members, std::time_t modified) {
  platform::WriteBytesSafely(path, WriteArchive(members, modified));
}

}  // namespace vantrel::formats
