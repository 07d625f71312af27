// The client index as a cache of the live scan, and the list lines built
// from it.

#include "clients/client_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client_folders_support.h"
#include "clients/registry.h"
#include "formats/object_stream.h"
#include "platform/guid.h"

namespace vantrel::clients {
namespace {

using formats::StreamValue;
using testing::ClientFolders;

StreamValue B(std::string_view bytes) { return StreamValue::Bytes(bytes); }

class ClientIndexTest : public ::testing::Test {
 protected:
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

  ClientDict IndexOnDisk() {
    auto clients = ClientDictFromStream(formats::ReadObjectStream(folders_.Read("Clients.index")));
    EXPECT_TRUE(clients.has_value());
    return clients.value_or(ClientDict{});
  }
  void UseSettings(std::initializer_list<std::pair<const char*, const char*>> settings) {
    common::Edict edict = folders_.Edict();
    StreamValue dict = StreamValue::Dict();
    for (const auto& [name, value] : settings) dict.Set(B(name), B(value));
    edict.SetSettings(dict);
    SetEdict(edict);
  }

  ClientFolders folders_;
};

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

  NewClientIndexNeeded(nullptr, folders_.Edict(), IndexUpdate::kDelete);
  EXPECT_FALSE(folders_.Exists("Clients.index"));
  NewClientIndexNeeded(nullptr, folders_.Edict(), IndexUpdate::kDelete);  // nothing there: no error
}

TEST_F(ClientIndexTest, LoadingReadsTheCacheWithoutLookingAtTheFolders) {
  ClientDict cached;
  cached.Set("ghost", ClientEntry{"ghost", "Gone Client", "GGG", {"AT"}});
  folders_.Raw("Clients.index",
               formats::WriteObjectStream(ClientDictToStream(cached), formats::StreamForm::kBinary));
  EXPECT_EQ(_loadCdict(nullptr, folders_.Edict()), cached);
}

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

struct BadIndexRow {
  const char* name;
  StreamValue value;
};

// Rows print as their names in test output.
void PrintTo(const BadIndexRow& row, std::ostream* out) { *out << row.name; }

class BadIndexTest : public ClientIndexTest, public ::testing::WithParamInterface<BadIndexRow> {};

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
  for (const std::string& bytes : {std::string("garbage"), std::string("\x80\x02}q\x00", 5), std::string()}) {
    folders_.Raw("Clients.index", bytes);
    EXPECT_EQ(_loadCdict(nullptr, folders_.Edict()).size(), 3u);
    EXPECT_EQ(IndexOnDisk().size(), 3u);
  }
}

TEST_F(ClientIndexTest, IndexThatCannotBeWrittenLeavesTheScanInUseAndNoWorkFile) {
  std::filesystem::create_directories(folders_.path("Clients.index"));  // a folder stands in the way
  const ClientDict clients = _loadCdict(nullptr, folders_.Edict());
  EXPECT_EQ(clients.Keys(), (std::vector<std::string>{"Alice", "bob", "carl"}));
  EXPECT_FALSE(folders_.Exists("Clients.indexWORK"));
  EXPECT_TRUE(std::filesystem::is_directory(folders_.path("Clients.index")));
}

TEST_F(ClientIndexTest, ProtocolLinesOnePerClassInTableOrderSortedByLowerCaseId) {
  SetEdict(folders_.Edict());
  EXPECT_EQ(makeClist(nullptr, ProtocolMode::kProtocol),
            (std::vector<std::string>{
                "AT   Alice                            Pat Lee Morgan",
                "SMR  bob                              Bob Brown",
                "EXP  bob                              Bob Brown",
            }));
  const std::vector<ClientLine> lines = makeClientLines(nullptr, ProtocolMode::kProtocol);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].id, "bob");
  EXPECT_EQ(lines[2].pcode, "EXP");
}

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

struct MaskRow {
  const char* name;
  const char* hip_select;  // nullptr: the setting is missing
  std::vector<std::string> lines;
};

// Rows print as their names in test output.
void PrintTo(const MaskRow& row, std::ostream* out) { *out << row.name; }

class SelectionMaskTest : public ClientIndexTest, public ::testing::WithParamInterface<MaskRow> {};

TEST_P(SelectionMaskTest, LinesShowNamesAsHipSelectSays) {
  if (GetParam().hip_select == nullptr) {
    UseSettings({{"HipTitle", "F"}});
  } else {
    UseSettings({{"HipSelect", GetParam().hip_select}, {"HipTitle", "All"}});
  }
  EXPECT_EQ(makeClist(nullptr, ProtocolMode::kPlain), GetParam().lines);
}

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

TEST(ClientLineTextTest, PaddingAndBlanks) {
  EXPECT_EQ(ClientLineText("ab", "N"), "ab" + std::string(30, ' ') + " N");
  EXPECT_EQ(ClientLineText(std::string(40, 'x'), "N"), std::string(40, 'x') + " N");
  EXPECT_EQ(ProtocolLineText("AT", "ab", "N"), "AT   ab" + std::string(30, ' ') + " N");
  EXPECT_EQ(ProtocolLineText("LONGER", "ab", "N"), "LON  ab" + std::string(30, ' ') + " N");
  EXPECT_EQ(ArchiveLineText("ab", "N"), "ab" + std::string(30, ' ') + "  N");
}

}  // namespace
}  // namespace vantrel::clients
