// Client folders, identity files, the scan and the GUID repair, on real
// folders with mixed-case names and DOS attributes.

#include "clients/client_registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client_folders_support.h"
#include "clients/archive_clients.h"
#include "clients/client_index.h"
#include "clients/guid_codes.h"
#include "clients/registry_environment.h"
#include "formats/object_stream.h"
#include "platform/files.h"
#include "platform/guid.h"
#ifndef _WIN32
#include "support/flush_counter.h"
#endif

namespace vantrel::clients {
namespace {

using testing::ClientFolders;

// A 26-character GUID code that "Bob" and "alice" both carry in the population, and that "New"
// carries in the explicit-registry scan.
constexpr const char* kCodeBob = "0123456789ABCDEFGHJKLMNPQR";
// The only GUID the test source hands out; every repaired file gets the code xconvert makes from
// it.
constexpr const char* kFixedGuid = "{00112233-4455-6677-8899-AABBCCDDEEFF}";

// Lists the keys in the dictionary's own iteration order, which the tests compare with the
// expected order.
std::vector<std::string> Ids(const ClientDict& clients) {
  std::vector<std::string> ids;
  for (const auto& [id, entry] : clients) ids.emplace_back(id);
  return ids;
}

// Counts the busy notices a scan shows.
class CountingReporter : public RegistryReporter {
 public:
  // Records each notice text and counts open notices; `open` is back at 0 only when every
  // BeginBusy has been matched by an EndBusy.
  void BeginBusy(const std::string& text) override {
    texts.push_back(text);
    ++open;
  }
  void EndBusy() override { --open; }
  std::vector<std::string> texts;
  int open = 0;
};

class ClientRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!folders_.usable()) GTEST_SKIP() << "no file system with user extended attributes";
    // Every GUID drawn comes through this source, so guids_made_ counts the codes made.
    platform::SetGuidSourceForTesting([this] {
      ++guids_made_;
      return std::string(kFixedGuid);
    });
    ResetRegistryEnvironment();
  }
  void TearDown() override {
    platform::SetGuidSourceForTesting({});
    ResetRegistryEnvironment();
  }

  // The folders of the registry's edge cases.
  void Population() {
    // Bob's id "bob" matches its folder in another letter case; the file in "alice" names
    // "alicia", a different id.
    folders_.Client("Bob", "bob", "Bob Brown", kCodeBob);
    folders_.Stages("Bob", "SMR", "stages.5");
    folders_.Stages("Bob", "EXP", "Stages.8z");
    folders_.Client("alice", "alicia", "Alice Other", kCodeBob);  // id names another folder
    folders_.Stages("alice", "SMR");
    // Carl uses lower-case section and key names and an identity file named "Client"; dora's file
    // is named "client." and has no FullName.
    folders_.Identity("Carl", "[client]\nclientid=carl\nfullname=Carl Case\nxguid=ABC\n", "Client");
    folders_.Stages("Carl", "AT", "STAGES.14");
    folders_.Identity("dora", "[CLIENT]\nCLIENTID=Dora\nxguid=DDD\n", "client.");
    folders_.Client("Empty", "Empty", "No Plans", "EEE");
    // Empty gets a class folder with no stages file in it.
    std::filesystem::create_directories(folders_.path("Empty/SMR"));
    folders_.Client("Hidden", "Hidden", "Hidden One", "HHH");
    // Hidden, Sys and Both carry the hidden bit, the system bit and both bits; Sys's id "somebody"
    // differs from its folder.
    folders_.Attribute("Hidden", "0x2");
    folders_.Client("Sys", "somebody", "System One", "SSS");
    folders_.Attribute("Sys", "0x4");
    folders_.Client("Both", "Both", "Both Bits", "BBB");
    folders_.Attribute("Both", "0x6");
    // NoIdentity has a class folder but no identity file, NoId has a file without a ClientID,
    // Broken has a key before any section, and Clients.index is a plain file among the folders.
    std::filesystem::create_directories(folders_.path("NoIdentity/SMR"));
    folders_.Identity("NoId", "[Client]\nFullName = Nobody\n");
    folders_.Identity("Broken", "FullName = before any section\n");
    folders_.Raw("Clients.index", "a file, not a client folder");
  }

  ClientFolders folders_;
  int guids_made_ = 0;
};

