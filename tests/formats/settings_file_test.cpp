// Reading and writing settings files on a real folder mapped as drive C:.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/settings_file.h"
#include "platform/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::formats {
namespace {

using ::testing::HasSubstr;
using Items = std::vector<std::pair<std::string, std::string>>;

// Each test gets its own empty temporary folder in drive_, and SetUp maps drive C: onto it, so
// every "C:\\..." path in a test lands inside that folder and no test sees another's files.
class SettingsFileTest : public ::testing::Test {
 protected:
  // SetUp runs after drive_ is constructed and before the test body, so the mapping is in place
  // before the first load or write.
  void SetUp() override { env_.Set("VANTREL_DRIVE_C", drive_.path().string()); }

  // Every file and folder below the drive, as relative paths.
  std::set<std::string> Entries() const {
    // The iterator never yields the drive folder itself, so a drive nobody wrote to gives an empty
    // set. Tests use this to show that a failed write left no file, folder or "$$" file behind.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive_.path())) {
      names.insert(std::filesystem::relative(entry.path(), drive_.path()).string());
    }
    return names;
  }

  testing::TempDir drive_;
  // env_ is declared after drive_, so it is destroyed before the folder it names.
  testing::ScopedEnv env_;
};

// The file on disk is "Arvel/Preferences/SMR/Presets.8" but the path differs in case, so the
// lookup ignores case. Host text mode turns CR LF into LF, and the \x1a byte ends the text, so
// "[junk" and "broken" are never parsed; otherwise "broken" would be a bad line. The comment
// before the header is allowed. The indented "  b" joins the note as "a\nb". "__filename" comes
// last and holds the path as given, not as found on disk.
TEST_F(SettingsFileTest, LoadConfigReadsWindowsPathInHostTextMode) {
  drive_.Write("Arvel/Preferences/SMR/Presets.8",
               "; presets\r\n[Layout]\r\nName = One\r\nNote = a\r\n  b\r\n\x1a[junk\r\nbroken\r\n");
  const std::string path = "C:\\ARVEL\\preferences\\smr\\presets.8";
  const ConfigDict dict = LoadConfig(path);
  EXPECT_EQ(dict.Items(), (Items{{"layout.name", "One"}, {"layout.note", "a\nb"}, {"__filename", path}}));
}

// A host path is used as it stands. The starting dictionary fixes the order: "__filename" keeps
// its first place although its value becomes the new path, "x.y" stays, and the parsed
// "layouts.8z" is appended.
TEST_F(SettingsFileTest, LoadConfigTakesHostPathsAndStartingDictionary) {
  drive_.Write("seqdb.dat", "[layouts]\n8z=Eight\n");
  const std::string path = (drive_ / "seqdb.dat").string();
  const ConfigDict dict = LoadConfig(path, ConfigDict{{"__filename", "old"}, {"x.y", "1"}});
  EXPECT_EQ(dict.Items(), (Items{{"__filename", path}, {"x.y", "1"}, {"layouts.8z", "Eight"}}));
}

TEST_F(SettingsFileTest, LoadConfigOfMissingFileOrFolderHasNoConfigFile) {
  drive_.Write("Arvel/CLIENTS/C1/keep", "");
  // There are three ways to find no file: "CLIENT." names a file CLIENT that is absent beside
  // "keep", the second path is a folder, and the third lies under a folder that does not exist.
  // Each must give kNoConfigFile with the path exactly as passed.
  for (const std::string path : {"C:\\Arvel\\CLIENTS\\C1\\CLIENT.", "C:\\Arvel\\CLIENTS\\C1", "C:\\Nowhere\\x"}) {
    try {
      LoadConfig(path);
      // ADD_FAILURE, unlike FAIL, does not return, so the loop still tries the remaining paths.
      ADD_FAILURE() << path << " was read";
    } catch (const SettingsError& error) {
      EXPECT_EQ(error.kind(), SettingsErrorKind::kNoConfigFile);
      EXPECT_EQ(error.file(), path);
      EXPECT_THAT(error.what(), HasSubstr("no config file"));
      EXPECT_THAT(error.what(), HasSubstr(path));
    }
  }
}

