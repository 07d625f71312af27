// The disk side of the file services, in a temporary folder that drive C:
// maps to.

#include "platform/files.h"
#include "file_error_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/drives.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::ScopedEnv;
using vantrel::testing::TempDir;

// Sorted names of a folder's direct entries, used to prove that no temporary file or extra name
// was left behind.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a forked child and gives its exit code (128 + signal when killed).
int ExitCodeOfChild(const std::function<int()>& body) {
  // Flushes every stdio stream before forking, so buffered output is not written twice, once by
  // each process.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 100;
    try {
      code = body();
    } catch (...) {
      // Any exception escaping the body becomes exit code 101.
      code = 101;
    }
    // _exit ends the child without atexit handlers or stdio flushing, so GoogleTest's teardown
    // does not run in the child too.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit gives its code; a child killed by a signal gives 128 plus the signal number, as
  // shells report it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.Set("VANTREL_DRIVE_C", dir_.path().string()); }

  std::string Host(std::string_view relative) const { return (dir_.path() / relative).string(); }
  void MakeFolder(std::string_view relative) const { fs::create_directories(dir_.path() / relative); }

  TempDir dir_;
  ScopedEnv env_;
};

// --- Resolving Windows paths to host paths ---------------------------------

TEST_F(FilesTest, ResolveMatchesLetterCaseAndTrailingDot) {
  // The folders on disk mix letter case; the Windows paths below spell them differently.
  dir_.Write("Arvel/CLIENTS/Bob/Client", "[client]\n");
  // Each component is matched to the disk without regard to case, and the trailing dot of
  // "CLIENT." is dropped before matching.
  EXPECT_EQ(ResolveHostPath(R"(C:\ARVEL\clients\bob\CLIENT.)"), Host("Arvel/CLIENTS/Bob/Client"));
  // A lower-case drive letter and forward slashes resolve the same way.
  EXPECT_EQ(ResolveHostPath(R"(c:/arvel/Clients/BOB/client)"), Host("Arvel/CLIENTS/Bob/Client"));
}

TEST_F(FilesTest, ResolvePrefersExactSpellingElseFirstInByteOrder) {
  MakeFolder("Data");
  MakeFolder("data");
  MakeFolder("DATA");
  // An exact spelling wins over the other two.
  EXPECT_EQ(ResolveHostPath(R"(C:\data)"), Host("data"));
  EXPECT_EQ(ResolveHostPath(R"(C:\Data)"), Host("Data"));
  // With no exact match the first name in byte order wins: upper-case letters sort before
  // lower-case ones, so "DATA" < "Data" < "data".
  EXPECT_EQ(ResolveHostPath(R"(C:\dAtA)"), Host("DATA"));  // "DATA" < "Data" < "data"
}

TEST_F(FilesTest, ResolveAppendsMissingComponentsStripped) {
  MakeFolder("Arvel");
  // Missing components keep their given spelling with trailing dots and spaces stripped: "New. "
  // becomes "New" and "file. " becomes "file".
  EXPECT_EQ(ResolveHostPath(R"(C:\arvel\New. \file. )"), Host("Arvel/New/file"));
}

TEST_F(FilesTest, ResolveBareDriveIsRootAndDoubledSeparatorsCollapse) {
  MakeFolder("Arvel/x");
  // A bare drive and "C:\" both resolve to the drive's folder with no trailing separator.
  EXPECT_EQ(ResolveHostPath("C:"), dir_.path().string());
  EXPECT_EQ(ResolveHostPath(R"(C:\)"), dir_.path().string());
  // Doubled and tripled backslashes count as one, and "X" finds the folder "x".
  EXPECT_EQ(ResolveHostPath(R"(C:\\Arvel\\\X)"), Host("Arvel/x"));
}

TEST_F(FilesTest, ResolveNeverClimbsAboveTheDriveRoot) {
  MakeFolder("etc");
  // ".." at the drive's folder stays there, so C:\..\..\ETC\passwd lands at dir_/etc/passwd.
  EXPECT_EQ(ResolveHostPath(R"(C:\..\..\ETC\passwd)"), Host("etc/passwd"));
  // "etc\.." returns to the drive's folder and the second ".." goes no higher, leaving dir_/x.
  EXPECT_EQ(ResolveHostPath(R"(C:\etc\..\..\x)"), Host("x"));
}

TEST_F(FilesTest, HostPathWithoutDriveTakesBackslashesAndMatchesCase) {
  MakeFolder("Arvel/CLIENTS");
  // A host path with no drive letter may use backslashes, and its components below the existing
  // folder are still matched by case.
  const std::string path = dir_.path().string() + R"(\arvel\clients)";
  EXPECT_EQ(ResolveHostPath(path), Host("Arvel/CLIENTS"));
  EXPECT_TRUE(IsFolder(path));
}

TEST_F(FilesTest, PathWithNulByteIsRefused) {
  // The explicit length 6 keeps the NUL inside the string; such a path is refused as not found,
  // and Exists answers false instead of throwing.
  const std::string path("C:\\a\0b", 6);
  EXPECT_EQ(KindThrownBy([&] { ResolveHostPath(path); }), FileErrorKind::kNotFound);
  EXPECT_FALSE(Exists(path));
}

// --- Drive mapping ---------------------------------------------------------

class DriveMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only what each test sets may decide the mapping, so all drive variables and WINEPREFIX are
    // cleared first.
    for (const char* name : {"VANTREL_DRIVE_C", "VANTREL_DRIVE_D", "VANTREL_DRIVE_Q", "WINEPREFIX"}) {
      env_.Unset(name);
    }
    // HOME points into the temporary folder, so the ~/.wine lookup cannot reach the real user's
    // prefix.
    env_.Set("HOME", (dir_.path() / "home").string());
  }

  std::string Host(std::string_view relative) const { return (dir_.path() / relative).string(); }

  TempDir dir_;
  ScopedEnv env_;
};

