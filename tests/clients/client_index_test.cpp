// The client index as a cache of the live scan, and the list lines built
// from it.

#include "clients/client_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "client_folders_support.h"
#include "clients/registry_environment.h"
#include "formats/object_stream.h"
#include "platform/files.h"
#include "platform/guid.h"

namespace vantrel::clients {
namespace {

using formats::StreamValue;
using testing::ClientFolders;

// Wraps raw bytes as a stream value; the rows and settings below build their fields with it.
StreamValue B(std::string_view bytes) { return StreamValue::Bytes(bytes); }

class ClientIndexTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh registry environment and four client folders: "Bob" and "alice"
  // with stages files, "Carl" without, and "Hidden" marked hidden with "0x2". Folder "alice" holds
  // id "Alice", so an id may differ from its folder in letter case.
  void SetUp() override {
    if (!folders_.usable()) GTEST_SKIP() << "no file system with user extended attributes";
    ResetRegistryEnvironment();
    folders_.Client("Bob", "bob", "Bob Brown", "CODEBOB");
    folders_.Stages("Bob", "SMR");
    folders_.Stages("Bob", "EXP", "Stages.8z");
    folders_.Client("alice", "Alice", "Pat Lee Morgan", "CODEALICE");
    folders_.Stages("alice", "AT");
    folders_.Client("Carl", "carl", "Carl  Case", "CODECARL");  // no stages files
    folders_.Client("Hidden", "Hidden", "Hidden One", "HHH");
    folders_.Stages("Hidden", "SMR");
    folders_.Attribute("Hidden", "0x2");
  }
  void TearDown() override { ResetRegistryEnvironment(); }

  // Parses Clients.index as it is on disk. A file that does not parse records a test failure and
  // yields an empty dictionary, so the test can go on.
  ClientDict IndexOnDisk() {
    auto clients = ClientDictFromStream(formats::ReadObjectStream(folders_.Read("Clients.index")));
    EXPECT_TRUE(clients.has_value());
    return clients.value_or(ClientDict{});
  }
  // Puts the given settings into the data folder's edict and makes that the registry environment,
  // which makeClist reads when it is given no registry.
  void UseSettings(std::initializer_list<std::pair<const char*, const char*>> settings) {
    common::Edict edict = folders_.Edict();
    StreamValue dict = StreamValue::Dict();
    for (const auto& [name, value] : settings) dict.Set(B(name), B(value));
    edict.SetSettings(dict);
    SetEdict(edict);
  }