TEST_F(ClientRegistryTest, LiveScanKeepsClientsWhoseFileNamesTheirFolder) {
  Population();
  CountingReporter reporter;
  // Only folders whose file gives a ClientID naming the folder, in any letter case, survive:
  // alicia, the marked folders, NoIdentity, NoId, Broken and the index file drop out. The order
  // bob, carl, Dora, Empty ignores case, where plain byte order would put Dora and Empty first. A
  // missing FullName reads as empty, and an empty class folder adds no class.
  const ClientDict clients = makeCDlist(&reporter, folders_.Edict());
  EXPECT_EQ(Ids(clients), (std::vector<std::string>{"bob", "carl", "Dora", "Empty"}));
  EXPECT_EQ(clients.At("bob"), (ClientEntry{"bob", "Bob Brown", kCodeBob, {"SMR", "EXP"}}));
  EXPECT_EQ(clients.At("carl").classes, std::vector<std::string>{"AT"});
  EXPECT_EQ(clients.At("Dora").full_name, "");
  EXPECT_TRUE(clients.At("Empty").classes.empty());
  // The scan shows one notice and closes it again.
  EXPECT_EQ(reporter.texts, std::vector<std::string>{"Busy examining client files..."});
  EXPECT_EQ(reporter.open, 0);
}

TEST_F(ClientRegistryTest, ShamScanListsOnlyHiddenAndSystemFoldersWhateverTheirIds) {
  Population();
  // A sham scan keeps only folders with the hidden or the system bit and lists them by their ids,
  // so Sys appears as "somebody".
  const ClientDict clients = ShamClientList(nullptr, folders_.Edict());
  EXPECT_EQ(Ids(clients), (std::vector<std::string>{"Both", "Hidden", "somebody"}));
}

TEST_F(ClientRegistryTest, PatternScanLooksInTheNamedFolder) {
  Population();
  common::Edict elsewhere;
  // DATAPATH points to a missing folder. A pattern ending in "\*" still scans the folder it names,
  // with no pattern the missing folder yields no clients, and the bare folder path as a pattern
  // throws invalid_argument.
  elsewhere.SetText("DATAPATH", (folders_.path("") / "missing").string());
  const ClientDict clients = makeCDlist(nullptr, elsewhere, folders_.data() + "\\*");
  EXPECT_EQ(Ids(clients), (std::vector<std::string>{"bob", "carl", "Dora", "Empty"}));
  EXPECT_TRUE(makeCDlist(nullptr, elsewhere).empty());
  EXPECT_THROW(makeCDlist(nullptr, elsewhere, folders_.data()), std::invalid_argument);
}

TEST_F(ClientRegistryTest, LaterFolderWithTheSameIdReplacesTheEntry) {
  // Two folders name id "Twin". Unmarked, neither appears in a sham scan; once both are hidden,
  // one entry remains, holding the later folder's name "Second".
  folders_.Client("twin", "Twin", "First", "AAA");
  folders_.Client("Twin2", "Twin", "Second", "BBB");
  const ClientDict clients = ShamClientList(nullptr, folders_.Edict());
  EXPECT_TRUE(clients.empty());  // neither folder is hidden
  folders_.Attribute("twin", "0x2");
  folders_.Attribute("Twin2", "0x2");
  const ClientDict sham = ShamClientList(nullptr, folders_.Edict());
  ASSERT_EQ(sham.size(), 1u);
  EXPECT_EQ(sham.At("Twin").full_name, "Second");
}

