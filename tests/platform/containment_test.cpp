// Where a path really leads, on both halves: links followed wherever they
// stand on the path, dangling ones included, so that a write below an
// installation folder can never land outside it. Paths are host paths of a
// temporary folder; rows that need a symbolic link are skipped where the
// system refuses to make one (Windows without the right to).

#include "platform/containment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "file_error_kind.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using vantrel::testing::TempDir;

struct Link {
  const char* at;      // below the temporary folder, "/" between names
  const char* target;  // as stored; a leading "$/" stands for the temporary folder
  bool folder;         // a link to a folder (Windows makes those apart)
};

struct ContainmentRow {
  const char* name;
  std::vector<Link> links;
  const char* path;  // below the temporary folder, "/" between names
  // Where it leads below the temporary folder, or null when it stays at or
  // below "install".
  const char* outside;
};

void PrintTo(const ContainmentRow& row, std::ostream* out) { *out << row.name; }

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class ContainmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(dir_.path());
    dir_.Write("install/a.txt", "a");
    dir_.Write("install/sub2/b.txt", "b");
    dir_.Write("elsewhere/secret.txt", "secret");
    dir_.Write("install-other/file.txt", "other");
  }

  // A host path below the temporary folder, joined with "\" as the system
  // joins paths.
  std::string At(std::string_view relative) const {
    std::string path = dir_.path().string();
    if (!relative.empty()) path += "\\";
    for (const char c : relative) path += c == '/' ? '\\' : c;
    return path;
  }

  // Makes the links of a row; false when the system refuses links.
  bool MakeLinks(const std::vector<Link>& links) const {
    for (const Link& link : links) {
      std::string target = link.target;
      fs::path stored = target.rfind("$/", 0) == 0 ? dir_.path() / target.substr(2) : fs::path(target);
      stored.make_preferred();
      std::error_code error;
      if (link.folder) {
        fs::create_directory_symlink(stored, dir_ / link.at, error);
      } else {
        fs::create_symlink(stored, dir_ / link.at, error);
      }
      if (error) return false;
    }
    return true;
  }

  // Checks that `answer` names root_/`relative`: the temporary folder as the
  // system spells it (letter case aside), then the names exactly.
  void ExpectLeadsTo(const std::optional<std::string>& answer, std::string_view relative) const {
    ASSERT_TRUE(answer.has_value()) << "judged inside, but it leads to " << relative;
    const std::string root = Slashed(root_.string());
    const std::string got = Slashed(*answer);
    ASSERT_GE(got.size(), root.size()) << got;
    EXPECT_EQ(Lower(got.substr(0, root.size())), Lower(root)) << got;
    EXPECT_EQ(got.substr(root.size()), relative.empty() ? "" : "/" + std::string(relative));
  }

  TempDir dir_;
  fs::path root_;
};

class ContainmentRowTest : public ContainmentTest, public ::testing::WithParamInterface<ContainmentRow> {};

