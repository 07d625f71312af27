// Path arguments typed with letters outside ASCII, run as processes: a
// terminal types UTF-8, the host's names are Windows-1252, and the disk keeps
// them as UTF-8. A name the tool is given must be the name it reads, looks
// in and writes, and the name it prints back.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/object_stream.h"
#include "platform/host_text.h"
#include "support/process.h"
#include "transfer/packages.h"
#include "two_installations.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::ReadFileBytes;

// The bytes of every name in `folder`, sorted: what a listing of the disk
// holds, whatever the tool thought it wrote.
std::vector<std::string> DiskNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct NameRow {
  const char* quirk;
  std::string letter;   // typed in UTF-8
  bool has_host_bytes;  // Windows-1252 can store it, so a new file can bear it
};

void PrintTo(const NameRow& row, std::ostream* out) { *out << row.quirk; }

// Each test copies the receiving demo installation to a program folder whose
// name holds the row's letter, and writes into a folder named with it.
class PathArgumentsToolTest : public testing::TwoInstallationsTest, public ::testing::WithParamInterface<NameRow> {
 protected:
  void SetUp() override {
    TwoInstallationsTest::SetUp();
    const std::string& letter = GetParam().letter;
    program_ = work_.path() / ("Klinik " + letter);
    fs::copy(pristine_to_, program_, fs::copy_options::recursive);
    out_folder_ = work_.path() / ("Ausgabe " + letter);
    fs::create_directory(out_folder_);
  }
  // A new file name with the letter, or an ASCII one where the letter has
  // no host bytes (such a new name is refused; see the test of it).
  std::string NewName(const std::string& stem, const std::string& extension) const {
    return GetParam().has_host_bytes ? stem + GetParam().letter + extension : stem + extension;
  }
  // The name typed, read back as if its UTF-8 bytes were host bytes: where
  // a tool that took the argument as host bytes looks first. A folder or file
  // of that name stands beside the real one in the lookups below, so that
  // looking there is seen. A name without host bytes is looked up by its own
  // bytes after that spelling, so it gets no decoy.
  void MakeDecoy(const fs::path& folder, const std::string& name,
                 const std::function<void(const fs::path&)>& fill) const {
    if (GetParam().has_host_bytes) fill(folder / platform::HostToUtf8(name));
  }
  fs::path program_;
  fs::path out_folder_;
};

TEST_P(PathArgumentsToolTest, PlanExportWritesTheNameTypedAndItsInstallReadsIt) {
  const std::string name = NewName("pl", ".SPX");
  const std::string out = (out_folder_ / name).string();
  const ProcessResult exported = Tool({"plan", "export", "--client", "Bob", "--class", "SMR", "--layout", "8",
                                       "--title", "Beta", "--program", program_.string(), out});
  ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  EXPECT_EQ(DiskNames(out_folder_), std::vector<std::string>{name});
  if (GetParam().has_host_bytes) {
    EXPECT_EQ(exported.out, "Creating Installable Session Plan: Success!\n(" + out + ")\n");
  }

  const std::string default_plan = (program_ / "Preferences/SMR/stages.8").string();
  const std::string before = ReadFileBytes(default_plan);
  const ProcessResult installed = Tool({"plan", "install", out, "--class", "SMR", "--default", "--program",
                                        program_.string(), "--yes"});
  ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  EXPECT_NE(ReadFileBytes(default_plan), before);
  EXPECT_EQ(ReadFileBytes(default_plan), ReadFileBytes(program_ / "CLIENTS/Bob/SMR/Stages.8"));
  // The backup line names the archive under the program folder as typed.
  EXPECT_THAT(installed.out, HasSubstr("backup: " + (program_ / "Backups").string() + "/"));
}

TEST_P(PathArgumentsToolTest, PresetsExportWritesTheNameTyped) {
  const std::string name = NewName("Pr\xC3\xA4sets ", ".PRX");
  const std::string out = (out_folder_ / name).string();
  const ProcessResult exported = Tool({"presets", "export", "--class", "SMR", "--layouts", "5,8", "--title", "T",
                                       "--program", program_.string(), out});
  ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  EXPECT_EQ(DiskNames(out_folder_), std::vector<std::string>{name});
  if (GetParam().has_host_bytes) {
    EXPECT_EQ(exported.out, "Creating Installable Presets: Success! \n(" + out + ")\n");
  }
  EXPECT_EQ(transfer::ReadPresetPackage(out).layouts.size(), 2u);
}

