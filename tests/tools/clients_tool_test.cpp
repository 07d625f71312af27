// vantrel-tool clients list and clients index, run as a separate process on
// a data folder built on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "clients/client_index.h"
#include "formats/object_stream.h"
#include "formats/stream_print.h"
#include "platform/terminal_text.h"
#include "support/json_parser.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Runs the tool at VANTREL_TOOL_PATH as a child process with these arguments and returns its exit
// code and captured output; the tests check the tool only through this result and the files it
// leaves.
testing::ProcessResult Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VANTREL_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProcess(argv);
}

class ClientsToolTest : public ::testing::Test {
 protected:
  // Folder names differ from ids in case (folder Bob holds id bob, folder alice holds id Alice),
  // so the expected lines show that ids are printed, not folder names; carl has no class.
  void SetUp() override {
    Client("Bob", "bob", "Bob Brown", "CODEBOB", {"SMR", "AT"});
    Client("alice", "Alice", "Pat Lee Morgan", "CODEALICE", {"EXP"});
    Client("carl", "carl", "Carl Case", "CODECARL", {});
    Client("Hidden", "Hidden", "Hidden One", "HHH", {"SMR"});
    // Sets the user.DOSATTRIB attribute on the Hidden folder, passing three bytes so no
    // terminating NUL is stored; hidden_ok_ records whether the file system accepted it, and tests
    // that need Hidden left out check it.
    hidden_ok_ = setxattr((dir_ / "Hidden").c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
  }
  // Writes a CLIENT settings file with CRLF line ends holding id, full name and code, then one
  // subfolder per class with a stages.5 file; tests call it again after SetUp to add clients.
  void Client(const std::string& folder, const std::string& id, const std::string& name, const std::string& code,
              const std::vector<std::string>& classes) {
    dir_.Write(folder + "/CLIENT",
               "[Client]\r\nClientID = " + id + "\r\nFullName = " + name + "\r\nxguid = " + code + "\r\n");
    for (const std::string& pclass : classes) dir_.Write(folder + "/" + pclass + "/stages.5", "1\r\n");
  }
  testing::TempDir dir_;
  bool hidden_ok_ = false;
};

// Pads an id to the 32-column id field: "bob" gets 29 spaces, and the list adds one more before
// the name. The subtraction is unsigned, so ids must be at most 32 bytes; longer ids appear only
// in literal expected text, followed by one space.
std::string Pad(const std::string& text) { return text + std::string(32 - text.size(), ' '); }

TEST_F(ClientsToolTest, ListPrintsTheSelectionLines) {
  const auto plain = Tool({"clients", "list", dir_.path().string()});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  // Lines are ordered by id ignoring case (Alice, bob, carl), and the Hidden client is left out.
  EXPECT_EQ(plain.out, Pad("Alice") + " Pat Lee Morgan\n" + Pad("bob") + " Bob Brown\n" + Pad("carl") + " Carl Case\n");
  EXPECT_TRUE(fs::exists(dir_ / "Clients.index"));  // built when missing

  const auto protocol = Tool({"clients", "list", "--protocol", dir_.path().string()});
  ASSERT_EQ(protocol.exit_code, 0) << protocol.err;
  // One line per client and class, with the class in a 5-column field; bob's classes keep their
  // stored order SMR then AT, and carl, having none, gives no line.
  EXPECT_EQ(protocol.out,
            "EXP  " + Pad("Alice") + " Pat Lee Morgan\nSMR  " + Pad("bob") + " Bob Brown\nAT   " + Pad("bob") + " Bob Brown\n");

  if (hidden_ok_) {
    // --sham lists only the client whose folder carries the attribute, the reverse of the plain
    // list.
    const auto sham = Tool({"clients", "list", "--sham", dir_.path().string()});
    ASSERT_EQ(sham.exit_code, 0) << sham.err;
    EXPECT_EQ(sham.out, Pad("Hidden") + " Hidden One\n");
  }
}

TEST_F(ClientsToolTest, IndexRebuildsAndPrintsTheDictionary) {
  const auto result = Tool({"clients", "index", dir_.path().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The output must equal the printed form of the dictionary read back from the written file, so
  // stdout and Clients.index cannot differ; bob's entry shows a record as id, name, code and class
  // list.
  const formats::StreamValue stored = formats::ReadObjectStream(testing::ReadFileBytes(dir_ / "Clients.index"));
  EXPECT_EQ(result.out, formats::PrintStreamValue(stored) + "\n");
  EXPECT_NE(result.out.find("'bob': ('bob', 'Bob Brown', 'CODEBOB', ['SMR', 'AT'])"), std::string::npos)
      << result.out;
}

TEST_F(ClientsToolTest, ListShowsControlCharactersInNamesEscaped) {
  // The name holds ESC, a screen-clear sequence and BEL; each control byte must come out as \x
  // with two upper-case hex digits, while printable bytes such as "[2J" stay.
  Client("Eve", "Eve", "Eve\x1b[2J\x07Mallory", "CODEEVE", {});
  const auto plain = Tool({"clients", "list", dir_.path().string()});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_NE(plain.out.find(Pad("Eve") + " Eve\\x1B[2J\\x07Mallory\n"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(plain.out.find('\x07'), std::string::npos);
}

TEST_F(ClientsToolTest, ListShowsHostBytesOfNamesAsUtf8) {
  // The bytes 0xEB and 0x80 are not valid UTF-8; the expected line shows them read in the host's
  // single-byte character set and written as the UTF-8 for ë and €.
  Client("Zoe", "Zoe", "Zo\xEB M\x80ller", "CODEZOE", {});
  const auto plain = Tool({"clients", "list", dir_.path().string()});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_NE(plain.out.find(Pad("Zoe") + " Zo\u00EB M\u20ACller\n"), std::string::npos) << plain.out;
}

// What stops the index from being written, and how the tool is run then.
struct IndexFailureRow {
  const char* name;
  void (*prepare)(const fs::path& folder);
  const char* shell_prefix;  // run through the shell after this, when not empty
  const char* named;         // the file the message names
};

void PrintTo(const IndexFailureRow& row, std::ostream* out) { *out << row.name; }

class IndexFailureTest : public ClientsToolTest, public ::testing::WithParamInterface<IndexFailureRow> {};

TEST_P(IndexFailureTest, IsReportedWithExitOneAndNothingPrinted) {
  const IndexFailureRow& row = GetParam();
  // The superuser ignores missing write permission, so the read-only row cannot fail there and is
  // skipped.
  if (row.prepare == nullptr && geteuid() == 0 && std::string(row.name) == "ReadOnlyFolder") {
    GTEST_SKIP() << "the superuser writes into a read-only folder";
  }
  if (row.prepare != nullptr) row.prepare(dir_.path());
  testing::ProcessResult result;
  // A shell prefix such as ulimit applies to the tool's run alone; "$0" is the tool, "$1" the
  // folder, and exec makes the shell's exit code the tool's.
  if (*row.shell_prefix != '\0') {
    result = testing::RunProcess({"/bin/sh", "-c", std::string(row.shell_prefix) + " exec \"$0\" clients index \"$1\"",
                                  VANTREL_TOOL_PATH, dir_.path().string()});
  } else {
    // Every row without a shell prefix, the work-file-name row included, runs with the folder
    // read-only; owner permission is restored afterwards so the temporary folder can be removed.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    result = Tool({"clients", "index", dir_.path().string()});
    fs::permissions(dir_.path(), fs::perms::owner_all);
  }
  // Each failure must give exit 1, empty stdout, a message naming the file that could not be
  // written, and no Clients.index.
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("the index was not written"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(row.named), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir_ / "Clients.index"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IndexFailureTest,
    ::testing::Values(
        IndexFailureRow{"FolderNamedLikeTheWorkFile",
                        [](const fs::path& folder) { fs::create_directories(folder / "Clients.indexWORK"); }, "",
                        "Clients.indexWORK"},
        IndexFailureRow{"FileSizeLimit", [](const fs::path&) {}, "ulimit -f 0;", "Clients.indexWORK"},
        IndexFailureRow{"ReadOnlyFolder", nullptr, "", "Clients.indexWORK"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each of 20 rounds removes the index and starts 10 tool processes at once, so they race to build
// it; all must succeed and the index left must decode whole.
TEST_F(ClientsToolTest, ConcurrentRebuildsAlwaysLeaveAWholeIndex) {
  const std::string folder = dir_.path().string();
  for (int round = 0; round < 20; ++round) {
    fs::remove(dir_ / "Clients.index");
    std::vector<pid_t> children;
    for (int i = 0; i < 10; ++i) {
      const pid_t pid = fork();
      // The child silences its output and becomes the tool; _exit(127) runs only if execl fails,
      // ending the child without running test code, and that status counts as a failure.
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(VANTREL_TOOL_PATH, VANTREL_TOOL_PATH, "clients", "index", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      children.push_back(pid);
    }
    int failures = 0;
    for (const pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    EXPECT_EQ(failures, 0) << "round " << round;
    ASSERT_TRUE(fs::is_regular_file(dir_ / "Clients.index")) << "no index after round " << round;
    const formats::StreamValue stored = formats::ReadObjectStream(testing::ReadFileBytes(dir_ / "Clients.index"));
    const auto clients = clients::ClientDictFromStream(stored);
    ASSERT_TRUE(clients.has_value()) << "round " << round;
    EXPECT_EQ(clients->Keys(), (std::vector<std::string>{"Alice", "bob", "carl"})) << "round " << round;
    // symlink_status makes even a dangling link named like the work file count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "Clients.indexWORK"))) << "round " << round;
  }
}

// A scan shows how far it has come on standard error when that is a
// terminal (script(1) makes one), and wipes the line at the end; into a pipe
// it writes nothing.
TEST_F(ClientsToolTest, ScanShowsProgressOnATerminalOnly) {
  for (int number = 0; number < 250; ++number) {
    const std::string id = "c" + std::to_string(number);
    Client(id, id, "Name " + id, "CODE" + id, {"SMR"});
  }
  // 250 added clients plus Bob, alice and carl, and Hidden too when its attribute could not be
  // set: 253 or 254.
  const std::size_t live = hidden_ok_ ? 253 : 254;
  const std::string folder = dir_.path().string();

  // Standard error is a pipe here, so the scan must write nothing to it.
  const auto piped = Tool({"clients", "index", folder});
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.err, "");

  // The tool's stdout goes to /dev/null, so what script captures from the pseudo-terminal is only
  // the progress on standard error.
  const std::string command = std::string(VANTREL_TOOL_PATH) + " clients index " + folder + " > /dev/null";
  // script -q -e -c runs the command on a pseudo-terminal, quietly, returning the command's exit
  // status; the typescript is discarded and the terminal text arrives on script's stdout.
  const auto shown = testing::RunProcess(
      {"/bin/sh", "-c", "\"$0\" -qec \"$1\" /dev/null < /dev/null", testing::FindProgram("script"), command});
  ASSERT_EQ(shown.exit_code, 0) << shown.out << shown.err;
  const std::string count = std::to_string(live);
  const std::string last = "Examining client folders: 100% (" + count + " of " + count + ")";
  // Each progress line starts with a carriage return so it overwrites the last; with 253 clients
  // the final one reads "100% (253 of 253)".
  const std::size_t at = shown.out.find("\r" + last);
  ASSERT_NE(at, std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\rExamining client folders: 0% (0 of " + std::to_string(live) + ")"), std::string::npos);
  // At most one line per per cent, and the line wiped after the last.
  std::size_t lines = 0;
  // ++from moves past each match so the next search finds the next line.
  for (std::size_t from = 0; (from = shown.out.find("\rExamining", from)) != std::string::npos; ++from) ++lines;
  // Lines for 0% through 100% bound the count at 101; the 0% and 100% lines alone give 2.
  EXPECT_LE(lines, 101u);
  EXPECT_GE(lines, 2u);
  // After the last line come a carriage return, as many spaces as that line has characters, and
  // another carriage return, searched only from that line on.
  EXPECT_NE(shown.out.find("\r" + std::string(last.size(), ' ') + "\r", at), std::string::npos) << shown.out;
}

TEST_F(ClientsToolTest, ListAsJsonGivesTheSameLinesWithIdAndClass) {
  // Zed's name holds a non-UTF-8 byte, a quote, a backslash and an escape sequence for the JSON
  // text to carry; its id sorts last.
  Client("Zed", "Zed", "Z\xE9 \"q\" \\ \x1B[2J", "CODEZED", {"SMR"});
  for (const bool protocol : {false, true}) {
    std::vector<std::string> args = {"clients", "list", dir_.path().string()};
    // --protocol goes right after "list", and --json is then inserted in front of it.
    if (protocol) args.insert(args.begin() + 2, "--protocol");
    const auto plain = Tool(args);
    args.insert(args.begin() + 2, "--json");
    const auto json = Tool(args);
    ASSERT_EQ(json.exit_code, 0) << json.err;
    testing::JsonValue document;
    ASSERT_NO_THROW(document = testing::ParseJson(json.out)) << json.out;
    std::string lines;
    // Each JSON line, with control characters escaped as the plain list does, must rebuild the
    // plain output; class is null exactly when --protocol was not given.
    for (const testing::JsonValue& client : document["clients"].items) {
      lines += platform::EscapeControlCharacters(client["line"].String()) + "\n";
      EXPECT_EQ(client["class"].IsNull(), !protocol);
    }
    EXPECT_EQ(lines, plain.out);
    EXPECT_EQ(document["clients"].items.back()["id"].String(), "Zed");
  }
}

// The whole output of the lists read from a stored index, for indexes that
// the tool must take as they are and for ones it must rebuild from the
// folders (which hold alice, bob, carl and the hidden client).
using formats::StreamValue;

StreamValue B(std::string_view bytes) { return StreamValue::Bytes(bytes); }
// The four-field record the index holds: id, name, code and the list of classes.
StreamValue Record(StreamValue id, StreamValue name, StreamValue code, std::vector<StreamValue> classes) {
  return StreamValue::Tuple({std::move(id), std::move(name), std::move(code), StreamValue::List(std::move(classes))});
}

// Keys sort by their lower-cased bytes while each line shows the record's
// own id; equal lower-cased keys keep the index's order.
StreamValue MixedIndex() {
  // Expected order: Alice, bob, BOB (bob came first), carl, Dora shown by its id dora-record, eve,
  // fay, gil, then the 40 X's, as 'x' follows 'g'. fay uses text strings, a list record and a
  // tuple of classes, and gil an empty name, yet all are taken as stored.
  StreamValue index = StreamValue::Dict();
  index.Set(B("bob"), Record(B("bob"), B("Bob Brown"), B("CODEBOB"), {B("SMR"), B("AT")}));
  index.Set(B("Alice"), Record(B("Alice"), B("Zo\xEB M\x80ller"), B("C1"), {B("EXP")}));
  index.Set(B("carl"), Record(B("carl"), B("Carl Case"), B("C2"), {}));
  index.Set(B("BOB"), Record(B("BOB"), B("Big Bob"), B("C3"), {B("EXP")}));
  index.Set(B("Dora"), Record(B("dora-record"), B("Dora D"), B("C4"), {B("AT")}));
  index.Set(B("eve"), Record(B("eve"), B("Eve\x1B[2J"), B("C5"), {B("SMRX")}));
  index.Set(StreamValue::Text("fay"),
            StreamValue::List({StreamValue::Text("fay"), StreamValue::Text("Fay Text"), StreamValue::Text("C6"),
                               StreamValue::Tuple({StreamValue::Text("AT")})}));
  index.Set(B("gil"), Record(B("gil"), B(""), B("C7"), {B("SMR")}));
  index.Set(B(std::string(40, 'X')), Record(B(std::string(40, 'X')), B("Long Id"), B("C8"), {B("SMR"), B("AT"), B("EXP")}));
  return index;
}

// The same clients with byte strings only, which the list sees in the
// index's bytes without decoding them.
StreamValue MixedByteIndex() {
  StreamValue index = StreamValue::Dict();
  const StreamValue mixed = MixedIndex();
  // Swaps only the text-keyed fay entry for a byte-string one during an in-order walk, so fay
  // keeps its place and both indexes give the same output.
  for (const formats::StreamEntry& item : mixed.entries()) {
    if (item.key.is_text()) {
      index.Set(B("fay"), Record(B("fay"), B("Fay Text"), B("C6"), {B("AT")}));
    } else {
      index.Set(item.key, item.value);
    }
  }
  return index;
}

// Adds one record zed; rows built on it expect the rebuilt output, so one malformed record makes
// the tool drop the whole stored index.
StreamValue WithExtra(std::string_view key, StreamValue record) {
  StreamValue index = MixedIndex();
  index.Set(B(key), std::move(record));
  return index;
}

struct ListOutputRow {
  const char* name;
  StreamValue (*index)();
  const char* protocol;  // the whole output of list --protocol
  const char* plain;     // and of the plain list
};

void PrintTo(const ListOutputRow& row, std::ostream* out) { *out << row.name; }

// What a rebuild from the SetUp folders lists: Hidden absent, carl only in the plain list.
const char* const kRebuiltProtocol = "EXP  Alice                            Pat Lee Morgan\n"
                                     "SMR  bob                              Bob Brown\n"
                                     "AT   bob                              Bob Brown\n";
const char* const kRebuiltPlain = "Alice                            Pat Lee Morgan\n"
                                  "bob                              Bob Brown\n"
                                  "carl                             Carl Case\n";

const char* const kMixedProtocol = "EXP  Alice                            Zo\u00EB M\u20ACller\n"
                                   "SMR  bob                              Bob Brown\n"
                                   "AT   bob                              Bob Brown\n"
                                   "EXP  BOB                              Big Bob\n"
                                   "AT   dora-record                      Dora D\n"
                                   "SMR  eve                              Eve\\x1B[2J\n"
                                   "AT   fay                              Fay Text\n"
                                   "SMR  gil                              \n"
                                   "SMR  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX Long Id\n"
                                   "AT   XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX Long Id\n"
                                   "EXP  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX Long Id\n";
const char* const kMixedPlain = "Alice                            Zo\u00EB M\u20ACller\n"
                                "bob                              Bob Brown\n"
                                "BOB                              Big Bob\n"
                                "carl                             Carl Case\n"
                                "dora-record                      Dora D\n"
                                "eve                              Eve\\x1B[2J\n"
                                "fay                              Fay Text\n"
                                "gil                              \n"
                                "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX Long Id\n";

const ListOutputRow kListOutputRows[] = {
    {"MixedIndexTakenAsStored", MixedIndex, kMixedProtocol, kMixedPlain},
    {"MixedByteIndexTakenAsStored", MixedByteIndex, kMixedProtocol, kMixedPlain},
    // Strings that records share are written once and fetched from the memo.
    {"SharedStringsTakenAsStored",
     [] {
       StreamValue index = StreamValue::Dict();
       const StreamValue name = B("Same Name");
       const StreamValue smr = B("SMR");
       for (const char* id : {"zoe", "Amy", "max"}) index.Set(B(id), Record(B(id), name, B(id), {smr, B("AT")}));
       return index;
     },
     "SMR  Amy                              Same Name\n"
     "AT   Amy                              Same Name\n"
     "SMR  max                              Same Name\n"
     "AT   max                              Same Name\n"
     "SMR  zoe                              Same Name\n"
     "AT   zoe                              Same Name\n",
     "Amy                              Same Name\n"
     "max                              Same Name\n"
     "zoe                              Same Name\n"},
    // The text and the byte string key name one client: the first key's
    // place, the last record.
    {"TextAndByteKeyAreOneClient",
     [] {
       StreamValue index = StreamValue::Dict();
       // Lines sort by key, so hal's earlier place does not show; hal appears once, after gus,
       // with the last record's name and class.
       index.Set(StreamValue::Text("hal"), Record(B("hal"), B("First Hal"), B("C1"), {B("SMR")}));
       index.Set(B("gus"), Record(B("gus"), B("Gus"), B("C2"), {B("AT")}));
       index.Set(B("hal"), Record(B("hal"), B("Second Hal"), B("C3"), {B("EXP")}));
       return index;
     },
     "AT   gus                              Gus\n"
     "EXP  hal                              Second Hal\n",
     "gus                              Gus\n"
     "hal                              Second Hal\n"},
    {"EmptyIndexListsNothing", [] { return StreamValue::Dict(); }, "", ""},
    {"NotADictionaryIsRebuilt", [] { return StreamValue::List({B("bob")}); }, kRebuiltProtocol, kRebuiltPlain},
    {"RecordOfThreeIsRebuilt",
     [] { return WithExtra("zed", StreamValue::Tuple({B("zed"), B("Zed"), B("C9")})); }, kRebuiltProtocol,
     kRebuiltPlain},
    {"NonAsciiTextStringIsRebuilt",
     [] { return WithExtra("zed", Record(B("zed"), StreamValue::Text("Z\u00E9"), B("C9"), {B("SMR")})); },
     kRebuiltProtocol, kRebuiltPlain},
    {"NumberForAClassIsRebuilt",
     [] { return WithExtra("zed", Record(B("zed"), B("Zed"), B("C9"), {StreamValue::Int(1)})); }, kRebuiltProtocol,
     kRebuiltPlain},
    {"ClassesNotAListIsRebuilt",
     [] {
       return WithExtra("zed", StreamValue::Tuple({B("zed"), B("Zed"), B("C9"), B("SMR")}));
     },
     kRebuiltProtocol, kRebuiltPlain},
    // One long name shared by many records through the memo: small on disk,
    // far past what the index may expand to.
    {"SharedNameBeyondTheBudgetIsRebuilt",
     [] {
       // 200 records share one 100000-byte name: 20,000,000 bytes once expanded, though the stream
       // stores the name once; the tool must reject it and rebuild.
       StreamValue index = StreamValue::Dict();
       const StreamValue name = B(std::string(100000, 'n'));
       for (int i = 0; i < 200; ++i) {
         const std::string id = "c" + std::to_string(i);
         index.Set(B(id), Record(B(id), name, B("C"), {B("SMR")}));
       }
       return index;
     },
     kRebuiltProtocol, kRebuiltPlain},
};

class ListOutputTest : public ClientsToolTest, public ::testing::WithParamInterface<ListOutputRow> {};

TEST_P(ListOutputTest, PrintsEveryLineOfTheStoredIndex) {
  const ListOutputRow& row = GetParam();
  // Without extended attributes the hidden client would be listed by a rebuild.
  if (!hidden_ok_) fs::remove_all(dir_ / "Hidden");
  // Writes the row's index in binary form before either run, so both lists start from this stored
  // file.
  dir_.Write("Clients.index", formats::WriteObjectStream(row.index(), formats::StreamForm::kBinary));
  const auto protocol = Tool({"clients", "list", "--protocol", dir_.path().string()});
  ASSERT_EQ(protocol.exit_code, 0) << protocol.err;
  EXPECT_EQ(protocol.out, row.protocol);
  const auto plain = Tool({"clients", "list", dir_.path().string()});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, row.plain);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListOutputTest, ::testing::ValuesIn(kListOutputRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A key set twice keeps its first place and takes the last record, as in
// the decoded dictionary; no writer of ours makes such a stream, so it is
// written by hand.
TEST_F(ClientsToolTest, AKeySetTwiceIsListedAsTheDictionaryHoldsIt) {
  // u writes the letter U, one length byte and the bytes; the length byte holds only sizes below
  // 256, which every string here keeps.
  const auto u = [](std::string_view text) { return "U" + std::string(1, static_cast<char>(text.size())) + std::string(text); };
  const auto record = [&](std::string_view id, std::string_view name, std::string_view pclass) {
    return "(" + u(id) + u(name) + u("C") + "](" + u(pclass) + "et";
  };
  // bob, amy, then bob again: the second bob's record (Second Bob, EXP) must replace the first,
  // and amy still sorts first.
  dir_.Write("Clients.index", "}(" + u("bob") + record("bob", "First Bob", "SMR") + u("amy") +
                                  record("amy", "Amy", "AT") + u("bob") + record("bob", "Second Bob", "EXP") + "u.");
  const auto protocol = Tool({"clients", "list", "--protocol", dir_.path().string()});
  ASSERT_EQ(protocol.exit_code, 0) << protocol.err;
  EXPECT_EQ(protocol.out,
            "AT   amy                              Amy\n"
            "EXP  bob                              Second Bob\n");
}

TEST_F(ClientsToolTest, WrongCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clients"}, {"clients", "list"}, {"clients", "list", "--bogus", "x"},
        {"clients", "index"}, {"clients", "list", "a", "b"}}) {
    const auto result = Tool(args);
    // Each must exit 64 with a usage message; the argument count on failure helps find the case.
    EXPECT_EQ(result.exit_code, 64) << args.size();
    EXPECT_NE(result.err.find("usage"), std::string::npos);
  }
}

}  // namespace
}  // namespace vantrel