TEST_F(ClientRegistryTest, ScanRepairsAnOldIdentityFileOnce) {
  // The old file has a comment, mixed-case names and no xguid. The first scan gives it the
  // 26-character code and rewrites it with a lower-case section and keys, CR LF line ends and no
  // comment, keeping the Info entries. It also rebuilds the index with the new code.
  folders_.Identity("Old", "; written long ago\n[Client]\nClientID = Old\nFullName = Olga Old\n"
                           "[Info]\nOriginDate = yyyymmdd\nRemark = kept\n");
  folders_.Stages("Old", "SMR");
  const std::string code = *xconvert(kFixedGuid);

  const ClientDict first = makeCDlist(nullptr, folders_.Edict());
  EXPECT_EQ(first.At("Old").guid_code, code);
  EXPECT_EQ(code.size(), 26u);
  const std::string repaired = folders_.Read("Old/CLIENT");
  EXPECT_EQ(repaired.find(';'), std::string::npos);
  EXPECT_NE(repaired.find("[client]\r\n"), std::string::npos);
  EXPECT_NE(repaired.find("xguid=" + code + "\r\n"), std::string::npos);
  EXPECT_NE(repaired.find("origindate=yyyymmdd\r\n"), std::string::npos);
  EXPECT_NE(repaired.find("remark=kept\r\n"), std::string::npos);
  EXPECT_EQ(repaired.find("Client]"), std::string::npos);
  // The index was rebuilt with the new code.
  const auto index = ClientDictFromStream(formats::ReadObjectStream(folders_.Read("Clients.index")));
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->At("Old").guid_code, code);

  // The second scan finds the code and leaves the file byte for byte. It draws no further GUID, so
  // exactly one was ever made.
  const ClientDict second = makeCDlist(nullptr, folders_.Edict());
  EXPECT_EQ(second.At("Old").guid_code, code);
  EXPECT_EQ(folders_.Read("Old/CLIENT"), repaired);
  EXPECT_EQ(guids_made_, 1);
}

#ifndef _WIN32  // counts flushes by standing in for the C library's fsync
// The first scan of an old installation rewrites every identity file; the
// rewrites share their flushes instead of paying two each.
TEST_F(ClientRegistryTest, FirstScanOfManyOldIdentityFilesFlushesForAllAtOnceUnderTheNotice) {
  constexpr int kOld = 40;
  // Forty old files, each without an xguid, so the first scan must rewrite all of them with the
  // same fixed code.
  for (int i = 0; i < kOld; ++i) {
    const std::string id = "Old" + std::to_string(100 + i);
    folders_.Identity(id, "; old\n[Client]\nClientID = " + id + "\nFullName = Person " + std::to_string(i) + "\n");
  }
  // Reads the flush counter when the notice opens and when it first closes; a later EndBusy does
  // not move at_end.
  struct FlushWatch : RegistryReporter {
    void BeginBusy(const std::string&) override { at_begin = testing::FlushCalls(); }
    void EndBusy() override {
      if (at_end < 0) at_end = testing::FlushCalls();
    }
    long at_begin = -1;
    long at_end = -1;
  } watch;
  const std::string code = *xconvert(kFixedGuid);
  const long before = testing::FlushCalls();
  const ClientDict clients = makeCDlist(&watch, folders_.Edict());
  // Counts every flush made during the scan, the index write included.
  const long flushes = testing::FlushCalls() - before;

  ASSERT_EQ(clients.size(), static_cast<size_t>(kOld));
  for (const auto& [id, entry] : clients) {
    EXPECT_EQ(entry.guid_code, code) << id;
    // Each file on disk carries the line "xguid=<code>" ending in CR LF.
    EXPECT_NE(folders_.Read(std::string(id) + "/CLIENT").find("xguid=" + code + "\r\n"), std::string::npos) << id;
  }
  // Two for the identity files, two for the index written afterwards;
  // one flush of each file and its folder would be 2 * kOld + 2.
  EXPECT_LE(flushes, 6) << "flushes for " << kOld << " repaired files";
  // The files are on disk before the notice goes.
  EXPECT_GE(watch.at_end - watch.at_begin, 2);
  const auto index = ClientDictFromStream(formats::ReadObjectStream(folders_.Read("Clients.index")));
  ASSERT_TRUE(index.has_value());
  // The index written after the scan parses to exactly the scanned clients.
  EXPECT_EQ(*index, clients);
}
#endif

