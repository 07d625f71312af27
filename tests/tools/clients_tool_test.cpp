// vantrel-tool clients list and clients index, run as a separate process on
// a data folder built on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/xattr.h>

#include "clients/client_index.h"
#include "formats/object_stream.h"
#include "formats/stream_print.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

testing::ProcessResult Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VANTREL_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProcess(argv);
}

class ClientsToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Client("Bob", "bob", "Bob Brown", "CODEBOB", {"SMR", "AT"});
    Client("alice", "Alice", "Pat Lee Morgan", "CODEALICE", {"EXP"});
    Client("carl", "carl", "Carl Case", "CODECARL", {});
    Client("Hidden", "Hidden", "Hidden One", "HHH", {"SMR"});
    hidden_ok_ = setxattr((dir_ / "Hidden").c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
  }
  void Client(const std::string& folder, const std::string& id, const std::string& name, const std::string& code,
              const std::vector<std::string>& classes) {
    dir_.Write(folder + "/CLIENT",
               "[Client]\r\nClientID = " + id + "\r\nFullName = " + name + "\r\nxguid = " + code + "\r\n");
    for (const std::string& pclass : classes) dir_.Write(folder + "/" + pclass + "/stages.5", "1\r\n");
  }
  testing::TempDir dir_;
  bool hidden_ok_ = false;
};

std::string Pad(const std::string& text) { return text + std::string(32 - text.size(), ' '); }

TEST_F(ClientsToolTest, ListPrintsTheSelectionLines) {
  const auto plain = Tool({"clients", "list", dir_.path().string()});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(plain.out, Pad("Alice") + " Pat Lee Morgan\n" + Pad("bob") + " Bob Brown\n" + Pad("carl") + " Carl Case\n");
  EXPECT_TRUE(fs::exists(dir_ / "Clients.index"));  // built when missing

  const auto protocol = Tool({"clients", "list", "--protocol", dir_.path().string()});
  ASSERT_EQ(protocol.exit_code, 0) << protocol.err;
  EXPECT_EQ(protocol.out,
            "EXP  " + Pad("Alice") + " Pat Lee Morgan\nSMR  " + Pad("bob") + " Bob Brown\nAT   " + Pad("bob") + " Bob Brown\n");

  if (hidden_ok_) {
    const auto sham = Tool({"clients", "list", "--sham", dir_.path().string()});
    ASSERT_EQ(sham.exit_code, 0) << sham.err;
    EXPECT_EQ(sham.out, Pad("Hidden") + " Hidden One\n");
  }
}

TEST_F(ClientsToolTest, IndexRebuildsAndPrintsTheDictionary) {
  const auto result = Tool({"clients", "index", dir_.path().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const formats::StreamValue stored = formats::ReadObjectStream(testing::ReadFileBytes(dir_ / "Clients.index"));
  EXPECT_EQ(result.out, formats::PrintStreamValue(stored) + "\n");
  EXPECT_NE(result.out.find("'bob': ('bob', 'Bob Brown', 'CODEBOB', ['SMR', 'AT'])"), std::string::npos)
      << result.out;
}

TEST_F(ClientsToolTest, WrongCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clients"}, {"clients", "list"}, {"clients", "list", "--bogus", "x"},
        {"clients", "index"}, {"clients", "list", "a", "b"}}) {
    const auto result = Tool(args);
    EXPECT_EQ(result.exit_code, 64) << args.size();
    EXPECT_NE(result.err.find("usage"), std::string::npos);
  }
}

}  // namespace
}  // namespace vantrel