TEST_F(DriveMappingTest, WinePrefixLinkIsResolvedRelativeToDosdevices) {
  fs::create_directories(dir_.path() / "home/.wine/dosdevices");
  fs::create_directories(dir_.path() / "home/.wine/drive_c/Arvel");
  // The stored target "../drive_c" is relative, and it must be taken from the dosdevices folder,
  // not from the current folder.
  fs::create_directory_symlink("../drive_c", dir_.path() / "home/.wine/dosdevices/c:");
  EXPECT_EQ(DriveRoot('C'), Host("home/.wine/drive_c"));
  EXPECT_EQ(ResolveHostPath(R"(C:\arvel\x)"), Host("home/.wine/drive_c/Arvel/x"));
}

TEST_F(DriveMappingTest, WineprefixComesBeforeHome) {
  fs::create_directories(dir_.path() / "home/.wine/dosdevices");
  // The home prefix maps D: to "wrong"; the result proves WINEPREFIX's link is looked up first.
  fs::create_directory_symlink(Host("wrong"), dir_.path() / "home/.wine/dosdevices/d:");
  fs::create_directories(dir_.path() / "prefix/dosdevices");
  fs::create_directories(dir_.path() / "data");
  fs::create_directory_symlink(Host("data"), dir_.path() / "prefix/dosdevices/d:");
  env_.Set("WINEPREFIX", Host("prefix"));
  // A lower-case drive letter finds the same link as an upper-case one.
  EXPECT_EQ(DriveRoot('d'), Host("data"));
}

TEST_F(DriveMappingTest, DriveCFallsBackToDriveCFolderBesideDosdevices) {
  fs::create_directories(dir_.path() / "prefix/drive_c");
  env_.Set("WINEPREFIX", Host("prefix"));
  EXPECT_EQ(DriveRoot('C'), Host("prefix/drive_c"));
  // With no dosdevices link, only C: falls back to drive_c beside it.
  EXPECT_EQ(DriveRoot('D'), std::nullopt) << "only C: has the drive_c fallback";
}

TEST_F(DriveMappingTest, ExplicitSettingWinsOverWinePrefix) {
  fs::create_directories(dir_.path() / "home/.wine/drive_c");
  // The variable wins even though ~/.wine/drive_c exists, and its trailing slash is dropped from
  // the result.
  env_.Set("VANTREL_DRIVE_C", Host("explicit") + "/");
  EXPECT_EQ(DriveRoot('c'), Host("explicit"));
}