TEST_P(PathArgumentsToolTest, ClientsListReadsTheDataFolderTyped) {
  const fs::path data = work_.path() / ("Daten " + GetParam().letter);
  fs::copy(program_ / "CLIENTS", data, fs::copy_options::recursive);
  MakeDecoy(work_.path(), "Daten " + GetParam().letter, [](const fs::path& decoy) {
    fs::create_directories(decoy / "Eve");
    std::ofstream(decoy / "Eve/CLIENT", std::ios::binary) << "[client]\r\nclientid = Eve\r\nfullname = Eve Decoy\r\n";
  });
  const ProcessResult reference = Tool({"clients", "list", (program_ / "CLIENTS").string()});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  ASSERT_THAT(reference.out, HasSubstr("Bob"));
  const ProcessResult listed = Tool({"clients", "list", data.string()});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(listed.out, reference.out);
}

TEST_P(PathArgumentsToolTest, PackageShowReadsTheFileTyped) {
  const fs::path ascii = work_.path() / "plain.SPX";
  transfer::WriteSessionPlanPackage(ascii.string(), {{"Beta", false}, "SMR", "8", {"1\tStage\t60\n"}});
  const fs::path named = out_folder_ / ("Paket " + GetParam().letter + ".SPX");
  fs::copy_file(ascii, named);
  MakeDecoy(out_folder_, "Paket " + GetParam().letter + ".SPX", [this](const fs::path& decoy) {
    // Written under an ASCII name, then copied: the decoy's name is the
    // disk's, not a host path.
    const fs::path other = work_.path() / "other.SPX";
    transfer::WriteSessionPlanPackage(other.string(), {{"Decoy", false}, "AT", "6r", {"9\tOther\t1\n"}});
    fs::copy_file(other, decoy);
  });
  const ProcessResult reference = Tool({"package", "show", ascii.string()});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  const ProcessResult shown = Tool({"package", "show", named.string()});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, reference.out);
}

// The program folder and a client data folder named with the letter, given
// to an install that reads and writes both.
TEST_P(PathArgumentsToolTest, ProgramAndDataFoldersAreTheFoldersTyped) {
  const fs::path data = work_.path() / ("Daten " + GetParam().letter);
  fs::rename(program_ / "CLIENTS", data);
  const std::string package = (work_.path() / "plan.SPX").string();
  transfer::WriteSessionPlanPackage(package, {{"Beta", false}, "SMR", "8", {"1\tStage\t60\n", "2\tRest\t30\n"}});
  const ProcessResult installed = Tool({"plan", "install", package, "--class", "SMR", "--client", "Bob",
                                        "--program", program_.string(), "--data", data.string(), "--yes"});
  ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  EXPECT_EQ(ReadFileBytes(data / "Bob/SMR/Stages.8"), "1\tStage\t60\r\n2\tRest\t30\r\n");
  // The path it prints is the folder as typed (a name without host bytes
  // is printed as host text, letter by letter).
  if (GetParam().has_host_bytes) {
    EXPECT_THAT(installed.out, HasSubstr("destination: " + data.string() + "\\Bob\\SMR\\stages.8 (exists"));
  }
  EXPECT_FALSE(fs::exists(program_ / "CLIENTS"));
}

// A demo installation made under a new folder of the name typed: the
// folder is made under that name, and the drive setting names it; a new
// name without host bytes is refused, as for a file.
TEST_P(PathArgumentsToolTest, DemoInstallMakesTheFolderTyped) {
  const fs::path folder = work_.path() / ("Demo " + GetParam().letter);
  const ProcessResult built = Tool({"demo-install", folder.string()});
  if (!GetParam().has_host_bytes) {
    EXPECT_EQ(built.exit_code, 64) << built.out << built.err;
    EXPECT_THAT(built.err, HasSubstr("holds a character that Windows-1252 cannot store"));
    EXPECT_EQ(DiskNames(work_.path()), (std::vector<std::string>{"Arvel", "Ausgabe " + GetParam().letter,
                                                                 "Klinik " + GetParam().letter}));
    return;
  }
  ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
  EXPECT_TRUE(fs::is_directory(folder / "drive_c/Arvel/CLIENTS/Bob")) << built.out;
  EXPECT_THAT(built.out, HasSubstr("VANTREL_DRIVE_C=" + (folder / "drive_c").string() + "\n"));
  EXPECT_EQ(DiskNames(folder), std::vector<std::string>{"drive_c"});
}