TEST_F(SettingsFileTest, ParseErrorNamesTheFileLinesAndTheirNumbers) {
  drive_.Write("Arvel/CLIENTS/C1/CLIENT", "[Client]\r\nID=1\r\nthis is no option\r\n");
  try {
    // The trailing dot is dropped when finding the file, so this reads "CLIENT"; the error still
    // reports the path with the dot.
    LoadConfig("C:\\Arvel\\CLIENTS\\C1\\CLIENT.");
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.kind(), SettingsErrorKind::kBadLines);
    EXPECT_EQ(error.file(), "C:\\Arvel\\CLIENTS\\C1\\CLIENT.");
    // Line numbers count from 1 over the whole file, header included, and the quoted text has no
    // trailing CR.
    EXPECT_EQ(error.lines(), (std::vector<SettingsLine>{{3, "this is no option"}}));
    EXPECT_THAT(error.what(), HasSubstr("C:\\Arvel\\CLIENTS\\C1\\CLIENT.: "));
    EXPECT_THAT(error.what(), HasSubstr("[line 3]: this is no option"));
  }
}

TEST_F(SettingsFileTest, ParseErrorQuotesABoundedPartOfAHugeLine) {
  // 1 << 20 is 1048576 bytes. The message quotes only the first 200 of them, followed by "...
  // (1048576 bytes)", which keeps the whole message under 400 characters.
  const std::string huge(1u << 20, 'x');
  try {
    LoadConfigString("[Client]\nID=1\n" + huge + "\n");
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.kind(), SettingsErrorKind::kBadLines);
    EXPECT_LT(std::string(error.what()).size(), 400u);
    EXPECT_THAT(error.what(), HasSubstr("[line 3]: " + std::string(200, 'x') + "... (1048576 bytes)"));
  }
}

TEST_F(SettingsFileTest, LoadSingleConfigReadsTheLeadingOptionsOnly) {
  // Only options before the first header are read, so "ignored" under [Other] is not, and keys
  // carry no section prefix. "; c" after a blank is cut from the value, "rem c" is a comment, ":"
  // separates like "=", and the indented "more" continues Count.
  drive_.Write("Arvel/BIN/SETTINGS/Misc", "Name = x ; c\r\nrem c\r\nCount : 3\r\n  more\r\n[Other]\r\nignored=1\r\n");
  // The file is "Misc" but the path says "misc". The start's "count" takes the new value "3\nmore"
  // in its place, "keep" stays, and "name" is appended.
  const ConfigDict dict =
      LoadSingleConfig("C:\\Arvel\\BIN\\SETTINGS\\misc", ConfigDict{{"count", "0"}, {"keep", "1"}});
  EXPECT_EQ(dict.Items(), (Items{{"count", "3\nmore"}, {"keep", "1"}, {"name", "x"}}));
}

TEST_F(SettingsFileTest, LoadSingleConfigExpandsAgainstDefaultsButLeavesThemOut) {
  // The [DEFAULT] section after the leading options still supplies "root" for "%(root)s", yet root
  // itself is left out of the result.
  drive_.Write("misc", "path = %(root)s\\x\r\n[DEFAULT]\r\nroot = C:\\A\r\n");
  EXPECT_EQ(LoadSingleConfig("C:\\misc").Items(), (Items{{"path", "C:\\A\\x"}}));
}

TEST_F(SettingsFileTest, LoadSingleConfigReturnsStartWhenFileCannotBeOpened) {
  const ConfigDict start{{"a", "1"}};
  // Unlike LoadConfig, a file that cannot be opened is no error here: the start comes back
  // unchanged, both for a missing file and for a path on drive Q:.
  EXPECT_EQ(LoadSingleConfig("C:\\missing", start).Items(), start.Items());
  EXPECT_EQ(LoadSingleConfig("Q:\\unmapped-drive-or-missing", start).Items(), start.Items());
}

