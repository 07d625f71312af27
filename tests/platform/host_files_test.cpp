// What both halves of the platform promise, run on Linux and on Windows
// alike: names found as Windows finds them, host text mode, safe writes, the
// hidden and system attributes, and the single-instance guard held by
// another process. Paths here are host paths of a temporary folder (with a
// drive letter on Windows), so no drive mapping is involved.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "file_error_kind.h"
#include "platform/host_folder.h"
#include "platform/instance_guard.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

// The parent and the child process must both use this same name for the guard to collide.
constexpr const char* kGuardName = "ArvelIsRunning";
// This variable carries the marker folder from the parent to the child process.
constexpr const char* kChildFolderVariable = "VANTREL_GUARD_CHILD_FOLDER";

// The names are sorted so that comparisons do not depend on iteration order. They are the
// spellings actually on disk, which is what the rename and safe-write tests check.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HostFilesTest : public ::testing::Test {
 protected:
  // A host path below the temporary folder, joined with "\" as the system
  // joins paths.
  std::string At(std::string_view relative) const {
    std::string path = dir_.path().string();
    for (const char c : relative) path += c == '/' ? '\\' : c;
    return path;
  }
  // Relative names in the rows already use "\" between parts, so only the first separator is added
  // here.
  std::string Join(std::string_view relative) const { return dir_.path().string() + "\\" + std::string(relative); }

  TempDir dir_;
};

// --- Names -----------------------------------------------------------------

TEST_F(HostFilesTest, NamesAreFoundWithoutRegardToCaseOrTrailingDot) {
  // The entries are created in mixed case. Each lookup below spells them differently, and one adds
  // a trailing dot.
  dir_.Write("Arvel/CLIENTS/Bob/Client", "[client]\r\n");
  EXPECT_EQ(ReadBytes(Join(R"(ARVEL\clients\bob\CLIENT.)")), "[client]\r\n");
  EXPECT_TRUE(IsFolder(Join(R"(arvel\Clients)")));
  EXPECT_TRUE(IsRegularFile(Join(R"(arvel\clients\BOB\client)")));
  EXPECT_FALSE(Exists(Join(R"(arvel\clients\bob\missing)")));
  // The pattern matches regardless of case, but the listing gives the spelling on disk.
  EXPECT_EQ(ListFolder(Join(R"(arvel\clients\bob)"), "CLIENT*"), std::vector<std::string>{"Client"});
}

TEST_F(HostFilesTest, RenameChangingOnlyLetterCaseTakesTheNewSpelling) {
  dir_.Write("plan.8", "x");
  // Both names find the same file. The rename must still take the new spelling and must not treat
  // the target as taken or do nothing.
  RenamePath(Join("plan.8"), Join("PLAN.8"));
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"PLAN.8"});
}

// --- Text mode ---------------------------------------------------------------

struct TextRow {
  const char* name;
  std::string on_disk;
  std::string read;
};

// Failure messages print the row's name rather than its raw bytes.
void PrintTo(const TextRow& row, std::ostream* out) { *out << row.name; }

class HostTextModeTest : public HostFilesTest, public ::testing::WithParamInterface<TextRow> {};

TEST_P(HostTextModeTest, ReadTextGivesTheHostsView) {
  dir_.Write("stages.8", GetParam().on_disk);
  EXPECT_EQ(ReadText(Join("stages.8")), GetParam().read);
}

