// The rules of new clients and the writing of their folder and identity file.

#include "clients/client_creation.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <filesystem>

#include "client_folders_support.h"
#include "clients/registry_environment.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/guid.h"

namespace vantrel::clients {
namespace {

namespace fs = std::filesystem;

// One table row: `name` labels the test case, `text` is the input, and `expected` is the answer
// the function under test must give for it.
struct NameRow {
  const char* name;
  const char* text;
  bool expected;
};

// Rows print as their names in test output.
void PrintTo(const NameRow& row, std::ostream* out) { *out << row.name; }

class DeviceNameTest : public ::testing::TestWithParam<NameRow> {};

// A device name must also fail the client-id shape check, so an id such as "CON" can never be
// accepted. Rows expected to be false are not checked against the shape.
TEST_P(DeviceNameTest, Recognised) {
  EXPECT_EQ(IsDeviceName(GetParam().text), GetParam().expected);
  if (GetParam().expected) {
    EXPECT_FALSE(IsClientIdShape(GetParam().text));
  }
}

// Device names match in any letter case and with any extension ("Nul.txt", "lpt5.doc"). Only COM
// and LPT followed by a single digit from 1 to 9 count, so "com0", "com10", bare "lpt" and longer
// words such as "console" or "conx" do not.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceNameTest,
                         ::testing::Values(NameRow{"Con", "CON", true}, NameRow{"PrnLower", "prn", true},
                                           NameRow{"AuxMixed", "aUx", true}, NameRow{"NulWithExtension", "Nul.txt", true},
                                           NameRow{"Com1", "com1", true}, NameRow{"Com9", "COM9", true},
                                           NameRow{"Lpt5Extension", "lpt5.doc", true}, NameRow{"Com0", "com0", false},
                                           NameRow{"Com10", "com10", false}, NameRow{"Console", "console", false},
                                           NameRow{"LptAlone", "lpt", false}, NameRow{"Conx", "conx", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class FullNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(FullNameTest, FitsIdentityFile) { EXPECT_EQ(FullNameFitsIdentityFile(GetParam().text), GetParam().expected); }

// A semicolon right after a letter passes, but one after a blank or a tab fails. "%(" fails while
// a lone "%" passes, CR and LF fail, and brackets pass untouched.
INSTANTIATE_TEST_SUITE_P(Rows, FullNameTest,
                         ::testing::Values(NameRow{"Plain", "Ann Lee", true}, NameRow{"SemicolonAfterLetter", "a;b", true},
                                           NameRow{"BlankBeforeSemicolon", "a ;b", false},
                                           NameRow{"TabBeforeSemicolon", "a\t;b", false},
                                           NameRow{"Expansion", "x%(y)s", false}, NameRow{"LonePercent", "50%", true},
                                           NameRow{"LineFeed", "a\nb", false}, NameRow{"CarriageReturn", "a\rb", false},
                                           NameRow{"Brackets", "[exec rm -rf ~]", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The cut counts characters, not bytes: 70 ASCII letters keep 63, and 70 three-byte euro signs
// keep 63 signs, 189 bytes, so no sign is split. Short text comes back as it is, trailing blanks
// included.
TEST(CutFullNameTest, CutsCharactersNotBytes) {
  EXPECT_EQ(CutFullName(std::string(70, 'a')), std::string(63, 'a'));
  std::string euros;
  for (int i = 0; i < 70; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(CutFullName(euros), euros.substr(0, 63 * 3));
  EXPECT_EQ(CutFullName("short  "), "short  ");
}

class ClientEntryTest : public ::testing::Test {
 protected:
  // The GUID source and the clock are fixed so the written origin date and code are predictable.
  // keep.txt is an unrelated file beside the client folders, which the failure tests check
  // survives cleanup.
  void SetUp() override {
    if (!folders_.usable()) GTEST_SKIP() << "no file system with user extended attributes";
    platform::SetGuidSourceForTesting([] { return std::string("{01234567-89AB-CDEF-0123-456789ABCDEF}"); });
    platform::SetClockForTesting([] { return platform::LocalTime{.year = 2031, .month = 12, .day = 1}; });
    folders_.Raw("keep.txt", "x");
    edict_ = folders_.Edict();
  }
  void TearDown() override {
    // Empty functions hand the GUID source and the clock back to the platform, so later tests see
    // real values.
    platform::SetGuidSourceForTesting({});
    platform::SetClockForTesting({});
  }
  testing::ClientFolders folders_;
  common::Edict edict_;
};

TEST_F(ClientEntryTest, WritesTheRecordWithRemark) {
  // The origin date comes from the fixed clock: 1 December 2031 becomes "20311201". The xguid is
  // the code made from the fixed GUID, and the returned dictionary holds seven entries, the remark
  // among them.
  const ConfigDict written = CreateNewClientEntry("Eve", "Eve Ng", "2/3/1980", "F", edict_, std::string("moved"));
  const auto record = ReadClientFile(folders_.path("Eve/CLIENT").string());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->At("client.clientid"), "Eve");
  EXPECT_EQ(record->At("info.origindate"), "20311201");
  EXPECT_EQ(record->At("info.remark"), "moved");
  EXPECT_EQ(record->At("client.xguid"), "04HLARU9MF6WW0938MKQKAWDVU");
  EXPECT_EQ(written.At("Info.OriginDate"), "20311201");
  EXPECT_EQ(written.size(), 7u);
}

TEST_F(ClientEntryTest, TheRegistryNamesTheFolderAndTheIdCheck) {
  // The registry's installation, not the host's default folders, decides
  // where the client goes and which folders already exist.
  const ClientRegistry registry = ClientRegistry::FromEdict(edict_);
  // Folder "Taken" on disk makes "taken" refused, so the check ignores letter case. " Free " is
  // trimmed to "Free". A different installation knows nothing of these folders, so "Free" passes
  // there too.
  fs::create_directories(folders_.path("Taken"));
  EXPECT_EQ(AcceptClientId("taken", {}, registry.installation()), std::nullopt);
  EXPECT_EQ(AcceptClientId(" Free ", {}, registry.installation()), "Free");
  EXPECT_EQ(AcceptClientId("Free", {}, common::Installation("C:\\Elsewhere")), "Free");

  // With no remark given, the written record has no Info.Remark entry. Once the folder "Free"
  // exists, "free" is refused just as "taken" was.
  const ConfigDict written = CreateClientEntry(
      registry, {.id = "Free", .full_name = "Fay Free", .birth_date = "1/2/51", .sex = "U"});
  EXPECT_EQ(written.At("client.clientid"), "Free");
  EXPECT_FALSE(written.Contains("Info.Remark"));
  const auto record = GetClientFile(folders_.path("Free").string());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->At("client.fullname"), "Fay Free");
  EXPECT_EQ(record->At("client.dateofbirth"), "1/2/51");
  EXPECT_EQ(AcceptClientId("free", {}, registry.installation()), std::nullopt);
}

#ifndef _WIN32
// Windows has no file-size limit to make a write fail as a full disk does.
// A file-size limit of zero makes every write of the identity file fail, as
// a full disk would.
class NoRoomForFiles {
 public:
  // getrlimit saves the current limits so the destructor can put them back. Only the soft limit
  // drops to zero and the hard limit stays, so raising it again needs no privilege.
  NoRoomForFiles() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomForFiles() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

// The inner block lifts the limit before the checks run. The failed write must take away the
// folder "eve" that the call made, but leave the unrelated keep.txt.
TEST_F(ClientEntryTest, FailedWriteRemovesTheFolderItCreated) {
  {
    NoRoomForFiles full;
    EXPECT_THROW(CreateNewClientEntry("eve", "Eve", "2/3/1980", "F", edict_), platform::FileError);
  }
  EXPECT_FALSE(fs::exists(folders_.path("eve")));
  EXPECT_TRUE(fs::exists(folders_.path("keep.txt")));
}

// When "eve" existed before the call, the failed write leaves it in place and empty: cleanup
// removes only what the call itself created.
TEST_F(ClientEntryTest, FailedWriteKeepsAFolderThatWasThere) {
  fs::create_directories(folders_.path("eve"));
  {
    NoRoomForFiles full;
    EXPECT_THROW(CreateNewClientEntry("eve", "Eve", "2/3/1980", "F", edict_), platform::FileError);
  }
  EXPECT_TRUE(fs::is_directory(folders_.path("eve")));
  EXPECT_TRUE(fs::is_empty(folders_.path("eve")));
}

#endif

}  // namespace
}  // namespace vantrel::clients