TEST_F(DriveMappingTest, UnmappedDriveIsAClearError) {
  const std::string path = R"(Q:\Export\plan.SPX)";
  try {
    ResolveHostPath(path);
    FAIL() << "no error for an unmapped drive";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::kNoDriveMapping);
    EXPECT_EQ(error.path(), path);
    const std::string message = error.what();
    // The message names both ways to map the drive, the variable and the dosdevices link, as well
    // as the refused path.
    EXPECT_NE(message.find("VANTREL_DRIVE_Q"), std::string::npos) << message;
    EXPECT_NE(message.find("dosdevices/q:"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
  // Each entry point reports the unmapped drive its own way: DriveRoot with nullopt, Exists with
  // false, the others with kNoDriveMapping.
  EXPECT_EQ(DriveRoot('Q'), std::nullopt);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(KindThrownBy([&] { ListFolder(R"(Q:\)"); }), FileErrorKind::kNoDriveMapping);
  EXPECT_EQ(KindThrownBy([&] { WriteBytesSafely(path, "x"); }), FileErrorKind::kNoDriveMapping);
}

TEST(DriveRootTest, NonLetterHasNoMapping) {
  EXPECT_EQ(DriveRoot('1'), std::nullopt);
  EXPECT_EQ(DriveRoot(':'), std::nullopt);
}

// --- Tests of existence and kind -------------------------------------------

struct KindRow {
  // exists, folder and regular are the expected answers of Exists, IsFolder and IsRegularFile;
  // IsReadable is expected to match regular.
  const char* name;
  const char* path;
  bool exists;
  bool folder;
  bool regular;
};

// Rows print as their names in test output.
void PrintTo(const KindRow& row, std::ostream* out) { *out << row.name; }

class FileKindTest : public FilesTest, public ::testing::WithParamInterface<KindRow> {};

TEST_P(FileKindTest, Tests) {
  dir_.Write("Arvel/file.txt", "x");
  MakeFolder("Arvel/SMR");
  const KindRow& row = GetParam();
  EXPECT_EQ(Exists(row.path), row.exists);
  EXPECT_EQ(IsFolder(row.path), row.folder);
  EXPECT_EQ(IsRegularFile(row.path), row.regular);
  // Folders and missing paths count as not readable, so readability follows the regular-file
  // answer.
  EXPECT_EQ(IsReadable(row.path), row.regular);
}

// "BelowAFile" shows that a path through a file is simply absent, not an error, and the empty path
// is absent for every test.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileKindTest,
    ::testing::Values(KindRow{"FileAnyCase", R"(C:\arvel\FILE.TXT)", true, false, true},
                      KindRow{"FileWithTrailingDot", R"(C:\Arvel\file.txt.)", true, false, true},
                      KindRow{"Folder", R"(C:\ARVEL\smr)", true, true, false},
                      KindRow{"Missing", R"(C:\Arvel\missing)", false, false, false},
                      KindRow{"BelowAFile", R"(C:\Arvel\file.txt\x)", false, false, false},
                      KindRow{"BareDrive", "C:", true, true, false},
                      KindRow{"Empty", "", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, UnreadableFileIsNotReadable) {
  // Permission bits do not stop the superuser, so the test would fail as root.
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not bind the superuser";
  dir_.Write("locked", "x");
  // No permission bits: the file still exists and is regular, but it cannot be opened.
  fs::permissions(dir_.path() / "locked", fs::perms::none);
  EXPECT_TRUE(IsRegularFile(R"(C:\locked)"));
  EXPECT_FALSE(IsReadable(R"(C:\locked)"));
  EXPECT_EQ(KindThrownBy([] { ReadBytes(R"(C:\locked)"); }), FileErrorKind::kAccessDenied);
}

// --- Listing ---------------------------------------------------------------

TEST_F(FilesTest, ListFolderMatchesWildcardsWithoutRegardToCase) {
  // Five files plus a folder, to show what the wildcard and the case rule keep.
  for (const char* name : {"Stages.8", "stages.8z", "Stages", "StagesX", "other.txt"}) {
    dir_.Write(std::string("Client/SMR/") + name, "x");
  }
  MakeFolder("Client/SMR/sub");
  // "Stages.*" also matches "Stages" with no extension, and "stages.8z" without regard to case,
  // but not "StagesX"; results come back in byte order.
  EXPECT_EQ(ListFolder(R"(C:\client\smr)", "Stages.*"),
            (std::vector<std::string>{"Stages", "Stages.8", "stages.8z"}));
  // A trailing backslash is accepted, and folders are listed along with files.
  EXPECT_EQ(ListFolder(R"(C:\client\smr\)"),
            (std::vector<std::string>{"Stages", "Stages.8", "StagesX", "other.txt", "stages.8z", "sub"}));
  EXPECT_EQ(ListFolder(R"(C:\client\smr)", "*.TXT"), (std::vector<std::string>{"other.txt"}));
}

TEST_F(FilesTest, ListFolderFindsTrailingDotName) {
  dir_.Write("Bob/Client", "x");
  dir_.Write("Bob/Client.bak", "x");
  // "CLIENT." matches only a name with no extension: "Client", not "Client.bak".
  EXPECT_EQ(ListFolder(R"(C:\Bob)", "CLIENT."), (std::vector<std::string>{"Client"}));
}

TEST_F(FilesTest, ListFolderRefusesMissingFolderAndFile) {
  dir_.Write("file", "x");
  EXPECT_EQ(KindThrownBy([] { ListFolder(R"(C:\missing)"); }), FileErrorKind::kNotFound);
  // A file given where a folder is expected is kNotAFile, not kNotFound.
  EXPECT_EQ(KindThrownBy([] { ListFolder(R"(C:\file)"); }), FileErrorKind::kNotAFile);
}

// --- Reading ---------------------------------------------------------------

TEST_F(FilesTest, ReadBytesIsExact) {
  // The explicit length 8 keeps the NUL; CR, LF and 0x1A must come back untouched.
  const std::string bytes("a\r\nb\x1A\0c\r", 8);
  dir_.Write("data.bin", bytes);
  EXPECT_EQ(ReadBytes(R"(C:\DATA.BIN)"), bytes);
  EXPECT_EQ(ReadBytesPrefix(R"(C:\data.bin)", 3), "a\r\n");
  // A prefix longer than the file gives the whole file.
  EXPECT_EQ(ReadBytesPrefix(R"(C:\data.bin)", 100), bytes);
  dir_.Write("empty", "");
  EXPECT_EQ(ReadBytes(R"(C:\empty)"), "");
}

TEST_F(FilesTest, ReadTextAppliesHostTextMode) {
  dir_.Write("stages.8", "one\r\ntwo\rthree\r\n\x1Agarbage\r\n");
  // CR LF becomes LF, a lone CR stays, and 0x1A ends the text, so everything after it is dropped.
  EXPECT_EQ(ReadText(R"(C:\Stages.8)"), "one\ntwo\rthree\n");
}

TEST_F(FilesTest, ReadRefusesFolderMissingFileAndFifo) {
  MakeFolder("folder");
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
  EXPECT_EQ(KindThrownBy([] { ReadBytes(R"(C:\folder)"); }), FileErrorKind::kNotAFile);
  EXPECT_EQ(KindThrownBy([] { ReadBytes(R"(C:\missing)"); }), FileErrorKind::kNotFound);
  // A FIFO is refused as not a file, like a folder.
  EXPECT_EQ(KindThrownBy([] { ReadText(R"(C:\pipe)"); }), FileErrorKind::kNotAFile);
}

// --- Safe writing ----------------------------------------------------------

TEST_F(FilesTest, WriteCreatesFileWithModeOfUmask) {
  // With umask 022 a new file gets 0666 without 022, that is 0644; the old mask is put back right
  // after the write, since umask is process-wide.
  const mode_t old_mask = umask(022);
  const std::string bytes("\0\x01\r\n\x1A", 5);
  WriteBytesSafely(R"(C:\new.bin)", bytes);
  umask(old_mask);
  EXPECT_EQ(dir_.Read("new.bin"), bytes);
  struct stat info;
  ASSERT_EQ(stat(Host("new.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // Only the new file is left; no temporary file remains.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"new.bin"}) << "a temporary file was left";
}

TEST_F(FilesTest, WriteReplacesExistingFileKeepingItsNameAndPermissions) {
  dir_.Write("Arvel/presets.8", "old contents that are longer");
  // 0640 must survive the replacement, so the new file takes the old file's permission bits
  // instead of those of the umask.
  fs::permissions(dir_.path() / "Arvel/presets.8", fs::perms(0640));
  WriteBytesSafely(R"(C:\ARVEL\PRESETS.8)", "new");
  EXPECT_EQ(dir_.Read("Arvel/presets.8"), "new");
  struct stat info;
  ASSERT_EQ(stat(Host("Arvel/presets.8").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // The written spelling PRESETS.8 does not rename the file: the existing name "presets.8" is
  // kept.
  EXPECT_EQ(Entries(dir_.path() / "Arvel"), std::vector<std::string>{"presets.8"});
}

TEST_F(FilesTest, WriteCreatesNewFileUnderStrippedName) {
  MakeFolder("Bob");
  WriteBytesSafely(R"(C:\bob\CLIENT.)", "[client]\r\n");
  // A new file gets the given spelling with its trailing dot dropped.
  EXPECT_EQ(Entries(dir_.path() / "Bob"), std::vector<std::string>{"CLIENT"});
}

TEST_F(FilesTest, WriteTextUsesCrLfAndReadsBack) {
  WriteTextSafely(R"(C:\plan.txt)", "a\nb\n\n");
  // Each LF is written as CR LF, including the empty last line, and ReadText turns them back.
  EXPECT_EQ(dir_.Read("plan.txt"), "a\r\nb\r\n\r\n");
  EXPECT_EQ(ReadText(R"(C:\plan.txt)"), "a\nb\n\n");
}

TEST_F(FilesTest, WriteThroughLinkKeepsTheLink) {
  dir_.Write("real.txt", "old");
  fs::create_symlink("real.txt", dir_.path() / "current.txt");
  WriteBytesSafely(R"(C:\current.txt)", "new");
  EXPECT_EQ(dir_.Read("real.txt"), "new");
  // The bytes land in the link's target, and the link itself stays a link.
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "current.txt"));
}

TEST_F(FilesTest, WriteRefusesMissingFolderAndFolderTarget) {
  MakeFolder("Export");
  EXPECT_EQ(KindThrownBy([] { WriteBytesSafely(R"(C:\missing\plan.SPX)", "x"); }), FileErrorKind::kNotFound);
  EXPECT_EQ(KindThrownBy([] { WriteBytesSafely(R"(C:\export)", "x"); }), FileErrorKind::kNotAFile);
  // The bare drive is the drive's folder, so it is refused as not a file.
  EXPECT_EQ(KindThrownBy([] { WriteBytesSafely("C:", "x"); }), FileErrorKind::kNotAFile);
  EXPECT_TRUE(fs::is_directory(dir_.path() / "Export"));
  // None of the refused writes created anything, not even a temporary file.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"Export"});
  EXPECT_TRUE(Entries(dir_.path() / "Export").empty());
}

// The file-size limit makes write() stop part-way (SIGXFSZ ignored, so the
// call fails with EFBIG instead of killing the process).
TEST_F(FilesTest, WriteFailingPartWayLeavesOldFileAndNoTemporaryFile) {
  const std::string old_bytes = "old plan\r\n";
  dir_.Write("Pool/plan.dat", old_bytes);
  const std::string big(1 << 20, 'x');
  // Runs in a child, so the file-size limit and the signal setting do not reach the test runner.
  const int code = ExitCodeOfChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    // A 64 KiB limit against a 1 MiB write makes the write stop part-way.
    const rlimit limit{64 * 1024, 64 * 1024};
    // Code 10 means the limit could not be set, so the test cannot run as intended.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    try {
      WriteBytesSafely(R"(C:\pool\PLAN.DAT)", big);
    } catch (const FileError& error) {
      return error.kind() == FileErrorKind::kIo ? 0 : 11;
    }
    return 12;  // no failure reported
  });
  EXPECT_EQ(code, 0) << "10: no limit, 11: wrong kind, 12: the failed write was reported as done";
  // The old file keeps its bytes and no temporary file is left beside it.
  EXPECT_EQ(dir_.Read("Pool/plan.dat"), old_bytes);
  EXPECT_EQ(Entries(dir_.path() / "Pool"), std::vector<std::string>{"plan.dat"});
}

// Without touching SIGXFSZ: the write itself must keep the signal from
// killing the process and report the failure with the system's reason.
TEST_F(FilesTest, WriteReachingTheFileSizeLimitFailsAsFileTooLarge) {
  const std::string old_bytes = "old plan\r\n";
  dir_.Write("Pool/plan.dat", old_bytes);
  const std::string big(1 << 20, 'x');
  const int code = ExitCodeOfChild([&] {
    // The default disposition is set explicitly, so only WriteBytesSafely itself can keep SIGXFSZ
    // from killing the child.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    try {
      WriteBytesSafely(R"(C:\pool\PLAN.DAT)", big);
    } catch (const FileError& error) {
      if (error.kind() != FileErrorKind::kIo) return 11;
      // The message must contain the system's text for EFBIG.
      return std::string(error.what()).find(std::strerror(EFBIG)) == std::string::npos ? 13 : 0;
    }
    return 12;
  });
  EXPECT_EQ(code, 0) << "10: no limit, 11: wrong kind, 12: no failure reported, 13: no reason given, "
                     << 128 + SIGXFSZ << ": killed by SIGXFSZ";
  EXPECT_EQ(dir_.Read("Pool/plan.dat"), old_bytes);
  EXPECT_EQ(Entries(dir_.path() / "Pool"), std::vector<std::string>{"plan.dat"});
}

// --- Interrupted writes ----------------------------------------------------

int pause_report_fd = -1;

// Tells the test that the temporary file is written in full, then waits for
// the signal that the test sends.
void ReportAndWait() {
  // One byte on the pipe tells the parent that the temporary file has been written in full.
  const char ready = 'r';
  (void)!write(pause_report_fd, &ready, 1);
  // Never returns, so the child can only end by the signal the parent sends.
  for (;;) pause();
}

struct InterruptCase {
  const char* name;
  int signal_number;
  bool replacing;  // an old file is there and must stay as it was
  friend void PrintTo(const InterruptCase& row, std::ostream* out) { *out << row.name; }
};

class InterruptedWriteTest : public FilesTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedWriteTest, SignalRemovesTheTemporaryFileAndEndsTheProcessAsTheSignalWould) {
  const InterruptCase& row = GetParam();
  const std::string old_bytes = "old presets\r\n";
  MakeFolder("Pool");
  if (row.replacing) dir_.Write("Pool/presets.8", old_bytes);
  // 256 KiB of data, so a temporary file is plainly there while the child pauses.
  const std::string bytes(256 * 1024, 'n');

  // The child writes to report[1] when it pauses; the parent reads report[0].
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // Flushes stdio so buffered output is not written twice after the fork.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child keeps only the write end.
    close(report[0]);
    // The test may run under a shell that ignores interrupts in background jobs.
    signal(SIGINT, SIG_DFL);
    // Interrupt and terminate both get their default action, so the process can end by them.
    signal(SIGTERM, SIG_DFL);
    pause_report_fd = report[1];
    // The pause hook is called inside WriteBytesSafely once the temporary file is written.
    detail::SetWritePauseHook(ReportAndWait);
    try {
      WriteBytesSafely(R"(C:\pool\presets.8)", bytes);
    } catch (...) {
      _exit(101);
    }
    // Exit codes 100 and 101 tell the parent that the write ended without the signal.
    _exit(100);  // the write ended although the hook never returns
  }
  // The parent closes its write end, so read gets end of file instead of blocking forever if the
  // child exits without reporting.
  close(report[1]);
  char ready = 0;
  // Blocks until the child reports or ends.
  const ssize_t got = read(report[0], &ready, 1);
  close(report[0]);

  // The temporary file is looked for before the signal, to show there was one to remove.
  std::vector<std::string> temporary;
  for (const std::string& name : Entries(dir_.path() / "Pool")) {
    if (name.find(".vtmp-") != std::string::npos) temporary.push_back(name);
  }
  // The child is inside the pause hook now, with its temporary file on disk.
  kill(pid, row.signal_number);
  int status = 0;
  // waitpid comes before the ASSERTs below, so the child is always reaped before a failed check
  // can end the test.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  ASSERT_EQ(got, 1) << "the write never reached the pause";
  ASSERT_EQ(temporary.size(), 1u);
  // The child must end by the very signal sent, not by an exit code.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal_number)
      << "status " << status << ": the process did not end by the signal";
  const std::vector<std::string> expected =
      row.replacing ? std::vector<std::string>{"presets.8"} : std::vector<std::string>{};
  EXPECT_EQ(Entries(dir_.path() / "Pool"), expected) << "a temporary file was left";
  if (row.replacing) {
    EXPECT_EQ(dir_.Read("Pool/presets.8"), old_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWriteTest,
                         ::testing::Values(InterruptCase{"InterruptNewFile", SIGINT, false},
                                           InterruptCase{"InterruptReplacing", SIGINT, true},
                                           InterruptCase{"TerminateNewFile", SIGTERM, false},
                                           InterruptCase{"TerminateReplacing", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that ignores an interrupt keeps its way: the write is not cut
// short and the file is complete.
TEST_F(FilesTest, IgnoredInterruptLeavesTheWriteToFinish) {
  MakeFolder("Pool");
  const std::string bytes(64 * 1024, 'n');
  const int code = ExitCodeOfChild([&] {
    // SIGINT ignored here, then raised at the pause; the write must go on to the end.
    signal(SIGINT, SIG_IGN);
    detail::SetWritePauseHook([] { raise(SIGINT); });
    WriteBytesSafely(R"(C:\pool\presets.8)", bytes);
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir_.Read("Pool/presets.8"), bytes);
  // The whole 64 KiB file is there and no temporary file is left.
  EXPECT_EQ(Entries(dir_.path() / "Pool"), std::vector<std::string>{"presets.8"});
}

// --- Writing through links -------------------------------------------------

struct LinkCase {
  const char* name;
  // Each pair is a link's path below the drive's folder and its target as stored in the link.
  std::vector<std::pair<std::string, std::string>> links;  // link name, target as stored
  std::string written_file;  // where the bytes must land, below the drive's folder
  friend void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.name; }
};

class WriteThroughLinkTest : public FilesTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(WriteThroughLinkTest, LinksStayAndTheFileAtTheEndIsWritten) {
  const LinkCase& row = GetParam();
  MakeFolder("Pool");
  MakeFolder("Elsewhere");
  // Relative targets are stored as given, so they resolve from the folder that holds the link.
  for (const auto& [link, target] : row.links) fs::create_symlink(target, dir_.path() / link);
  WriteBytesSafely(R"(C:\pool\current.8)", "new");
  EXPECT_EQ(dir_.Read(row.written_file), "new");
  for (const auto& [link, target] : row.links) {
    EXPECT_TRUE(fs::is_symlink(dir_.path() / link)) << link << " was replaced";
    // The stored target text must be unchanged, not just the link still present.
    EXPECT_EQ(fs::read_symlink(dir_.path() / link).string(), target);
  }
  // No temporary file is left in the link's folder or in the target's.
  for (const char* folder : {"Pool", "Elsewhere"}) {
    for (const std::string& name : Entries(dir_.path() / folder)) {
      EXPECT_EQ(name.find(".vtmp-"), std::string::npos) << "a temporary file was left in " << folder;
    }
  }
}

// In the chain, Pool/current.8 leads to Pool/middle.8, which leads to ../Elsewhere/plan.8; each
// relative target is taken from its own link's folder, and the missing file at the end is created.
INSTANTIATE_TEST_SUITE_P(
    Chains, WriteThroughLinkTest,
    ::testing::Values(
        LinkCase{"TargetMissingRelative", {{"Pool/current.8", "plan.8"}}, "Pool/plan.8"},
        LinkCase{"TargetMissingInAnotherFolder", {{"Pool/current.8", "../Elsewhere/plan.8"}}, "Elsewhere/plan.8"},
        LinkCase{"ChainOfTwoToMissingTarget",
                 {{"Pool/current.8", "middle.8"}, {"Pool/middle.8", "../Elsewhere/plan.8"}},
                 "Elsewhere/plan.8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, WriteThroughAbsoluteLinkToMissingTargetCreatesIt) {
  MakeFolder("Pool");
  // An absolute link to a file that does not exist yet: the write creates the target.
  fs::create_symlink(dir_.path() / "plan.8", dir_.path() / "Pool/current.8");
  WriteBytesSafely(R"(C:\pool\current.8)", "new");
  EXPECT_EQ(dir_.Read("plan.8"), "new");
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "Pool/current.8"));
}

TEST_F(FilesTest, WriteThroughLinkLoopOrOverlongChainIsAnErrorNamingThePath) {
  MakeFolder("Loop");
  fs::create_symlink("b", dir_.path() / "Loop/a");
  fs::create_symlink("a", dir_.path() / "Loop/b");
  MakeFolder("Chain");
  // sysconf gives -1 when the system sets no fixed limit; 40 is used then.
  long limit = sysconf(_SC_SYMLOOP_MAX);
  if (limit <= 0) limit = 40;
  // Creates limit + 1 links, l0 to l{limit}, each naming the next; the last names a missing link,
  // so with a limit of 40 reaching the end takes 41 links.
  for (long i = 0; i <= limit; ++i) {
    fs::create_symlink("l" + std::to_string(i + 1), dir_.path() / "Chain" / ("l" + std::to_string(i)));
  }
  // Both the loop and the overlong chain must fail the same way.
  for (const std::string path : {R"(C:\Loop\a)", R"(C:\Chain\l0)"}) {
    try {
      WriteBytesSafely(path, "new");
      ADD_FAILURE() << path << ": no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileErrorKind::kIo) << error.what();
      EXPECT_EQ(error.path(), path);
      // The message starts with the Windows path followed by ": ".
      EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
    }
  }
  // Neither link was replaced and nothing was created beside them.
  EXPECT_EQ(Entries(dir_.path() / "Loop"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "Loop/a"));
  // All limit + 1 links are still there, and nothing was added.
  EXPECT_EQ(Entries(dir_.path() / "Chain").size(), static_cast<size_t>(limit + 1));
}

// --- Folders, renaming, deleting -------------------------------------------

TEST_F(FilesTest, CreateFolderRefusesTakenNameInAnyCase) {
  MakeFolder("Arvel");
  // The existing "Arvel" is found by case; the new folder keeps the spelling "Export".
  CreateFolder(R"(C:\arvel\Export)");
  EXPECT_TRUE(fs::is_directory(dir_.path() / "Arvel/Export"));
  EXPECT_EQ(KindThrownBy([] { CreateFolder(R"(C:\arvel\Export)"); }), FileErrorKind::kAlreadyExists);
  // A name that differs only in case counts as taken.
  EXPECT_EQ(KindThrownBy([] { CreateFolder(R"(C:\ARVEL\EXPORT)"); }), FileErrorKind::kAlreadyExists);
  EXPECT_EQ(KindThrownBy([] { CreateFolder(R"(C:\nope\x)"); }), FileErrorKind::kNotFound);
  EXPECT_EQ(Entries(dir_.path() / "Arvel"), std::vector<std::string>{"Export"});
}

TEST_F(FilesTest, RenameReplacesExistingFile) {
  dir_.Write("Clients/Clients.indexWORK", "new index");
  dir_.Write("Clients/Clients.index", "old index");
  // The target "CLIENTS.INDEX" finds the existing "Clients.index", which keeps its spelling and
  // takes the new bytes.
  RenamePath(R"(C:\clients\Clients.indexWORK)", R"(C:\clients\CLIENTS.INDEX)");
  EXPECT_EQ(Entries(dir_.path() / "Clients"), std::vector<std::string>{"Clients.index"});
  EXPECT_EQ(dir_.Read("Clients/Clients.index"), "new index");
}

TEST_F(FilesTest, RenameChangingOnlyLetterCaseTakesNewSpelling) {
  dir_.Write("x/stages.8", "plan");
  // A rename that changes only letter case takes the new spelling.
  RenamePath(R"(C:\x\stages.8)", R"(C:\x\STAGES.8)");
  EXPECT_EQ(Entries(dir_.path() / "x"), std::vector<std::string>{"STAGES.8"});
  EXPECT_EQ(dir_.Read("x/STAGES.8"), "plan");
}

TEST_F(FilesTest, RenameRefusesMissingSourceAndFolderClashes) {
  dir_.Write("a/file", "f");
  MakeFolder("a/folder");
  MakeFolder("a/other");
  EXPECT_EQ(KindThrownBy([] { RenamePath(R"(C:\a\missing)", R"(C:\a\x)"); }), FileErrorKind::kNotFound);
  // Any rename where a folder meets an existing name, as source or as target, is refused as
  // kAlreadyExists.
  EXPECT_EQ(KindThrownBy([] { RenamePath(R"(C:\a\folder)", R"(C:\a\file)"); }), FileErrorKind::kAlreadyExists);
  EXPECT_EQ(KindThrownBy([] { RenamePath(R"(C:\a\file)", R"(C:\a\folder)"); }), FileErrorKind::kAlreadyExists);
  EXPECT_EQ(KindThrownBy([] { RenamePath(R"(C:\a\folder)", R"(C:\a\other)"); }), FileErrorKind::kAlreadyExists);
  // The refused renames changed nothing.
  EXPECT_EQ(Entries(dir_.path() / "a"), (std::vector<std::string>{"file", "folder", "other"}));
  EXPECT_EQ(dir_.Read("a/file"), "f");
}

// The two steps of the no-replace rename: renameat2's flag, and the second
// link where a file system lacks the flag.
enum class RenameStep { kFlag, kLinkOnly };

class NoReplaceStepTest : public FilesTest, public ::testing::WithParamInterface<RenameStep> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // The parameter chooses between the flag and the second link.
    detail::SetRenameByLinkOnly(GetParam() == RenameStep::kLinkOnly);
  }
  // TearDown runs even when the test fails, so later tests always use the flag again.
  void TearDown() override { detail::SetRenameByLinkOnly(false); }
};

TEST_P(NoReplaceStepTest, AFileTakesAFreeNameAndKeepsNoSecondName) {
  dir_.Write("Backups/a", "A");
  RenameNoReplace(R"(C:\BACKUPS\A)", R"(C:\backups\B)");
  EXPECT_EQ(Entries(dir_.path() / "Backups"), std::vector<std::string>{"B"});
  struct stat info;
  // lstat reads the entry itself, not what it leads to.
  ASSERT_EQ(lstat(Host("Backups/B").c_str(), &info), 0);
  // A link count of 1 shows that the second link's way also removed the old name.
  EXPECT_EQ(info.st_nlink, 1u);
  EXPECT_EQ(dir_.Read("Backups/B"), "A");
}

TEST_P(NoReplaceStepTest, ALinkAtTheNameIsTakenEvenWhenItLeadsNowhere) {
  dir_.Write("Backups/a", "A");
  // A link to a missing name still holds the name "b".
  ASSERT_EQ(symlink("gone", Host("Backups/b").c_str()), 0);
  EXPECT_EQ(KindThrownBy([] { RenameNoReplace(R"(C:\Backups\a)", R"(C:\Backups\b)"); }),
            FileErrorKind::kAlreadyExists);
  // WriteNewFileSafely also refuses a name held by a link that leads nowhere.
  EXPECT_EQ(KindThrownBy([] { WriteNewFileSafely(R"(C:\Backups\b)", "new"); }), FileErrorKind::kAlreadyExists);
  EXPECT_EQ(Entries(dir_.path() / "Backups"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "Backups/b"));
  // Nothing was created at the missing target of the link.
  EXPECT_FALSE(fs::exists(dir_.path() / "Backups/gone"));
}

TEST_P(NoReplaceStepTest, ALinkIsMovedItselfNotWhatItLeadsTo) {
  dir_.Write("Backups/target", "T");
  ASSERT_EQ(symlink("target", Host("Backups/link").c_str()), 0);
  // The link is moved as a link; its target keeps its name and bytes.
  RenameNoReplace(R"(C:\Backups\link)", R"(C:\Backups\moved)");
  EXPECT_EQ(Entries(dir_.path() / "Backups"), (std::vector<std::string>{"moved", "target"}));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "Backups/moved"));
  EXPECT_EQ(dir_.Read("Backups/target"), "T");
}

// A global lets the captureless hook below reach the path.
fs::path taken_by_the_other_writer;

TEST_P(NoReplaceStepTest, ANewFileLeavesANameTakenWhileItWrote) {
  MakeFolder("Backups");
  taken_by_the_other_writer = dir_.path() / "Backups/x.zip";
  // The hook takes the name while WriteNewFileSafely pauses after writing its temporary file and
  // before claiming the name.
  detail::SetWritePauseHook([] { std::ofstream(taken_by_the_other_writer, std::ios::binary) << "other"; });
  const FileErrorKind kind = KindThrownBy([] { WriteNewFileSafely(R"(C:\Backups\x.zip)", "mine"); });
  // KindThrownBy catches the FileError, so the hook is always reset here.
  detail::SetWritePauseHook(nullptr);
  EXPECT_EQ(kind, FileErrorKind::kAlreadyExists);
  // Only the other writer's file remains: the temporary file is removed and its bytes "other" are
  // kept.
  EXPECT_EQ(Entries(dir_.path() / "Backups"), std::vector<std::string>{"x.zip"});
  EXPECT_EQ(dir_.Read("Backups/x.zip"), "other");
}

INSTANTIATE_TEST_SUITE_P(Steps, NoReplaceStepTest, ::testing::Values(RenameStep::kFlag, RenameStep::kLinkOnly),
                         [](const auto& info) {
                           // Names the rows "Flag" and "LinkOnly" in test output.
                           return std::string(info.param == RenameStep::kFlag ? "Flag" : "LinkOnly");
                         });

// A folder has no second link: without the flag it cannot be renamed safely,
// and it is not renamed at all rather than with the risk of a replacement.
TEST_F(FilesTest, WithoutTheFlagAFolderIsRefusedClearlyAndStaysWhereItIs) {
  dir_.Write("Backups/d/x", "X");
  // A folder cannot get a second link, so without the flag the rename is refused outright.
  detail::SetRenameByLinkOnly(true);
  try {
    RenameNoReplace(R"(C:\Backups\d)", R"(C:\Backups\e)");
    ADD_FAILURE() << "renamed";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::kIo);
    // The error names the source path as given.
    EXPECT_EQ(error.path(), R"(C:\Backups\d)");
    EXPECT_NE(std::string(error.what()).find("without the risk of replacing"), std::string::npos) << error.what();
  }
  // ADD_FAILURE does not end the test, so this reset runs in both branches.
  detail::SetRenameByLinkOnly(false);
  EXPECT_EQ(Entries(dir_.path() / "Backups"), std::vector<std::string>{"d"});
  EXPECT_EQ(dir_.Read("Backups/d/x"), "X");
}