// Only CR LF pairs become LF. Byte 0x1A ends the text. The literal is split after "\x1a" because
// the hex escape would otherwise absorb the following "af". The test names come from the row
// names.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostTextModeTest,
    ::testing::Values(TextRow{"CrLfBecomesLf", "a\r\nb\r\n", "a\nb\n"}, TextRow{"LoneCrStays", "a\rb\n", "a\rb\n"},
                      TextRow{"CutAtEndOfFileByte", "a\r\n\x1a" "after\r\n", "a\n"},
                      TextRow{"BytesAboveAsciiPassThrough", "\xe9\x81\r\n", "\xe9\x81\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFilesTest, WriteTextPutsCrLfOnDiskAndReadsBack) {
  // Each "\n" is written as "\r\n" while the lone "\r" stays as it is. Reading back under another
  // spelling undoes the conversion exactly.
  WriteTextSafely(Join("stages.8"), "1\n2\r3\n");
  EXPECT_EQ(dir_.Read("stages.8"), "1\r\n2\r3\r\n");
  EXPECT_EQ(ReadText(Join("STAGES.8")), "1\n2\r3\n");
}

// --- Safe writes -------------------------------------------------------------

TEST_F(HostFilesTest, SafeWriteReplacesTheFileUnderItsOwnSpellingAndLeavesNothingElse) {
  // The old contents are longer than the new ones, so a write that did not replace the whole file
  // would leave a tail.
  dir_.Write("Data/Plan.8", "old contents, longer than the new ones");
  // The target is spelled differently from the existing file, yet the file keeps its "Plan.8"
  // spelling and no temporary file remains.
  WriteBytesSafely(Join(R"(data\PLAN.8)"), "new");
  EXPECT_EQ(Entries(dir_ / "Data"), std::vector<std::string>{"Plan.8"});
  EXPECT_EQ(dir_.Read("Data/Plan.8"), "new");
}

TEST_F(HostFilesTest, SafeWriteCreatesANewFileUnderTheStrippedName) {
  fs::create_directories(dir_ / "Data");
  // The trailing dot and space are dropped from the new file's name.
  WriteBytesSafely(Join(R"(data\CLIENT. )"), "[client]");
  EXPECT_EQ(Entries(dir_ / "Data"), std::vector<std::string>{"CLIENT"});
}

TEST_F(HostFilesTest, SafeWriteRefusesAMissingFolderOrAFolderTargetAndChangesNothing) {
  fs::create_directories(dir_ / "Data/Sub");
  // A missing parent folder gives kNotFound. A target that is a folder gives kNotAFile.
  EXPECT_EQ(KindThrownBy([&] { WriteBytesSafely(Join(R"(missing\plan.8)"), "x"); }), FileErrorKind::kNotFound);
  EXPECT_EQ(KindThrownBy([&] { WriteBytesSafely(Join(R"(data\sub)"), "x"); }), FileErrorKind::kNotAFile);
  // Neither refused write leaves a temporary file or a new entry behind.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"Data"});
  EXPECT_EQ(Entries(dir_ / "Data"), std::vector<std::string>{"Sub"});
  EXPECT_TRUE(Entries(dir_ / "Data/Sub").empty());
}

// --- Renaming and creating without replacing --------------------------------

// Every entry below `folder`: "name=bytes" for a file, "name/" for a folder,
// sorted, so that a comparison shows anything that changed.
std::vector<std::string> Snapshot(const fs::path& folder) {
  // Paths are relative with "/" separators, and file contents are inlined. Two snapshots are
  // therefore equal only if both names and bytes match.
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    if (entry.is_directory()) {
      entries.push_back(name + "/");
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      entries.push_back(name + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  // Sorting puts "d/" before "d/x=X", since a prefix sorts first. MakeEntries depends on that
  // order to create a folder before its files.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Makes the entries Snapshot gives, in their order (a folder before its files).
void MakeEntries(const TempDir& dir, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    // A trailing "/" marks a folder. Otherwise the text splits at the first "=", so "b=" makes an
    // empty file.
    if (entry.back() == '/') {
      fs::create_directories(dir / entry);
    } else {
      const size_t equals = entry.find('=');
      dir.Write(entry.substr(0, equals), entry.substr(equals + 1));
    }
  }
}

struct NoReplaceRow {
  const char* name;
  std::vector<std::string> before;  // as Snapshot gives them
  const char* from;                 // relative, "\" between names
  const char* to;
  std::optional<FileErrorKind> error;
  // Error rows leave this empty because the test then compares against `before`.
  std::vector<std::string> after;  // empty: as before
};

void PrintTo(const NoReplaceRow& row, std::ostream* out) { *out << row.name; }

class RenameNoReplaceTest : public HostFilesTest, public ::testing::WithParamInterface<NoReplaceRow> {};

TEST_P(RenameNoReplaceTest, RenamesOnlyToAFreeName) {
  const NoReplaceRow& row = GetParam();
  MakeEntries(dir_, row.before);
  // Rows without an error must succeed and give exactly `after`.
  if (!row.error) {
    RenameNoReplace(Join(row.from), Join(row.to));
    EXPECT_EQ(Snapshot(dir_.path()), row.after);
    return;
  }
  try {
    RenameNoReplace(Join(row.from), Join(row.to));
    ADD_FAILURE() << "renamed";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), *row.error) << error.what();
    // A taken name is the one the caller must change, so it is the one named.
    if (*row.error == FileErrorKind::kAlreadyExists) {
      EXPECT_EQ(error.path(), Join(row.to));
    }
  }
  // This is reached even if the rename wrongly succeeded, so a refused rename is also checked to
  // have changed nothing.
  EXPECT_EQ(Snapshot(dir_.path()), row.before);
}

// A taken target is refused whatever its case, trailing dot, size or kind, even an empty folder.
// When the source is missing, kNotFound wins over a taken target.
INSTANTIATE_TEST_SUITE_P(
    Rows, RenameNoReplaceTest,
    ::testing::Values(
        NoReplaceRow{"FileToAFreeName", {"a=A"}, "a", "b", std::nullopt, {"b=A"}},
        NoReplaceRow{"FolderToAFreeName", {"d/", "d/x=X"}, "d", "e", std::nullopt, {"e/", "e/x=X"}},
        NoReplaceRow{"OnlyTheLetterCaseChanges", {"plan.8=P"}, "plan.8", "PLAN.8", std::nullopt, {"PLAN.8=P"}},
        NoReplaceRow{"FileOntoAFile", {"a=A", "b=B"}, "a", "b", FileErrorKind::kAlreadyExists, {}},
        NoReplaceRow{"FileOntoAFileSpelledInAnotherCase", {"a=A", "b=B"}, "a", "B", FileErrorKind::kAlreadyExists, {}},
        NoReplaceRow{"FileOntoAFileNamedWithATrailingDot", {"a=A", "b=B"}, "a", "b.", FileErrorKind::kAlreadyExists,
                     {}},
        NoReplaceRow{"FileOntoAnEmptyFile", {"a=A", "b="}, "a", "b", FileErrorKind::kAlreadyExists, {}},
        NoReplaceRow{"FileOntoAFolder", {"a=A", "b/"}, "a", "b", FileErrorKind::kAlreadyExists, {}},
        NoReplaceRow{"FolderOntoAFile", {"b=B", "d/", "d/x=X"}, "d", "b", FileErrorKind::kAlreadyExists, {}},
        NoReplaceRow{"FolderOntoAnEmptyFolder", {"d/", "d/x=X", "e/"}, "d", "e", FileErrorKind::kAlreadyExists, {}},
        NoReplaceRow{"MissingSource", {"b=B"}, "a", "c", FileErrorKind::kNotFound, {}},
        NoReplaceRow{"MissingSourceOntoATakenName", {"b=B"}, "a", "b", FileErrorKind::kNotFound, {}},
        NoReplaceRow{"IntoAMissingFolder", {"a=A"}, "a", "none\\a", FileErrorKind::kNotFound, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFilesTest, NewFileSafeWriteCreatesTheFileUnderTheStrippedName) {
  fs::create_directories(dir_ / "Backups");
  // The trailing space is dropped from the name the file is created under.
  WriteNewFileSafely(Join(R"(backups\20261217-044500-plan-SMR.zip )"), "archive");
  // The parentheses keep the comma inside the braced list from splitting the macro's arguments.
  EXPECT_EQ(Snapshot(dir_.path()), (std::vector<std::string>{"Backups/", "Backups/20261217-044500-plan-SMR.zip=archive"}));
}

class NewFileTakenNameTest : public HostFilesTest, public ::testing::WithParamInterface<NoReplaceRow> {};

// `from` is unused: the write's bytes go to `to`.
TEST_P(NewFileTakenNameTest, IsRefusedAndNothingChanges) {
  const NoReplaceRow& row = GetParam();
  MakeEntries(dir_, row.before);
  try {
    // The write goes to `to`, which each row has already made taken.
    WriteNewFileSafely(Join(row.to), "new");
    ADD_FAILURE() << "written";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::kAlreadyExists) << error.what();
    // The error names the path as the caller spelled it, not as it is spelled on disk.
    EXPECT_EQ(error.path(), Join(row.to));
  }
  // Neither the existing entry nor a temporary file may change the tree.
  EXPECT_EQ(Snapshot(dir_.path()), row.before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NewFileTakenNameTest,
    ::testing::Values(NoReplaceRow{"AFile", {"b=B"}, "", "b", FileErrorKind::kAlreadyExists, {}},
                      NoReplaceRow{"AnEmptyFile", {"b="}, "", "b", FileErrorKind::kAlreadyExists, {}},
                      NoReplaceRow{"AFileInAnotherCase", {"b=B"}, "", "B", FileErrorKind::kAlreadyExists, {}},
                      NoReplaceRow{"AFileNamedWithATrailingDot", {"b=B"}, "", "b.", FileErrorKind::kAlreadyExists, {}},
                      NoReplaceRow{"AFolder", {"b/", "b/x=X"}, "", "b", FileErrorKind::kAlreadyExists, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Another writer (here the test, by the pause hook) takes the name after the
// check and before the temporary file is put in place.
fs::path name_taken_meanwhile;

// The hook reads the target from the global set by the test before the hook is installed. It
// writes that file as the competing writer.
void TakeTheNameMeanwhile() {
  std::ofstream out(name_taken_meanwhile, std::ios::binary);
  out << "the other writer's";
}

TEST_F(HostFilesTest, NewFileSafeWriteLeavesANameTakenWhileItWrote) {
  name_taken_meanwhile = dir_ / "claimed.zip";
  // WriteNewFileSafely calls the hook after its check for a free name and before it puts its
  // temporary file in place.
  detail::SetWritePauseHook(TakeTheNameMeanwhile);
  const FileErrorKind kind = KindThrownBy([&] { WriteNewFileSafely(Join("claimed.zip"), "this writer's"); });
  // The hook is cleared before the expectations. KindThrownBy returns the kind instead of
  // rethrowing, so this line is always reached.
  detail::SetWritePauseHook(nullptr);
  EXPECT_EQ(kind, FileErrorKind::kAlreadyExists);
  // The other writer's file is whole, and no temporary file is left.
  EXPECT_EQ(Snapshot(dir_.path()), std::vector<std::string>{"claimed.zip=the other writer's"});
}

// --- Hidden and system attributes --------------------------------------------

struct AttributeRow {
  const char* name;
  bool hidden;
  bool system;
};

void PrintTo(const AttributeRow& row, std::ostream* out) { *out << row.name; }

class AttributeTest : public HostFilesTest, public ::testing::WithParamInterface<AttributeRow> {};

TEST_P(AttributeTest, SetIsWhatGetAndTheFolderListingGive) {
  const AttributeRow& row = GetParam();
  // The attributes are set on a folder, reached below under a different spelling.
  fs::create_directories(dir_ / "Clients/Sham");
  const std::string path = Join(R"(clients\SHAM)");
  // Start from the opposite, so that a set that changes nothing is caught.
  try {
    // On Windows a failure here fails the test. Elsewhere it skips the test, because the file
    // system may lack extended attributes.
    SetFileAttributes(path, {!row.hidden, !row.system});
  } catch (const FileError& error) {
#ifdef _WIN32
    FAIL() << error.what();
#else
    GTEST_SKIP() << "this file system keeps no extended attributes: " << error.what();
#endif
  }
  SetFileAttributes(path, {row.hidden, row.system});
  const FileAttributes got = GetFileAttributes(path);
  EXPECT_EQ(got.hidden, row.hidden);
  EXPECT_EQ(got.system, row.system);
  // The folder listing must report the same attributes as the direct query.
  const FileAttributes listed = HostFolder::Open(Join("Clients")).Attributes("Sham");
  EXPECT_EQ(listed.hidden, row.hidden);
  EXPECT_EQ(listed.system, row.system);
}

INSTANTIATE_TEST_SUITE_P(Rows, AttributeTest,
                         ::testing::Values(AttributeRow{"Neither", false, false}, AttributeRow{"Hidden", true, false},
                                           AttributeRow{"System", false, true}, AttributeRow{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFilesTest, MissingEntryHasNoAttributesAndCannotBeGivenAny) {
  const std::string path = Join("missing");
  // A missing entry reports neither attribute instead of throwing. Setting attributes on it throws
  // and does not create it.
  EXPECT_FALSE(GetFileAttributes(path).hidden);
  EXPECT_FALSE(GetFileAttributes(path).system);
  EXPECT_THROW(SetFileAttributes(path, {true, true}), FileError);
  EXPECT_FALSE(Exists(path));
}

// --- The single-instance guard, held by another process --------------------

// Polls for a file the other process writes; the bound keeps a broken child
// from hanging the test.
bool WaitForFile(const fs::path& path) {
  // 3000 polls of 20 ms bound the wait at about 60 seconds.
  for (int i = 0; i < 3000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void WriteMarker(const fs::path& path, const std::string& text) {
  // The text is written under another name and then renamed. WaitForFile checks only existence, so
  // the reader never sees a half-written file.
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << text;
  }
  fs::rename(partial, path);
}

GuardResult ReadResult(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char digit = 0;
  in.get(digit);
  // This reverses the child's encoding of '0' plus the enum's integer value, which works for
  // single-digit values.
  return static_cast<GuardResult>(digit - '0');
}

// Another copy of this program that takes the guard, reports its result in
// the file "result" and holds the guard until the file "release" appears.
class GuardHolder {
 public:
  // The child is this same test program, filtered to the one disabled test. The DISABLED_ prefix
  // keeps that test out of normal runs, and the extra flag lets it run here. The marker folder
  // reaches it through the environment.
  explicit GuardHolder(const fs::path& folder)
      : folder_(folder),
        child_({testing::CurrentProgramPath(), "--gtest_also_run_disabled_tests",
                "--gtest_filter=DISABLED_GuardHolderChild.HoldsTheGuardUntilReleased"},
               {{kChildFolderVariable, folder.string()}}) {}

  GuardResult result() {
    // If the wait fails, the failure is recorded and the file is still read.
    EXPECT_TRUE(WaitForFile(folder_ / "result")) << "the other process never reported";
    return ReadResult(folder_ / "result");
  }

  // Lets the other process end and gives its exit code.
  int Release() {
    WriteMarker(folder_ / "release", "go");
    // The exit code is 0 only if the child's own assertions passed.
    return child_.Wait();
  }

 private:
  fs::path folder_;
  testing::ChildProcess child_;
};

TEST(DISABLED_GuardHolderChild, HoldsTheGuardUntilReleased) {
  // The child test is meant to run only when launched by GuardHolder, which sets this variable.
  const char* folder = std::getenv(kChildFolderVariable);
  ASSERT_NE(folder, nullptr);
  // The guard stays held until this test returns, after the release marker appears.
  const InstanceGuard guard(kGuardName);
  WriteMarker(fs::path(folder) / "result", std::string(1, static_cast<char>('0' + static_cast<int>(guard.result()))));
  ASSERT_TRUE(WaitForFile(fs::path(folder) / "release"));
}

class GuardAcrossProcessesTest : public ::testing::Test {
 protected:
  // The POSIX half keeps its lock file here; the Windows mutex ignores it.
  void SetUp() override { env_.Set("XDG_RUNTIME_DIR", locks_.path().string()); }

  TempDir locks_;
  TempDir markers_;
  ScopedEnv env_;
};

TEST_F(GuardAcrossProcessesTest, HeldByAnotherProcessIsAlreadyExistsUntilThatProcessEnds) {
  GuardHolder host(markers_.path());
  // The child must hold the guard before the tries below mean anything.
  ASSERT_EQ(host.result(), GuardResult::kCreated);
  // Each temporary guard is destroyed at the end of its statement.
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kAlreadyExists);
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kAlreadyExists) << "a refused try must not take it";
  EXPECT_EQ(host.Release(), 0);
  // Once the child has ended, the guard can be created here again.
  EXPECT_EQ(InstanceGuard(kGuardName).result(), GuardResult::kCreated);
}

TEST_F(GuardAcrossProcessesTest, HeldHereRefusesAnotherProcessUntilReleased) {
  InstanceGuard mine(kGuardName);
  ASSERT_EQ(mine.result(), GuardResult::kCreated);
  {
    // A separate marker folder keeps this child's "result" and "release" files from being seen by
    // the later holder, which would otherwise report at once or exit at once.
    TempDir markers;
    GuardHolder other(markers.path());
    EXPECT_EQ(other.result(), GuardResult::kAlreadyExists);
    EXPECT_EQ(other.Release(), 0);
  }
  // The guard is released explicitly so that the next child can take it while `mine` still exists.
  mine.Release();
  GuardHolder after(markers_.path());
  EXPECT_EQ(after.result(), GuardResult::kCreated);
  EXPECT_EQ(after.Release(), 0);
}

}  // namespace
}  // namespace vantrel::platform