  ClientFolders folders_;
};

// A stale work file must not survive. The rebuild writes through Clients.indexWORK and leaves only
// Clients.index, byte for byte the binary encoding of its contents. The ids are Alice, bob and
// carl: Hidden is left out of a live scan, and bob's classes keep the order SMR, EXP rather than
// sorted order.
TEST_F(ClientIndexTest, RebuildWritesTheScanThroughTheWorkFile) {
  folders_.Raw("Clients.indexWORK", "stale work file");
  NewClientIndexNeeded(nullptr, folders_.Edict(), IndexUpdate::kRebuild);
  EXPECT_FALSE(folders_.Exists("Clients.indexWORK"));
  const ClientDict index = IndexOnDisk();
  EXPECT_TRUE(folders_.Read("Clients.index") ==
              formats::WriteObjectStream(ClientDictToStream(index), formats::StreamForm::kBinary));
  EXPECT_EQ(index.Keys(), (std::vector<std::string>{"Alice", "bob", "carl"}));
  EXPECT_EQ(index.At("bob"), (ClientEntry{"bob", "Bob Brown", "CODEBOB", {"SMR", "EXP"}}));
  EXPECT_EQ(index, makeCDlist(nullptr, folders_.Edict()));

  // kDelete removes the index, and a second delete with nothing to remove must not fail.
  NewClientIndexNeeded(nullptr, folders_.Edict(), IndexUpdate::kDelete);
  EXPECT_FALSE(folders_.Exists("Clients.index"));
  NewClientIndexNeeded(nullptr, folders_.Edict(), IndexUpdate::kDelete);  // nothing there: no error
}

// The cache names "ghost", which has no folder, and loading returns it unchanged: a readable index
// is trusted without a scan.
TEST_F(ClientIndexTest, LoadingReadsTheCacheWithoutLookingAtTheFolders) {
  ClientDict cached;
  cached.Set("ghost", ClientEntry{"ghost", "Gone Client", "GGG", {"AT"}});
  folders_.Raw("Clients.index",
               formats::WriteObjectStream(ClientDictToStream(cached), formats::StreamForm::kBinary));
  EXPECT_EQ(_loadCdict(nullptr, folders_.Edict()), cached);
}

// With no index, loading scans under the notice and writes what it found. The second load reads
// that file and shows no notice.
TEST_F(ClientIndexTest, MissingIndexIsBuiltUnderTheBusyNotice) {
  struct Reporter : RegistryReporter {
    void BeginBusy(const std::string& text) override { shown.push_back(text); }
    void EndBusy() override {}
    std::vector<std::string> shown;
  } reporter;
  const ClientDict clients = _loadCdict(&reporter, folders_.Edict());
  EXPECT_EQ(reporter.shown, std::vector<std::string>{"Busy examining client files..."});
  EXPECT_EQ(clients, IndexOnDisk());
  reporter.shown.clear();
  _loadCdict(&reporter, folders_.Edict());
  EXPECT_TRUE(reporter.shown.empty());
}

// A stream value planted as the index; each row breaks one rule of the shape the loader accepts.
struct BadIndexRow {
  const char* name;
  StreamValue value;
};

// Rows print as their names in test output.
void PrintTo(const BadIndexRow& row, std::ostream* out) { *out << row.name; }

class BadIndexTest : public ClientIndexTest, public ::testing::WithParamInterface<BadIndexRow> {};

// Whatever the planted value, the load returns the live scan, and the rewritten file parses to the
// same clients.
TEST_P(BadIndexTest, IsRebuiltAndRewritten) {
  folders_.Raw("Clients.index", formats::WriteObjectStream(GetParam().value, formats::StreamForm::kBinary));
  const ClientDict clients = _loadCdict(nullptr, folders_.Edict());
  EXPECT_EQ(clients.Keys(), (std::vector<std::string>{"Alice", "bob", "carl"}));
  EXPECT_EQ(IndexOnDisk(), clients);
}

StreamValue Dict(StreamValue key, StreamValue value) {
  StreamValue dict = StreamValue::Dict();
  dict.Set(std::move(key), std::move(value));
  return dict;
}

// A good entry maps a byte-string id to four fields: three byte strings and a list of byte
// strings. Each row makes the loader rebuild: three or five fields, a number where a string
// belongs, a non-list for the classes, a number among them, a text value holding a non-ASCII
// letter, or a number key.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadIndexTest,
    ::testing::Values(
        BadIndexRow{"NotADictionary", StreamValue::List({B("bob")})},
        BadIndexRow{"ThreeElements", Dict(B("bob"), StreamValue::Tuple({B("bob"), B("B"), B("C")}))},
        BadIndexRow{"FiveElements",
                    Dict(B("bob"), StreamValue::Tuple({B("bob"), B("B"), B("C"), StreamValue::List(), B("x")}))},
        BadIndexRow{"NumberForName",
                    Dict(B("bob"), StreamValue::Tuple({B("bob"), StreamValue::Int(1), B("C"), StreamValue::List()}))},
        BadIndexRow{"ClassesNotAList", Dict(B("bob"), StreamValue::Tuple({B("bob"), B("B"), B("C"), B("SMR")}))},
        BadIndexRow{"NumberAmongClasses", Dict(B("bob"), StreamValue::Tuple({B("bob"), B("B"), B("C"),
                                                                            StreamValue::List({StreamValue::Int(3)})}))},
        BadIndexRow{"NonAsciiText", Dict(B("bob"), StreamValue::Tuple({B("bob"), StreamValue::Text("Zo\xC3\xAB"),
                                                                      B("C"), StreamValue::List()}))},
        BadIndexRow{"NumberKey", Dict(StreamValue::Int(5), StreamValue::Tuple({B("bob"), B("B"), B("C"),
                                                                              StreamValue::List()}))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientIndexTest, UndecodableIndexIsRebuilt) {
  // Each of these byte strings fails to decode, so every load falls back to the scan of three
  // clients and replaces the file.
  for (const std::string& bytes : {std::string("garbage"), std::string("\x80\x02}q\x00", 5), std::string()}) {
    folders_.Raw("Clients.index", bytes);
    EXPECT_EQ(_loadCdict(nullptr, folders_.Edict()).size(), 3u);
    EXPECT_EQ(IndexOnDisk().size(), 3u);
  }
}

// An index whose `records` records all share one name of `name_size` bytes
// through the stream's memo: small on disk, gigabytes when expanded.
std::string SharedNameIndex(size_t name_size, int records) {
  // Builds the stream by hand with records keyed "c0", "c1" and so on, each holding its id, a name
  // and "CODE". Short strings are written as a marker byte, a one-byte length and the text, so ids
  // and "CODE" must stay under 256 bytes.
  std::string bytes = "}(";
  const auto short_bytes = [&](std::string_view text) {
    bytes += 'U';
    bytes += static_cast<char>(text.size());
    bytes += text;
  };
  for (int i = 0; i < records; ++i) {
    const std::string id = "c" + std::to_string(i);
    short_bytes(id);
    bytes += '(';
    short_bytes(id);
    // Only record 0 carries the name, its length written as four bytes lowest first (1000 becomes
    // E8 03 00 00). Every later record refers back to it with two bytes, so the file grows by only
    // a few bytes per record.
    if (i == 0) {
      bytes += 'T';
      for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((name_size >> shift) & 0xFF);
      bytes += std::string(name_size, 'N');
      bytes += "q\x01";
    } else {
      bytes += "h\x01";
    }
    short_bytes("CODE");
    bytes += "]t";
  }
  bytes += "u.";
  return bytes;
}

// There are 50 records sharing a 1000-byte name. The default limit accepts them, and so does 50 ×
// (1000 + 1024) = 101,200. 20,000 fails even though the name is stored once, because each record
// is charged its own 1000 bytes, 50,000 in all.
TEST_F(ClientIndexTest, SharedStringsAreChargedEachTimeARecordHoldsThem) {
  const StreamValue shared = formats::ReadObjectStream(SharedNameIndex(1000, 50));
  ASSERT_EQ(shared.size(), 50u);
  EXPECT_TRUE(ClientDictFromStream(shared).has_value());
  EXPECT_TRUE(ClientDictFromStream(shared, 50 * (1000 + 1024)).has_value());
  EXPECT_FALSE(ClientDictFromStream(shared, 20 * 1000).has_value());
}

#ifndef _WIN32  // a limit on the address space of a forked child
TEST_F(ClientIndexTest, IndexSharingAHugeNameIsRebuiltWithinTheMemoryOfAScan) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit this test sets";
#endif
  // 1 MiB shared by 4,000 records: a 1.1 MB file that would expand to 4 GB.
  folders_.Raw("Clients.index", SharedNameIndex(size_t{1} << 20, 4000));
  const std::string data = folders_.data();
  // Flushing all streams before fork keeps buffered output from being written twice, once by each
  // process.
  std::fflush(nullptr);
  const pid_t pid = fork();
  // Only the child runs this branch. Exit code 0 means the rebuild listed the three clients, 102 a
  // wrong list and 101 an exception. _exit leaves without running the exit handlers and
  // destructors copied from the parent.
  if (pid == 0) {
    const rlimit limit{size_t{1} << 30, size_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    int code = 100;
    try {
      common::Edict edict;
      edict.SetText("DATAPATH", data);
      // The edict is rebuilt from the path copied before the fork, so the child uses nothing but
      // the data folder.
      code = _loadCdict(nullptr, edict).Keys() == std::vector<std::string>{"Alice", "bob", "carl"} ? 0 : 102;
    } catch (...) {
      code = 101;  // the failure escaped the rebuild
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal fails here. After a clean exit, the parent checks that the child's
  // rebuild left a readable index with the three clients.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(IndexOnDisk().Keys(), (std::vector<std::string>{"Alice", "bob", "carl"}));
}
#endif

TEST_F(ClientIndexTest, IndexLargerThanItsCapIsRebuilt) {
  // A valid index padded past the cap with bytes after its end.
  std::string bytes = formats::WriteObjectStream(ClientDictToStream(ClientDict{}), formats::StreamForm::kBinary);
  // An empty, valid index is padded with zeros to one byte past kIndexFileCap. The size alone
  // makes the loader rebuild, even though the start of the file parses.
  bytes.resize(kIndexFileCap + 1, '\0');
  folders_.Raw("Clients.index", bytes);
  EXPECT_EQ(_loadCdict(nullptr, folders_.Edict()).size(), 3u);
  EXPECT_EQ(IndexOnDisk().size(), 3u);
}

TEST_F(ClientIndexTest, LinkPlantedAsTheWorkFileIsReplacedNotFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "planting a link takes a privilege Windows users do not have";
#endif
  // A symbolic link planted at the work-file path points at victim.txt. The rebuild must replace
  // the link rather than write through it, so victim.txt keeps "precious", the index is not a
  // link, and no work-file entry remains, not even a dangling link.
  folders_.Raw("victim.txt", "precious");
  std::filesystem::create_symlink(folders_.path("victim.txt"), folders_.path("Clients.indexWORK"));
  NewClientIndexNeeded(nullptr, folders_.Edict(), IndexUpdate::kRebuild);
  EXPECT_EQ(folders_.Read("victim.txt"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(folders_.path("Clients.index")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folders_.path("Clients.indexWORK"))));
  EXPECT_EQ(IndexOnDisk().size(), 3u);
}

TEST_F(ClientIndexTest, WriteClientIndexSaysWhatFailed) {
  // A folder at the work-file path makes WriteClientIndex throw FileError of kind kNotAFile whose
  // path names the work file, and no index appears.
  std::filesystem::create_directories(folders_.path("Clients.indexWORK"));
  try {
    WriteClientIndex(folders_.Edict(), makeCDlist(nullptr, folders_.Edict()));
    ADD_FAILURE() << "no FileError thrown";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.kind(), platform::FileErrorKind::kNotAFile);
    EXPECT_NE(error.path().find("Clients.indexWORK"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(folders_.Exists("Clients.index"));
}

TEST_F(ClientIndexTest, IndexThatCannotBeWrittenLeavesTheScanInUseAndNoWorkFile) {
  // The folder at the index path cannot be replaced. The load still returns the scan, leaves no
  // work file behind and keeps the folder.
  std::filesystem::create_directories(folders_.path("Clients.index"));  // a folder stands in the way
  const ClientDict clients = _loadCdict(nullptr, folders_.Edict());
  EXPECT_EQ(clients.Keys(), (std::vector<std::string>{"Alice", "bob", "carl"}));
  EXPECT_FALSE(folders_.Exists("Clients.indexWORK"));
  EXPECT_TRUE(std::filesystem::is_directory(folders_.path("Clients.index")));
}

// Protocol lines come one per class. carl has no stages and Hidden is not in a live scan, so three
// lines remain: Alice first, then bob with SMR before EXP. Each line puts the class code in five
// columns, then the id padded to 32, a blank and the name.
TEST_F(ClientIndexTest, ProtocolLinesOnePerClassInTableOrderSortedByLowerCaseId) {
  SetEdict(folders_.Edict());
  EXPECT_EQ(makeClist(nullptr, ProtocolMode::kProtocol),
            (std::vector<std::string>{
                "AT   Alice                            Pat Lee Morgan",
                "SMR  bob                              Bob Brown",
                "EXP  bob                              Bob Brown",
            }));
  // makeClientLines gives the same rows with their parts, so lines[2] carries id "bob" and class
  // "EXP".
  const std::vector<ClientLine> lines = makeClientLines(nullptr, ProtocolMode::kProtocol);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].id, "bob");
  EXPECT_EQ(lines[2].pcode, "EXP");
}

// Plain lines list each client once, carl included though he has no stages, and keep the double
// blank in "Carl  Case". A sham scan lists only the hidden folder.
TEST_F(ClientIndexTest, PlainLinesListClientsWithoutStagesToo) {
  SetEdict(folders_.Edict());
  EXPECT_EQ(makeClist(nullptr, ProtocolMode::kPlain),
            (std::vector<std::string>{
                "Alice                            Pat Lee Morgan",
                "bob                              Bob Brown",
                "carl                             Carl  Case",
            }));
  EXPECT_EQ(makeClist(nullptr, ProtocolMode::kPlain, std::nullopt, ScanKind::kSham),
            std::vector<std::string>{"Hidden                           Hidden One"});
}

// A null hip_select means the HipSelect setting is absent; `lines` are the plain lines expected.
struct MaskRow {
  const char* name;
  const char* hip_select;  // nullptr: the setting is missing
  std::vector<std::string> lines;
};

// Rows print as their names in test output.
void PrintTo(const MaskRow& row, std::ostream* out) { *out << row.name; }

class SelectionMaskTest : public ClientIndexTest, public ::testing::WithParamInterface<MaskRow> {};

TEST_P(SelectionMaskTest, LinesShowNamesAsHipSelectSays) {
  // The Missing row sets HipTitle to "F" without HipSelect, and names still show in full, so
  // HipTitle alone does not mask.
  if (GetParam().hip_select == nullptr) {
    UseSettings({{"HipTitle", "F"}});
  } else {
    UseSettings({{"HipSelect", GetParam().hip_select}, {"HipTitle", "All"}});
  }
  EXPECT_EQ(makeClist(nullptr, ProtocolMode::kPlain), GetParam().lines);
}

// "First" keeps the first word and masks each later word to its first letter plus one star per
// remaining letter ("Morgan" becomes "M*****"). "GUID" shows the code in place of the name. "all",
// in lower case, masks every word ("Pat" becomes "P**").
INSTANTIATE_TEST_SUITE_P(
    Rows, SelectionMaskTest,
    ::testing::Values(MaskRow{"Missing", nullptr,
                              {"Alice                            Pat Lee Morgan",
                               "bob                              Bob Brown",
                               "carl                             Carl  Case"}},
                      MaskRow{"FirstNames", "First",
                              {"Alice                            Pat L** M*****",
                               "bob                              Bob B****",
                               "carl                             Carl C***"}},
                      MaskRow{"Guids", "GUID",
                              {"Alice                            CODEALICE",
                               "bob                              CODEBOB",
                               "carl                             CODECARL"}},
                      MaskRow{"LowerCaseAll", "all",
                              {"Alice                            P** L** M*****",
                               "bob                              B** B****",
                               "carl                             C*** C***"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The id is padded to 32 columns, and a longer id is kept whole, followed by one blank and the
// name. Protocol lines first put the class code, cut to three letters, in a five-column field
// ("LONGER" becomes "LON  "). Archive lines put two blanks before the name.
TEST(ClientLineTextTest, PaddingAndBlanks) {
  EXPECT_EQ(ClientLineText("ab", "N"), "ab" + std::string(30, ' ') + " N");
  EXPECT_EQ(ClientLineText(std::string(40, 'x'), "N"), std::string(40, 'x') + " N");
  EXPECT_EQ(ProtocolLineText("AT", "ab", "N"), "AT   ab" + std::string(30, ' ') + " N");
  EXPECT_EQ(ProtocolLineText("LONGER", "ab", "N"), "LON  ab" + std::string(30, ' ') + " N");
  EXPECT_EQ(ArchiveLineText("ab", "N"), "ab" + std::string(30, ' ') + "  N");
}

}  // namespace
}  // namespace vantrel::clients