TEST_F(SettingsFileTest, LoadSingleConfigReadsAtMostTheFirst100000Bytes) {
  std::string text = "a=1\n#";
  // Worked sizes: "a=1\n#" is 5 bytes, and 99984 x's plus a line feed make 99990. The c line
  // therefore starts at byte 99990, and the 100000-byte limit leaves 10 bytes of it, "c=01234567".
  // "b=2" lies past the limit and is never read. The '#' line is a comment, so the x's only add
  // size.
  text.append(99990 - text.size() - 1, 'x');
  text += '\n';
  ASSERT_EQ(text.size(), 99990u);
  text += "c=0123456789ABCDEF\nb=2\n";
  drive_.Write("big", text);
  EXPECT_EQ(LoadSingleConfig("C:\\big").Items(), (Items{{"a", "1"}, {"c", "01234567"}}));
}

TEST_F(SettingsFileTest, LoadSingleConfigPassesParseErrorsOn) {
  drive_.Write("bad", "a=1\nno option here\n");
  try {
    // Parse errors are thrown here, unlike a failure to open; only the second line of the file is
    // named, since the first is a valid option.
    LoadSingleConfig("C:\\bad");
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.kind(), SettingsErrorKind::kBadLines);
    EXPECT_EQ(error.lines(), (std::vector<SettingsLine>{{2, "no option here"}}));
  }
}

// The old file has a leading comment, mixed-case option names, an inline comment, and an [Info]
// section holding a single option.
constexpr char kClientFile[] =
    "; identity\r\n[Client]\r\nID = 7\r\nFullName = Ann Lee ; note\r\n[Info]\r\nOrigin=x\r\n";

TEST_F(SettingsFileTest, WriteConfigFDUpdatesTheOldFile) {
  drive_.Write("Arvel/CLIENTS/7/CLIENT", kClientFile);
  ConfigDict dict = LoadConfig("C:\\Arvel\\CLIENTS\\7\\CLIENT.");
  dict.Set("client.fullname", "Bo");
  dict.Erase("info.origin");
  dict.Set("client.xguid", "04HLARU9MF6WW0938MKQKAWDVU");
  std::string out;
  // WriteConfigFD puts into out the text it would write, merging the dictionary into the old file
  // named by "__filename". Kept options keep their spellings but lose the blanks around "=" and
  // the inline comment. The added option is written in lower case, and the old comment line stays.
  EXPECT_EQ(WriteConfigFD(out, &dict, Force::kYes), 0);
  // The new option goes before the next header; the dropped [Info] takes
  // its option with it.
  EXPECT_EQ(out, "; identity\n[Client]\nID=7\nFullName=Bo\nxguid=04HLARU9MF6WW0938MKQKAWDVU\n\n");
}

TEST_F(SettingsFileTest, WriteConfigFDTreatsUnreadableOldFileAsEmpty) {
  // The "__filename" file is missing, so the old file counts as empty. The output is just a blank
  // line, the header and the option, and "__filename" itself is not written.
  const ConfigDict dict{{"__filename", "C:\\Arvel\\missing"}, {"s.a", "1"}};
  std::string out;
  EXPECT_EQ(WriteConfigFD(out, &dict, Force::kNo), 0);
  EXPECT_EQ(out, "\n[s]\na=1\n");
}

TEST_F(SettingsFileTest, WriteConfigFDIntoItsOwnFileFindsItEmpty) {
  drive_.Write("Arvel/CLIENTS/7/CLIENT", kClientFile);
  const ConfigDict dict = LoadConfig("C:\\Arvel\\CLIENTS\\7\\CLIENT.");
  std::string same;
  // The fifth argument names the file being written. When it is the "__filename" file in any
  // spelling (lower case, forward slashes, no trailing dot, or the host path), the old file is not
  // merged. The output then holds the dictionary alone, with lower-case names and a blank line
  // before each section.
  WriteConfigFD(same, &dict, Force::kYes, {}, "c:/arvel/clients/7/client");
  EXPECT_EQ(same, "\n[client]\nid=7\nfullname=Ann Lee\n\n[info]\norigin=x\n");
  std::string host_spelling;
  WriteConfigFD(host_spelling, &dict, Force::kYes, {}, (drive_ / "Arvel/CLIENTS/7/CLIENT").string());
  EXPECT_EQ(host_spelling, same);
  std::string elsewhere;
  // A different target still merges the old file, so its comment and original spellings come back.
  WriteConfigFD(elsewhere, &dict, Force::kYes, {}, "C:\\Arvel\\CLIENTS\\8\\CLIENT.");
  EXPECT_THAT(elsewhere, ::testing::StartsWith("; identity\n[Client]\nID=7\n"));
}