TEST_F(FilesTest, RemoveFileDeletesFilesOnly) {
  dir_.Write("Clients/Clients.index", "x");
  MakeFolder("Clients/Bob");
  // Found without regard to case; removing it a second time is kNotFound.
  RemoveFile(R"(C:\CLIENTS\clients.index)");
  EXPECT_EQ(KindThrownBy([] { RemoveFile(R"(C:\Clients\Clients.index)"); }), FileErrorKind::kNotFound);
  // A folder is refused as not a file.
  EXPECT_EQ(KindThrownBy([] { RemoveFile(R"(C:\Clients\Bob)"); }), FileErrorKind::kNotAFile);
  EXPECT_EQ(Entries(dir_.path() / "Clients"), std::vector<std::string>{"Bob"});
}

TEST_F(FilesTest, RemoveFolderTreeDeletesEverythingBelowButFollowsNoLink) {
  dir_.Write("Arvel.partial/CLIENTS/Bob/CLIENT.", "[client]\n");
  dir_.Write("outside/keep.txt", "k");
  // A link inside the tree leads to a folder outside it.
  fs::create_symlink(dir_.path() / "outside", dir_.path() / "Arvel.partial" / "link");
  RemoveFolderTree(R"(C:\arvel.PARTIAL)");
  // Only "outside" remains: the link was removed as a link.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"outside"});
  EXPECT_EQ(dir_.Read("outside/keep.txt"), "k");
  // Removing a tree that is already gone reports no error.
  RemoveFolderTree(R"(C:\Arvel.partial)");  // already gone: nothing to do
  // A file given instead of a folder is refused and left in place.
  EXPECT_EQ(KindThrownBy([] { RemoveFolderTree(R"(C:\outside\keep.txt)"); }), FileErrorKind::kNotAFile);
  EXPECT_EQ(dir_.Read("outside/keep.txt"), "k");
}

