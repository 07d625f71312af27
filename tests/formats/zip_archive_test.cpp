// ZIP archives: writing, and reading with caps.

#include "formats/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <string>
#include <vector>

#include "support/zip_fixtures.h"
#include "support/temp_dir.h"

namespace vantrel::formats {
namespace {

using testing::HeaderField;
using testing::RawArchive;
using testing::Tampered;

constexpr std::time_t kStamp = 1700000000;  // an even second: ZIP keeps two-second steps

// What libzip itself reports about member `index` of `bytes`.
zip_stat_t Stat(const std::string& bytes, zip_uint64_t index) {
  // The error is initialised before libzip can fill it, and finalised on both paths below.
  zip_error_t error;
  zip_error_init(&error);
  // With freep 0, libzip reads the string's own storage and never frees it, so `bytes` must
  // outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // A successful open takes over the source, and zip_discard then frees it. After a failed open
  // the source is still ours, hence the else branch.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  // EXPECT rather than ASSERT, because this helper returns a value. A failed open still returns
  // the stat that zip_stat_init reset, so the caller's checks fail too.
  EXPECT_NE(archive, nullptr);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (archive != nullptr) {
    zip_stat_index(archive, index, 0, &stat);
    // Closes without writing anything back; the archive was opened read-only.
    zip_discard(archive);
  } else {
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return stat;
}

// Covers a short member, 100000 repeated bytes and an empty member, read back both through this
// module and directly through libzip.
TEST(ArchiveTest, WritesMembersDeflatedWithTheirTimeStampAndReadsThemBack) {
  const std::string big(100000, 'x');
  const std::vector<ArchiveMember> members = {{"Presets.", "(dp0\n."}, {"c1/SMR/stages.5", big}, {"empty", ""}};
  const std::string bytes = WriteArchive(members, kStamp);
  EXPECT_EQ(ListArchiveMembers(bytes), (std::vector<std::string>{"Presets.", "c1/SMR/stages.5", "empty"}));
  // libzip's index i is compared with members[i], which holds only if the writer keeps the given
  // order, as the listing above also requires.
  for (zip_uint64_t index = 0; index < members.size(); ++index) {
    EXPECT_EQ(ReadArchiveMember(bytes, members[index].name), members[index].bytes);
    const zip_stat_t stat = Stat(bytes, index);
    // Every member must be deflated, the empty one and the short one included.
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << members[index].name;
    EXPECT_EQ(stat.mtime, kStamp) << members[index].name;
    EXPECT_EQ(stat.encryption_method, ZIP_EM_NONE);
  }
  // The limit is 10000 bytes for 100000 bytes of input, which the member could meet only when
  // compressed.
  EXPECT_LT(bytes.size(), big.size() / 10);  // really compressed
}

// One refusal: the archive bytes, the member asked for, the limits, and the error kind the read
// must throw.
struct ReadRow {
  const char* name;
  std::string archive;
  std::string member;
  ArchiveLimits limits;
  ArchiveErrorKind expected;
  // Builds an archive too costly to make while the tests are listed.
  std::function<std::string()> make = nullptr;
};

// Makes `count` one-byte members named "m0", "m1" and so on.
std::string ManyEntries(int count) {
  std::vector<ArchiveMember> members;
  for (int i = 0; i < count; ++i) members.push_back({"m" + std::to_string(i), "x"});
  return WriteArchive(members, kStamp);
}

std::vector<ReadRow> ReadRows() {
  const std::string good = RawArchive("Presets.", "payload bytes, long enough to be worth deflating.........");
  // The name rows show that matching is exact. Case, the trailing full stop, a folder prefix and
  // an embedded NUL each count. The NUL name is built with an explicit length of 10 so it is not
  // cut at the NUL. The cap row stores 1001 bytes against a cap of 1000.
  return {
      {"PlainText", "just some text\n", "Presets.", {}, ArchiveErrorKind::kNotAnArchive},
      {"Empty", "", "Presets.", {}, ArchiveErrorKind::kNotAnArchive},
      {"Truncated", good.substr(0, good.size() / 2), "Presets.", {}, ArchiveErrorKind::kNotAnArchive},
      {"OtherMember", RawArchive("Stages.", "x"), "Presets.", {}, ArchiveErrorKind::kMissingMember},
      {"NameInOtherCase", good, "presets.", {}, ArchiveErrorKind::kMissingMember},
      {"NameWithoutItsFullStop", good, "Presets", {}, ArchiveErrorKind::kMissingMember},
      {"NameInAFolder", RawArchive("x/Presets.", "x"), "Presets.", {}, ArchiveErrorKind::kMissingMember},
      {"NameWithNul", good, std::string("Presets.\0x", 10), {}, ArchiveErrorKind::kMissingMember},
      {"BadCrc", Tampered(good, HeaderField::kCrc, 0x12345678), "Presets.", {}, ArchiveErrorKind::kDamagedMember},
      {"DeclaresFarMoreThanItHolds", Tampered(good, HeaderField::kUncompressedSize, 0x7FFFFFFF), "Presets.", {},
       ArchiveErrorKind::kDamagedMember},
      {"OverTheMemberCap", RawArchive("Presets.", std::string(1001, 'a')), "Presets.",
       {.max_member_bytes = 1000}, ArchiveErrorKind::kMemberTooLarge},
      {"TenThousandEntries", "", "m0", {}, ArchiveErrorKind::kTooManyEntries, [] { return ManyEntries(10000); }},
  };
}

// Rows print as their names in test output.
void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.name; }

class ArchiveReadRefusal : public ::testing::TestWithParam<ReadRow> {};

// Each row must throw ArchiveError with its kind. A read that succeeds is a failure that reports
// how many bytes it returned.
TEST_P(ArchiveReadRefusal, GivesItsKind) {
  const ReadRow& row = GetParam();
  try {
    // `make`, when set, replaces `archive`, so the 10000-entry archive is built only when its case
    // runs.
    const std::string content = ReadArchiveMember(row.make ? row.make() : row.archive, row.member, row.limits);
    ADD_FAILURE() << "read " << content.size() << " bytes";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(error.kind(), row.expected) << error.what();
  }
}

// The rows' names become the test names, so a failing case names its row.
INSTANTIATE_TEST_SUITE_P(Rows, ArchiveReadRefusal, ::testing::ValuesIn(ReadRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The cap is inclusive: 1000 bytes pass a cap of 1000, and the OverTheMemberCap row refuses 1001.
TEST(ArchiveTest, AMemberAtTheCapIsRead) {
  const std::string content(1000, 'a');
  EXPECT_EQ(ReadArchiveMember(RawArchive("Presets.", content), "Presets.", {.max_member_bytes = 1000}), content);
}

// A 1 MiB member under a 256 KiB budget must be refused as too large without the peak ever passing
// the limit. The same member then reads whole under an 8 MiB budget.
TEST(ArchiveTest, ABudgetBoundsWhatAMemberMayInflateTo) {
  const std::string content(std::size_t{1} << 20, 'a');
  const std::string archive = RawArchive("Presets.", content);
  MemoryBudget small = MemoryBudget::WithLimit(std::size_t{256} << 10);
  try {
    ReadArchiveMember(archive, "Presets.", {}, &small);
    ADD_FAILURE() << "read past the budget";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(error.kind(), ArchiveErrorKind::kMemberTooLarge) << error.what();
  }
  EXPECT_LE(small.peak(), small.limit());
  MemoryBudget enough = MemoryBudget::WithLimit(std::size_t{8} << 20);
  EXPECT_EQ(ReadArchiveMember(archive, "Presets.", {}, &enough), content);
  EXPECT_GE(enough.used(), content.size());
}

// An honest member takes its own size once: growing by doubling would hold
// the old block and the new one together, and touch every page of each.
TEST(ArchiveTest, AMemberIsReadIntoOneBlockOfItsSize) {
  // The peak may be at most the cost of one block of 3000001 bytes.
  const std::string content(3'000'000, 'b');
  MemoryBudget budget = MemoryBudget::WithLimit(std::size_t{64} << 20);
  EXPECT_EQ(ReadArchiveMember(RawArchive("Presets.", content), "Presets.", {}, &budget), content);
  EXPECT_LE(budget.peak(), HeapCost(content.size() + 1));
}

// A size the member only claims reserves nothing that the archive's own
// bytes could not inflate to: a file of a hundred bytes claiming 60 MB is
// refused without taking the 60 MB first.
TEST(ArchiveTest, AClaimedSizeBeyondWhatTheArchiveCouldHoldReservesNothing) {
  const std::string small = RawArchive("Presets.", "payload bytes, long enough to be worth deflating.........");
  // 60u << 20 is 62914560 bytes claimed by an archive of a few hundred bytes.
  const std::string lying = Tampered(small, HeaderField::kUncompressedSize, 60u << 20);
  MemoryBudget budget = MemoryBudget::WithLimit(std::size_t{128} << 20);
  EXPECT_THROW(ReadArchiveMember(lying, "Presets.", {}, &budget), ArchiveError);
  // Deflate can expand each input byte to at most about 1032 bytes, so this bounds what the
  // archive could truly hold.
  EXPECT_LE(budget.peak(), lying.size() * 1032);
}

// Each length from 0 up to one short of the whole must throw ArchiveError, rather than crash or
// return bytes.
TEST(ArchiveTest, EveryPrefixOfAnArchiveIsRefusedCleanly) {
  const std::string good = RawArchive("Presets.", std::string(300, 'q') + "tail");
  for (std::size_t length = 0; length < good.size(); ++length) {
    EXPECT_THROW(ReadArchiveMember(std::string_view(good).substr(0, length), "Presets."), ArchiveError) << length;
  }
}

// A missing path, a directory, and a file over max_file_bytes all give the same kind,
// kUnreadableFile.
TEST(ArchiveTest, FilesAreReadThroughThePlatformAndRefusedWhenMissingOrTooLarge) {
  testing::TempDir dir;
  dir.Write("p.PRX", RawArchive("Presets.", "abc"));
  EXPECT_EQ(ReadArchiveFileMember((dir / "p.PRX").string(), "Presets."), "abc");
  const auto kind_of = [](const std::string& path, const ArchiveLimits& limits) {
    try {
      ReadArchiveFileMember(path, "Presets.", limits);
    } catch (const ArchiveError& error) {
      return error.kind();
    }
    return ArchiveErrorKind::kCannotWrite;  // nothing thrown: no kind this test expects
  };
  EXPECT_EQ(kind_of((dir / "missing.PRX").string(), {}), ArchiveErrorKind::kUnreadableFile);
  EXPECT_EQ(kind_of(dir.path().string(), {}), ArchiveErrorKind::kUnreadableFile);
  EXPECT_EQ(kind_of((dir / "p.PRX").string(), {.max_file_bytes = 10}), ArchiveErrorKind::kUnreadableFile);
}

// The file cap is inclusive: exactly the file's size reads, one byte less refuses.
TEST(ArchiveTest, ArchiveFilesAreReadWholeUpToTheirCap) {
  testing::TempDir dir;
  const std::string archive = RawArchive("Presets.", "abc");
  dir.Write("p.PRX", archive);
  const std::string path = (dir / "p.PRX").string();
  EXPECT_EQ(ReadArchiveFile(path), archive);
  EXPECT_EQ(ReadArchiveFile(path, {.max_file_bytes = archive.size()}), archive);
  try {
    ReadArchiveFile(path, {.max_file_bytes = archive.size() - 1});
    ADD_FAILURE() << "a file one byte over the cap was read";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(error.kind(), ArchiveErrorKind::kUnreadableFile);
  }
  EXPECT_THROW(ReadArchiveFile((dir / "missing.PRX").string()), ArchiveError);
}

// The write with a bad name must throw, and the file must still hold what the first write left.
TEST(ArchiveTest, WriteArchiveFileReplacesTheFileWhole) {
  testing::TempDir dir;
  dir.Write("out.PRX", "old content");
  const std::string path = (dir / "out.PRX").string();
  WriteArchiveFile(path, {{"Presets.", "new"}}, kStamp);
  EXPECT_EQ(ReadArchiveFileMember(path, "Presets."), "new");
  // The name is given an explicit length of 8, so it keeps its embedded NUL.
  EXPECT_THROW(WriteArchiveFile(path, {{std::string("bad\0name", 8), "x"}}, kStamp), ArchiveError);
  EXPECT_EQ(ReadArchiveFileMember(path, "Presets."), "new");
}

}  // namespace
}  // namespace vantrel::formats