TEST_F(SettingsFileTest, WriteConfigReplacesTheTargetThroughTheDollarFile) {
  drive_.Write("Arvel/Preferences/SMR/presets.8", "; old\r\n[Layout]\r\nName=One\r\n");
  ConfigDict dict = LoadConfig("C:\\Arvel\\Preferences\\SMR\\presets.8");
  dict.Set("layout.name", "Two");
  dict.Set("version", "2");
  // Without an explicit target, the "__filename" file is replaced. It is rebuilt from the
  // dictionary alone with CR LF line ends, and the section-less "version" does not appear. The
  // Entries check shows the "$$" file is gone afterwards, and the dictionary is unchanged.
  EXPECT_EQ(WriteConfig(dict, Force::kYes), 1);
  EXPECT_EQ(drive_.Read("Arvel/Preferences/SMR/presets.8"), "\r\n[layout]\r\nname=Two\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"Arvel", "Arvel/Preferences", "Arvel/Preferences/SMR",
                                              "Arvel/Preferences/SMR/presets.8"}));
  EXPECT_EQ(dict.At("layout.name"), "Two");
  EXPECT_EQ(dict.At("__filename"), "C:\\Arvel\\Preferences\\SMR\\presets.8");
}

TEST_F(SettingsFileTest, WriteConfigNeverFollowsALinkPlantedAsTheDollarFile) {
  drive_.Write("Arvel/victim.txt", "precious");
  drive_.Write("Arvel/presets.8", "[s]\r\na=old\r\n");
  // A link sits at the "$$" name and points to victim.txt. victim.txt must keep "precious" while
  // the target gets the new text and the link disappears. symlink_status examines the link itself,
  // whereas exists on the path alone would follow it.
  std::filesystem::create_symlink(drive_ / "Arvel/victim.txt", drive_ / "Arvel/presets.8$$");
  ConfigDict dict = LoadConfig("C:\\Arvel\\presets.8");
  dict.Set("s.a", "new");
  EXPECT_EQ(WriteConfig(dict, Force::kYes), 0);
  EXPECT_EQ(drive_.Read("Arvel/victim.txt"), "precious");
  EXPECT_EQ(drive_.Read("Arvel/presets.8"), "\r\n[s]\r\na=new\r\n");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(drive_ / "Arvel/presets.8$$")));
}