TEST_F(ClientRegistryTest, IdentityFileAboveTheSizeCapIsSkippedLikeAnUnreadableOne) {
  folders_.Client("Bob", "bob", "Bob Brown", kCodeBob);
  // Well-formed, but for a comment that makes it larger than any identity file.
  folders_.Raw("Huge/CLIENT", "[Client]\r\nClientID = Huge\r\nxguid = HHH\r\n;" +
                                  std::string(platform::kSmallHostFileCap, 'x') + "\r\n");
  EXPECT_EQ(Ids(makeCDlist(nullptr, folders_.Edict())), std::vector<std::string>{"bob"});
  EXPECT_FALSE(ReadClientFile(folders_.path("Huge/CLIENT").string()).has_value());
  EXPECT_FALSE(GetClientFile(folders_.path("Huge").string()).has_value());
  EXPECT_TRUE(GetClientFile(folders_.path("Bob").string()).has_value());
}

// `expected` is the code UpdateClientGUIDEntry returns, and `file_changes` says whether the
// identity file is rewritten, which is also exactly when the index must appear.
struct RepairRow {
  const char* name;
  const char* folder;           // created with `text` as its identity file unless empty
  const char* text;
  int expected;
  bool file_changes;
};

// Rows print as their names in test output.
void PrintTo(const RepairRow& row, std::ostream* out) { *out << row.name; }

class GuidRepairTest : public ClientRegistryTest, public ::testing::WithParamInterface<RepairRow> {};

TEST_P(GuidRepairTest, AnswersItsCodeAndTouchesOnlyFilesThatLackACode) {
  const RepairRow& row = GetParam();
  if (*row.text != '\0') folders_.Identity(row.folder, row.text);
  // The folder is made even when no file is written, so MissingFile tests a folder without an
  // identity file; for the other rows it already exists.
  std::filesystem::create_directories(folders_.path(row.folder));
  const std::string before = folders_.Exists(std::string(row.folder) + "/CLIENT")
                                 ? folders_.Read(std::string(row.folder) + "/CLIENT")
                                 : "";
  EXPECT_EQ(UpdateClientGUIDEntry(row.folder, folders_.Edict()), row.expected);
  const std::string after = folders_.Exists(std::string(row.folder) + "/CLIENT")
                                ? folders_.Read(std::string(row.folder) + "/CLIENT")
                                : "";
  EXPECT_EQ(after != before, row.file_changes);
  // Only a repair that adds a code rebuilds the index. A file that already has a code, lacks a
  // ClientID or does not parse leaves both the file and the index as they were.
  EXPECT_EQ(folders_.Exists("Clients.index"), row.file_changes);
  if (row.file_changes) {
    EXPECT_NE(after.find("xguid=" + *xconvert(kFixedGuid)), std::string::npos);
  }
}