TEST_P(ContainmentRowTest, LeadsWhereTheRowSays) {
  const ContainmentRow& row = GetParam();
  if (!MakeLinks(row.links)) GTEST_SKIP() << "the system refuses to make symbolic links here";
  const std::optional<std::string> answer = OutsideTarget(At(row.path), At("install"));
  if (row.outside == nullptr) {
    EXPECT_EQ(answer, std::nullopt);
  } else {
    ExpectLeadsTo(answer, row.outside);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ContainmentRowTest,
    ::testing::Values(
        ContainmentRow{"PlainFileInside", {}, "install/a.txt", nullptr},
        ContainmentRow{"MissingFileInMissingFoldersInside", {}, "install/new/deeper/c.txt", nullptr},
        ContainmentRow{"TheFolderItself", {}, "install", nullptr},
        ContainmentRow{"LinkToAFileInside", {{"install/link-in", "a.txt", false}}, "install/link-in", nullptr},
        ContainmentRow{"LinkToAFileOutside", {{"install/link-out", "$/elsewhere/secret.txt", false}},
                       "install/link-out", "elsewhere/secret.txt"},
        ContainmentRow{"RelativeLinkClimbingOut", {{"install/climb", "../elsewhere/secret.txt", false}},
                       "install/climb", "elsewhere/secret.txt"},
        ContainmentRow{"DanglingLinkPointingOutside", {{"install/dangling", "$/elsewhere/not-yet.txt", false}},
                       "install/dangling", "elsewhere/not-yet.txt"},
        ContainmentRow{"DanglingLinkPointingInside", {{"install/dangling-in", "not-yet.txt", false}},
                       "install/dangling-in", nullptr},
        ContainmentRow{"ChainOfLinksLeavingAtItsEnd",
                       {{"install/hop1", "hop2", false}, {"install/hop2", "$/elsewhere/secret.txt", false}},
                       "install/hop1", "elsewhere/secret.txt"},
        ContainmentRow{"LinkedFolderOutsideWithANewFileBelowIt", {{"install/linked-dir", "$/elsewhere", true}},
                       "install/linked-dir/new.txt", "elsewhere/new.txt"},
        ContainmentRow{"DanglingFolderLinkWithAFileBelowIt", {{"install/gone-dir", "$/elsewhere/later", true}},
                       "install/gone-dir/x.txt", "elsewhere/later/x.txt"},
        ContainmentRow{"LinkedFolderInside", {{"install/alias", "sub2", true}}, "install/alias/b.txt", nullptr},
        ContainmentRow{"DotDotTextClimbingOut", {}, "install/a/../../elsewhere/x.txt", "elsewhere/x.txt"},
        ContainmentRow{"DotDotTextStayingInside", {}, "install/sub2/../a.txt", nullptr},
        ContainmentRow{"SiblingWhoseNameSharesThePrefix", {}, "install-other/file.txt", "install-other/file.txt"},
        ContainmentRow{"TheFolderAbove", {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContainmentTest, TheFolderIsJudgedWhereItsOwnLinkLeads) {
  if (!MakeLinks({{"install-link", "$/install", true}})) GTEST_SKIP() << "the system refuses to make symbolic links here";
  EXPECT_EQ(OutsideTarget(At("install/a.txt"), At("install-link")), std::nullopt);
  EXPECT_EQ(OutsideTarget(At("install-link/new.txt"), At("install")), std::nullopt);
  ExpectLeadsTo(OutsideTarget(At("install/a.txt"), At("install-link/sub2")), "install/a.txt");
}

TEST_F(ContainmentTest, AMissingFolderIsJudgedByItsNames) {
  EXPECT_EQ(OutsideTarget(At("planned/x/y.txt"), At("planned")), std::nullopt);
  ExpectLeadsTo(OutsideTarget(At("planned-not/y.txt"), At("planned")), "planned-not/y.txt");
}

TEST_F(ContainmentTest, ALoopOfLinksIsAnIoError) {
  if (!MakeLinks({{"install/loop1", "loop2", false}, {"install/loop2", "loop1", false}})) {
    GTEST_SKIP() << "the system refuses to make symbolic links here";
  }
  EXPECT_EQ(KindThrownBy([&] { OutsideTarget(At("install/loop1"), At("install")); }), FileErrorKind::kIo);
  EXPECT_EQ(KindThrownBy([&] { OutsideTarget(At("install/loop1/below.txt"), At("install")); }), FileErrorKind::kIo);
}

struct PlainFileRow {
  const char* name;
  const char* path;
  bool plain;
};

void PrintTo(const PlainFileRow& row, std::ostream* out) { *out << row.name; }

class PlainFileTest : public ContainmentTest, public ::testing::WithParamInterface<PlainFileRow> {};

TEST_P(PlainFileTest, AnswersWhatTheRowSays) {
  if (!MakeLinks({{"install/link-in", "a.txt", false}, {"install/dangling", "not-yet.txt", false}})) {
    GTEST_SKIP() << "the system refuses to make symbolic links here";
  }
  EXPECT_EQ(IsPlainFile(At(GetParam().path)), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlainFileTest,
                         ::testing::Values(PlainFileRow{"RegularFile", "install/a.txt", true},
                                           PlainFileRow{"LinkToARegularFile", "install/link-in", false},
                                           PlainFileRow{"DanglingLink", "install/dangling", false},
                                           PlainFileRow{"Folder", "install/sub2", false},
                                           PlainFileRow{"Missing", "install/missing.txt", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::platform