TEST_F(SettingsFileTest, WriteConfigWithoutTargetReturnsMinusOneAndCreatesNothing) {
  const ConfigDict dict{{"s.a", "1"}};
  // With no explicit target and no "__filename" there is nowhere to write.
  EXPECT_EQ(WriteConfig(dict, Force::kNo), kWriteNoTarget);
  EXPECT_EQ(kWriteNoTarget, -1);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SettingsFileTest, WriteConfigToNewNameLeavesTheSourceAlone) {
  drive_.Write("Arvel/a.txt", "[s]\r\na=1\r\n");
  ConfigDict dict = LoadConfig("C:\\Arvel\\a.txt");
  dict.Set("s.b", "2");
  EXPECT_EQ(WriteConfig(dict, Force::kNo, "C:\\Arvel\\b.txt"), 0);
  // The source is read as the old file but left untouched, and no "$$" file remains beside the new
  // one.
  EXPECT_EQ(drive_.Read("Arvel/a.txt"), "[s]\r\na=1\r\n");
  EXPECT_EQ(drive_.Read("Arvel/b.txt"), "\r\n[s]\r\na=1\r\nb=2\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"Arvel", "Arvel/a.txt", "Arvel/b.txt"}));
}

TEST_F(SettingsFileTest, WriteConfigOverItsOwnFileHoldsExactlyTheDictionary) {
  drive_.Write("Arvel/Preferences/SMR/presets.8", "; comment\r\n[Layout]\r\nName=One\r\n[Gone]\r\nx=1\r\n");
  ConfigDict dict = LoadConfig("C:\\Arvel\\Preferences\\SMR\\presets.8");
  dict.Erase("gone.x");
  // Passing the file's own name as target makes it hold exactly the dictionary. The comment and
  // the erased [Gone] section disappear, and names are lower-cased.
  EXPECT_EQ(WriteConfig(dict, Force::kNo, dict.At("__filename")), 0);
  EXPECT_EQ(drive_.Read("Arvel/Preferences/SMR/presets.8"), "\r\n[layout]\r\nname=One\r\n");
}

TEST_F(SettingsFileTest, WriteConfigThatCannotWriteReturnsMinusThreeAndChangesNothing) {
  const ConfigDict fresh{{"s.a", "1"}};
  // The folder does not exist. The empty Entries shows that the write created no folder and no
  // "$$" file.
  EXPECT_EQ(WriteConfig(fresh, Force::kNo, "C:\\No such folder\\x.txt"), kWriteCannotOpen);
  EXPECT_EQ(kWriteCannotOpen, -3);
  EXPECT_TRUE(Entries().empty());

  // A folder in the place of the "$$" file makes the output unwritable.
  drive_.Write("Arvel/presets.8", "[s]\r\na=old\r\n");
  // A folder at the "$$" name keeps the output from being opened, so the target keeps its old text
  // and the blocking folder stays.
  drive_.Write("Arvel/presets.8$$/blocker", "");
  ConfigDict dict = LoadConfig("C:\\Arvel\\presets.8");
  dict.Set("s.a", "new");
  EXPECT_EQ(WriteConfig(dict, Force::kNo), kWriteCannotOpen);
  EXPECT_EQ(drive_.Read("Arvel/presets.8"), "[s]\r\na=old\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"Arvel", "Arvel/presets.8", "Arvel/presets.8$$",
                                              "Arvel/presets.8$$/blocker"}));
}

TEST_F(SettingsFileTest, FailedRenameOfTheDollarFileIsPassedOnAndKeepsIt) {
  // The target is a folder that cannot be moved aside (its "X" name is
  // taken), so the "$$" file cannot take its place.
  drive_.Write("Arvel/presets.8/inside", "keep");
  drive_.Write("Arvel/presets.8X", "stale");
  // The write gets as far as filling the "$$" file, and then the replace step throws
  // platform::FileError. The "$$" file keeps the new text, and neither the folder's content nor
  // the stale "X" file changes.
  const ConfigDict dict{{"__filename", "C:\\Arvel\\presets.8"}, {"s.a", "1"}};
  EXPECT_THROW(WriteConfig(dict, Force::kNo), platform::FileError);
  EXPECT_EQ(drive_.Read("Arvel/presets.8$$"), "\r\n[s]\r\na=1\r\n");
  EXPECT_EQ(drive_.Read("Arvel/presets.8/inside"), "keep");
  EXPECT_EQ(drive_.Read("Arvel/presets.8X"), "stale");
}

TEST_F(SettingsFileTest, WrittenFileReadsBackTheSame) {
  drive_.Write("Arvel/x.dat", "[DEFAULT]\r\nroot=C:\\A\r\n[Paths]\r\nData=%(root)s\\D\r\nNote=a\r\n  b\r\n");
  // This round trip covers defaults, a reference and a continued value. The written file must read
  // back to the same dictionary, "__filename" included, so "a\nb" has to be written in a form the
  // reader joins again.
  const ConfigDict first = LoadConfig("C:\\Arvel\\x.dat");
  ASSERT_EQ(WriteConfig(first, Force::kNo), 0);
  EXPECT_EQ(LoadConfig("C:\\Arvel\\x.dat"), first);
}

}  // namespace
}  // namespace vantrel::formats