// An unparseable file answers kGuidNoClientId, like a file without a ClientID. A file lacking only
// the code answers kGuidPresent once it has been given one.
INSTANTIATE_TEST_SUITE_P(
    Rows, GuidRepairTest,
    ::testing::Values(RepairRow{"MissingFile", "ghost", "", kGuidNoIdentityFile, false},
                      RepairRow{"NoClientId", "anon", "[Client]\nFullName = A\n", kGuidNoClientId, false},
                      RepairRow{"Unparseable", "bad", "no header\n", kGuidNoClientId, false},
                      RepairRow{"HasCode", "kept", "[Client]\nClientID = kept\nxguid = XYZ\n", kGuidPresent, false},
                      RepairRow{"LacksCode", "old", "[Client]\nClientID = old\n", kGuidPresent, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientRegistryTest, RewritingARecordInItsOwnFileHoldsExactlyItsEntries) {
  folders_.Identity("Ann", "# comment\n[Client]\nClientID = Ann\nFullName = Ann Lee ; note\n[Extra]\nKeep = 1\n");
  std::optional<ConfigDict> record = GetClientFile(folders_.path("Ann").string());
  ASSERT_TRUE(record.has_value());
  record->Set("pcode", "SMR");
  record->Set("client.fullname", "Ann Lee-Smith");
  record->Erase("extra.keep");
  // Writing back to the record's own file rebuilds it from the entries alone. The comment goes,
  // section and keys come out in lower case, the erased Extra entry takes its section with it, and
  // the pcode entry is not written and is erased from the record.
  EXPECT_EQ(WriteClientFile(*record, folders_.Edict()), 0);
  EXPECT_FALSE(record->Contains("pcode"));
  // The file starts with a blank line before "[client]", and every line ends in CR LF.
  EXPECT_EQ(folders_.Read("Ann/CLIENT"), "\r\n[client]\r\nclientid=Ann\r\nfullname=Ann Lee-Smith\r\n");
}

TEST_F(ClientRegistryTest, WritingToAnotherFileMergesIntoTheRecordsOwnLines) {
  folders_.Identity("Ann", "# comment\n[Client]\nClientID = Ann\nFullName = Ann Lee\n");
  std::optional<ConfigDict> record = GetClientFile(folders_.path("Ann").string());
  ASSERT_TRUE(record.has_value());
  record->Set("client.xguid", "CODE");
  const std::string copy = folders_.path("copy.ini").string();
  // A different target file starts from the record's own file: its comment and original section
  // stay, with the blanks around "=" removed. Entries it lacks, here xguid, are appended in a new
  // "[client]" section, and Ann's own file is left as it was.
  EXPECT_EQ(WriteClientFile(*record, folders_.Edict(), copy), 0);
  EXPECT_EQ(folders_.Read("copy.ini"), "# comment\r\n[Client]\r\nClientID=Ann\r\nFullName=Ann Lee\r\n"
                                       "\r\n[client]\r\nxguid=CODE\r\n");
  EXPECT_EQ(folders_.Read("Ann/CLIENT"), "# comment\r\n[Client]\r\nClientID = Ann\r\nFullName = Ann Lee\r\n");
}

TEST_F(ClientRegistryTest, NewRecordGoesToItsFolderUnderTheDataPath) {
  std::filesystem::create_directories(folders_.path("Neo"));
  ConfigDict record{{"client.clientid", "Neo"}, {"Info.OriginDate", "yyyymmdd"}};
  // A record with no source file goes to DATAPATH/<clientid>/CLIENT. Keys keep the case they have
  // in the record, so "Info.OriginDate" writes "[Info]" and "OriginDate".
  EXPECT_EQ(WriteClientFile(record, folders_.Edict()), 0);
  EXPECT_EQ(folders_.Read("Neo/CLIENT"), "\r\n[client]\r\nclientid=Neo\r\n\r\n[Info]\r\nOriginDate=yyyymmdd\r\n");
  ConfigDict nameless{{"client.fullname", "X"}};
  // Without client.clientid there is no folder to write to, and the call throws invalid_argument.
  EXPECT_THROW(WriteClientFile(nameless, folders_.Edict()), std::invalid_argument);
}

TEST_F(ClientRegistryTest, ReadersGiveNoValueForWhatTheyCannotUse) {
  folders_.Identity("NoId", "[Client]\nFullName = Nobody\n");
  folders_.Identity("Bad", "FullName = before any section\n");
  // GetClientFile takes a folder and gives nothing without a ClientID. ReadClientFile takes the
  // file and still returns a record without one, but nothing for a file that fails to parse or
  // does not exist.
  EXPECT_FALSE(GetClientFile(folders_.path("NoId").string()).has_value());
  EXPECT_TRUE(ReadClientFile(folders_.path("NoId/CLIENT").string()).has_value());
  EXPECT_FALSE(ReadClientFile(folders_.path("Bad/CLIENT").string()).has_value());
  EXPECT_FALSE(ReadClientFile(folders_.path("Nowhere/CLIENT").string()).has_value());
}

}  // namespace
}  // namespace vantrel::clients

namespace vantrel::clients {
namespace {

// The registry as a value: its scan reads and reports, the index module
// writes, and nothing depends on the registry environment.
class ExplicitRegistryTest : public ::testing::Test {
 protected:
  // These tests pass a registry value explicitly. The environment is reset around them, so any
  // result must come from the registry.
  void SetUp() override {
    platform::SetGuidSourceForTesting([] { return std::string(kFixedGuid); });
    ResetRegistryEnvironment();
  }
  void TearDown() override {
    platform::SetGuidSourceForTesting({});
    ResetRegistryEnvironment();
  }