TEST_F(FilesTest, AbsoluteHostPathResolvesAgainstTheCurrentFolder) {
  MakeFolder("Jobs/Demo");
  // The current folder is process-wide, so it is restored before any check.
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path() / "Jobs");
  // "demo. " is stripped to "demo" and found as "Demo" in the current folder.
  const std::string relative = AbsoluteHostPath("demo. ");
  // ".." climbs to dir_, "jobs" finds "Jobs", "." and the trailing slash are dropped, and the
  // missing "new" keeps its spelling.
  const std::string above = AbsoluteHostPath("../jobs/./new/");
  fs::current_path(before);
  EXPECT_EQ(relative, Host("Jobs/Demo"));
  EXPECT_EQ(above, Host("Jobs/new"));
  // A drive path gives the same host path whatever the current folder.
  EXPECT_EQ(AbsoluteHostPath(R"(C:\JOBS\demo)"), Host("Jobs/Demo"));
}

// --- Capped reads of small host files ------------------------------------------

TEST_F(FilesTest, CappedReadRefusesAFileLargerThanTheCapNamingIt) {
  dir_.Write("CLIENT", "0123456789");
  // A cap equal to the size is accepted; at 9 the 10-byte file is refused.
  EXPECT_EQ(ReadBytesCapped(R"(C:\Client.)", 10), "0123456789");
  try {
    ReadBytesCapped(R"(C:\Client.)", 9);
    ADD_FAILURE() << "no FileError thrown";
  } catch (const FileError& error) {
    EXPECT_EQ(error.kind(), FileErrorKind::kTooLarge);
    EXPECT_EQ(error.path(), R"(C:\Client.)");
    // The message names the refused path.
    EXPECT_NE(std::string(error.what()).find(R"(C:\Client.)"), std::string::npos) << error.what();
  }
  // The text-mode cap counts the bytes on disk, before CR LF becomes LF.
  dir_.Write("stages.5", "a\r\nb\r\n");
  // The cap counts the 6 bytes on disk, so a cap of 5 refuses it although the text holds only 4
  // characters.
  EXPECT_EQ(ReadTextCapped(R"(C:\stages.5)", 6), "a\nb\n");
  EXPECT_EQ(KindThrownBy([] { ReadTextCapped(R"(C:\stages.5)", 5); }), FileErrorKind::kTooLarge);
}