const NameRow kNameRows[] = {
    {"Umlaut", "\xC3\xA4", true},
    {"EuroSign", "\xE2\x82\xAC", true},
    {"OutsideTheCodePage", "\xE2\x9C\x93", false},  // U+2713: found by its own bytes
};

INSTANTIATE_TEST_SUITE_P(Rows, PathArgumentsToolTest, ::testing::ValuesIn(kNameRows),
                         [](const ::testing::TestParamInfo<NameRow>& info) { return info.param.quirk; });

// A new file whose name has no host bytes would be created under another
// name (each byte taken as a Windows-1252 letter): refused, nothing written.
// An existing file of that name is found by its own bytes and replaced.
using NewNameWithoutHostBytesTest = testing::TwoInstallationsTest;

TEST_F(NewNameWithoutHostBytesTest, IsRefusedForANewFileAndTakenForAnExistingOne) {
  const fs::path folder = work_.path() / "out";
  fs::create_directory(folder);
  const std::string checked = (folder / "pl\xE2\x9C\x93n.SPX").string();
  const std::vector<std::string> plan_export = {"plan", "export", "--client", "Bob", "--class", "SMR", "--layout",
                                                "8", "--title", "Beta", "--program", from_};
  std::vector<std::string> args = plan_export;
  args.push_back(checked);
  const ProcessResult refused = Tool(args);
  EXPECT_EQ(refused.exit_code, 64) << refused.out << refused.err;
  EXPECT_THAT(refused.err, HasSubstr("\"pl\xE2\x9C\x93n.SPX\" holds a character that Windows-1252 cannot store"));
  EXPECT_TRUE(DiskNames(folder).empty());

  const ProcessResult presets = Tool({"presets", "export", "--class", "SMR", "--layouts", "8", "--title", "T",
                                      "--program", from_, (folder / "\xE2\x9C\x93.PRX").string()});
  EXPECT_EQ(presets.exit_code, 64) << presets.out << presets.err;
  EXPECT_TRUE(DiskNames(folder).empty());

  const fs::path stream = work_.path() / "value.txt";
  std::ofstream(stream, std::ios::binary)
      << formats::WriteObjectStream(formats::StreamValue::List({formats::StreamValue::Int(7)}),
                                    formats::StreamForm::kText);
  const ProcessResult converted = Tool({"stream", "convert", "--form", "binary", stream.string(),
                                        (folder / "\xE2\x9C\x93.bin").string()});
  EXPECT_EQ(converted.exit_code, 64) << converted.out << converted.err;
  EXPECT_TRUE(DiskNames(folder).empty());
  // A new name with host bytes is written as typed.
  const ProcessResult umlaut = Tool({"stream", "convert", "--form", "binary", stream.string(),
                                     (folder / "\xC3\xA4.bin").string()});
  EXPECT_EQ(umlaut.exit_code, 0) << umlaut.out << umlaut.err;
  EXPECT_EQ(DiskNames(folder), std::vector<std::string>{"\xC3\xA4.bin"});
  fs::remove(folder / "\xC3\xA4.bin");

  std::ofstream(checked, std::ios::binary) << "old";
  const ProcessResult replaced = Tool(args);
  EXPECT_EQ(replaced.exit_code, 0) << replaced.out << replaced.err;
  EXPECT_EQ(DiskNames(folder), std::vector<std::string>{"pl\xE2\x9C\x93n.SPX"});
  EXPECT_EQ(transfer::ReadSessionPlanPackage(checked).layout, "8");
}

}  // namespace
}  // namespace vantrel