  // Builds a registry on the folders' installation, with ARCHIVES naming the folders' archive path
  // and the given selection mode.
  static ClientRegistry RegistryOf(const ClientFolders& folders, std::string_view selection_mode = "All") {
    common::Edict edict = folders.Edict();
    edict.SetText("ARCHIVES", folders.archives());
    return ClientRegistry(common::Installation::FromEdict(edict), {.selection = std::string(selection_mode)});
  }

  ClientFolders first_;
  ClientFolders second_;
};

TEST_F(ExplicitRegistryTest, ScanOnlyReadsAndNamesTheFilesThatNeedACode) {
  first_.Client("Old", "Old", "Old Timer", std::nullopt);
  first_.Client("New", "New", "New Comer", kCodeBob);
  const std::string before = first_.Read("Old/CLIENT");
  const ClientRegistry registry = RegistryOf(first_);

  // A live scan leaves "Old" unwritten and lists it with kUnknownGuidCode. It names Old once among
  // missing_guids, with its record and `listed` set.
  ScanFindings findings = registry.Scan(ScanKind::kLive);
  EXPECT_EQ(first_.Read("Old/CLIENT"), before);
  EXPECT_EQ(findings.clients.At("Old").guid_code, kUnknownGuidCode);
  ASSERT_EQ(findings.missing_guids.size(), 1u);
  EXPECT_EQ(findings.missing_guids[0].record.At("client.clientid"), "Old");
  EXPECT_TRUE(findings.missing_guids[0].listed);

  // RepairGuids writes the code, updates the listed entry in the findings and returns the count,
  // 1, but leaves the index alone.
  EXPECT_EQ(registry.RepairGuids(findings), 1);
  const std::string code = *xconvert(kFixedGuid);
  EXPECT_EQ(findings.clients.At("Old").guid_code, code);
  EXPECT_NE(first_.Read("Old/CLIENT").find("xguid=" + code), std::string::npos) << first_.Read("Old/CLIENT");
  // Writing the index is the index module's part, never the registry's.
  EXPECT_FALSE(first_.Exists("Clients.index"));
  EXPECT_FALSE(first_.Exists("Clients.indexWORK"));
}

TEST_F(ExplicitRegistryTest, ARepairedFileOfAReplacedEntryLeavesTheListedCodeAlone) {
  // Two folders whose files name one client (a sham scan keeps both): the
  // later one is listed, the earlier one still gets its code on disk.
  if (!first_.usable()) GTEST_SKIP() << "no file system with user extended attributes";
  // Both folders name "twin", and the sham scan lists "b", so the missing code found in "a"
  // belongs to an entry that is not listed.
  first_.Client("a", "twin", "First Twin", std::nullopt);
  first_.Client("b", "twin", "Second Twin", "KEPTCODE");
  first_.Attribute("a", "0x2");
  first_.Attribute("b", "0x2");
  const ClientRegistry registry = RegistryOf(first_);
  ScanFindings findings = registry.Scan(ScanKind::kSham);
  ASSERT_EQ(findings.missing_guids.size(), 1u);
  EXPECT_FALSE(findings.missing_guids[0].listed);
  // The repair still writes a's file and counts it, but the listed entry keeps "KEPTCODE".
  EXPECT_EQ(registry.RepairGuids(findings), 1);
  EXPECT_EQ(findings.clients.At("twin").guid_code, "KEPTCODE");
  EXPECT_NE(first_.Read("a/CLIENT").find("xguid"), std::string::npos);
}

TEST_F(ExplicitRegistryTest, TwoRegistriesListTheirOwnClientsWhateverTheEnvironmentSays) {
  first_.Client("Ann", "Ann", "Ann Archer", "CODEANN");
  second_.Client("Zed", "Zed", "Zed Zimmer", "CODEZED");
  // The environment names neither folder and shows names in full.
  SetEdict(common::Edict{});
  // Each registry reads only its own folders and writes its own Clients.index. Selection "G" shows
  // the code and "F" masks all but the first word, whatever the empty environment holds.
  const ClientRegistry one = RegistryOf(first_, "G");
  const ClientRegistry two = RegistryOf(second_, "F");
  // A plain line holds its text, the id and an empty class code.
  EXPECT_EQ(ListClientLines(one, ProtocolMode::kPlain),
            (std::vector<ClientLine>{{ClientLineText("Ann", "CODEANN"), "Ann", ""}}));
  EXPECT_EQ(ListClientLines(two, ProtocolMode::kPlain),
            (std::vector<ClientLine>{{ClientLineText("Zed", "Zed Z*****"), "Zed", ""}}));
  EXPECT_TRUE(first_.Exists("Clients.index"));
  EXPECT_TRUE(second_.Exists("Clients.index"));
}

TEST_F(ExplicitRegistryTest, ArchivesComeFromTheRegistrysInstallation) {
  first_.Archive("smith.zip", {{"smith/CLIENT", "[Client]\nClientID = smith\nFullName = Sam Smith\n"}});
  SetEdict(common::Edict{});  // archives of the host's default folder
  CountingReporter reporter;
  // The archive sits in the first folders' Archives folder while the environment points to the
  // host's default. The list must still find "smith", show one kScanBusyText notice and close it.
  const std::vector<ClientLine> lines = ListArchiveClientLines(RegistryOf(first_, "F").WithReporter(&reporter));
  EXPECT_EQ(lines, (std::vector<ClientLine>{{ArchiveLineText("smith", "Sam S****"), "smith", ""}}));
  EXPECT_EQ(reporter.texts, std::vector<std::string>{std::string(kScanBusyText)});
  EXPECT_EQ(reporter.open, 0);
}

// What a single repair answers, and that only the index module rebuilds.
struct GuidRepairRow {
  const char* name;
  // A null text means no identity file is written; `expected` is what RepairGuid answers for the
  // file.
  const char* text;  // the identity file, or null for none
  GuidRepair expected;
};

class RegistryGuidRepairTest : public ExplicitRegistryTest, public ::testing::WithParamInterface<GuidRepairRow> {};

TEST_P(RegistryGuidRepairTest, AnswersWhatBecameOfTheFile) {
  const GuidRepairRow& row = GetParam();
  if (row.text != nullptr) first_.Identity("c", row.text);
  const ClientRegistry registry = RegistryOf(first_);
  const std::string file = registry.IdentityFile("c");
  // RepairGuid alone never writes the index. For a file it has just given a code,
  // RepairGuidAndIndex then answers kPresent and adds nothing, so there is still no index; the
  // other rows answer the same both times.
  EXPECT_EQ(registry.RepairGuid(file), row.expected);
  EXPECT_FALSE(first_.Exists("Clients.index"));
  EXPECT_EQ(RepairGuidAndIndex(registry, file), row.expected == GuidRepair::kAdded ? GuidRepair::kPresent : row.expected);
  EXPECT_FALSE(first_.Exists("Clients.index"));  // nothing was added the second time
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryGuidRepairTest,
    ::testing::Values(GuidRepairRow{"Missing", nullptr, GuidRepair::kNoIdentityFile},
                      GuidRepairRow{"NoClientId", "[Client]\nFullName = A\n", GuidRepair::kNoClientId},
                      GuidRepairRow{"HasCode", "[Client]\nClientID = c\nxguid = XYZ\n", GuidRepair::kPresent},
                      GuidRepairRow{"LacksCode", "[Client]\nClientID = c\n", GuidRepair::kAdded}),
    [](const ::testing::TestParamInfo<GuidRepairRow>& info) { return std::string(info.param.name); });

TEST_F(ExplicitRegistryTest, RepairThroughTheIndexModuleRebuildsTheIndex) {
  first_.Identity("c", "[Client]\nClientID = c\n");
  const ClientRegistry registry = RegistryOf(first_);
  // Through RepairGuidAndIndex, a file lacking a code gets one and the index is written; loading
  // the index shows the new code for "c".
  EXPECT_EQ(RepairGuidAndIndex(registry, registry.IdentityFile("c")), GuidRepair::kAdded);
  ASSERT_TRUE(first_.Exists("Clients.index"));
  EXPECT_EQ(LoadIndex(registry).At("c").guid_code, *xconvert(kFixedGuid));
}

}  // namespace
}  // namespace vantrel::clients