TEST_F(FilesTest, DefaultCapRefusesAHugeFileWithoutReadingIt) {
  // Sparse: a file just above the cap costs nothing on disk.
  { std::ofstream(Host("seqdb.dat")); }
  // A sparse file one byte over kSmallHostFileCap is refused from its size.
  fs::resize_file(Host("seqdb.dat"), kSmallHostFileCap + 1);
  EXPECT_EQ(KindThrownBy([] { ReadTextCapped(R"(C:\seqdb.dat)"); }), FileErrorKind::kTooLarge);
  fs::resize_file(Host("seqdb.dat"), kSmallHostFileCap);
  // A file of exactly the cap is read in full.
  EXPECT_EQ(ReadBytesCapped(R"(C:\seqdb.dat)").size(), kSmallHostFileCap);
}

// --- Intermediate files: nothing planted at their names is followed -----------

struct PlantedRow {
  const char* name;
  // plant puts something at the intermediate file's name before the write; victim is a file that
  // must stay as it is.
  void (*plant)(const fs::path& at, const fs::path& victim);
};

void PrintTo(const PlantedRow& row, std::ostream* out) { *out << row.name; }

class PlantedIntermediateTest : public FilesTest, public ::testing::WithParamInterface<PlantedRow> {};

TEST_P(PlantedIntermediateTest, IsReplacedAndItsTargetLeftAlone) {
  dir_.Write("victim.txt", "precious");
  GetParam().plant(dir_.path() / "Clients.indexWORK", dir_.path() / "victim.txt");
  // With TargetLinks::kReplace, whatever holds the name is replaced by a regular file rather than
  // followed.
  WriteBytesSafely(R"(C:\Clients.indexWORK)", "index bytes", TargetLinks::kReplace);
  // The victim's bytes are unchanged, so the write did not go through the planted link.
  EXPECT_EQ(dir_.Read("victim.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir_.path() / "Clients.indexWORK"));
  EXPECT_TRUE(fs::is_regular_file(dir_.path() / "Clients.indexWORK"));
  EXPECT_EQ(dir_.Read("Clients.indexWORK"), "index bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantedIntermediateTest,
    ::testing::Values(
        PlantedRow{"LinkToAFile", [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
        PlantedRow{"LinkToAMissingFile",
                   [](const fs::path& at, const fs::path& victim) {
                     // A link to a missing file beside the victim.
                     fs::create_symlink(victim.parent_path() / "absent", at);
                   }},
        PlantedRow{"Fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
        PlantedRow{"PlainFile", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "stale"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, PlantedLinkToAMissingFileCreatesNothingAtItsTarget) {
  fs::create_symlink(dir_.path() / "created-by-link", dir_.path() / "work");
  // The write replaces the link instead of creating the missing file it names.
  WriteBytesSafely(R"(C:\work)", "x", TargetLinks::kReplace);
  EXPECT_FALSE(fs::exists(dir_.path() / "created-by-link"));
}

TEST_F(FilesTest, IntermediateNameHeldByAFolderIsRefused) {
  // A folder at the name is not replaced: the write is refused as kNotAFile.
  MakeFolder("Clients.indexWORK");
  EXPECT_EQ(KindThrownBy([] { WriteBytesSafely(R"(C:\Clients.indexWORK)", "x", TargetLinks::kReplace); }),
            FileErrorKind::kNotAFile);
}

}  // namespace
}  // namespace vantrel::platform
