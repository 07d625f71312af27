#include "demo/demo_installation.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "clients/layouts.h"
#include "formats/object_stream.h"
#include "formats/settings_file.h"
#include "platform/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vantrel::demo {
namespace {

class DemoInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // built_ reports whether this call built the tree; SetUp always starts from an empty temporary
    // folder.
    demo_ = BuildDemoInstallation(dir_.path().string(), &built_);
    env_.Set("VANTREL_DRIVE_C", demo_.drive_c);
  }
  void TearDown() override {
    clients::ResetLayoutCatalogue();
  }

  testing::TempDir dir_;
  testing::ScopedEnv env_;
  DemoInstallation demo_;
  bool built_ = false;
};

TEST_F(DemoInstallationTest, ProgramFolderHoldsTheHostsFolders) {
  EXPECT_TRUE(built_);
  EXPECT_EQ(demo_.program_path, "C:\\Arvel");
  for (const char* folder : {"C:\\Arvel\\BIN\\Protocol", "C:\\Arvel\\BIN\\SETTINGS", "C:\\Arvel\\Preferences\\SMR",
                             "C:\\Arvel\\Preferences\\AT", "C:\\Arvel\\Preferences\\EXP", "C:\\Arvel\\CLIENTS",
                             "C:\\Arvel\\ARCHIVES", "C:\\Arvel\\Export", "C:\\Arvel\\Preferences\\Settings"}) {
    EXPECT_TRUE(platform::IsFolder(folder)) << folder;
  }
  // The staging folder must be gone once the build finished.
  EXPECT_FALSE(platform::Exists("C:\\Arvel.partial"));
  // Files are written in the host's text mode.
  const std::string seqdb = platform::ReadBytes("C:\\Arvel\\BIN\\Protocol\\seqdb.dat");
  // CRLF line ends show the file was written in the host's text mode.
  EXPECT_NE(seqdb.find("[layouts]\r\n"), std::string::npos);
}

TEST_F(DemoInstallationTest, SequenceDatabaseGivesTheCatalogue) {
  EXPECT_EQ(clients::fixup_lookups("C:\\Arvel\\BIN\\Protocol\\seqdb.dat"), std::nullopt);
  // Loading the database gives a catalogue of 20 layouts whose first code is "5"; with true, a
  // title is prefixed by its code in parentheses.
  EXPECT_EQ(clients::layout_list().size(), 20u);
  EXPECT_EQ(clients::GetLayoutCode(0), "5");
  EXPECT_EQ(clients::GetLayoutTitle("8z", true), "(8z) 8-trace 4zcomp");
  EXPECT_EQ(clients::GetLayoutTitle("12s", true), "(12s) 12-trace split screen");
}

TEST_F(DemoInstallationTest, DefinitionFilesDecodeAsPages) {
  const formats::StreamValue prefs = formats::ReadObjectStreamTextFile("C:\\Arvel\\BIN\\SETTINGS\\prefdict.pkl");
  ASSERT_TRUE(prefs.is_dict());
  EXPECT_NE(prefs.Find("VERSION"), nullptr);
  int pages = 0;
  // Every entry but VERSION is a page, a tuple of 5 to 7 fields; three pages in all.
  for (const auto& entry : prefs.entries()) {
    if (entry.key.AsStringData() == "VERSION") continue;
    ++pages;
    ASSERT_TRUE(entry.value.is_tuple());
    EXPECT_GE(entry.value.size(), 5u);
    EXPECT_LE(entry.value.size(), 7u);
  }
  EXPECT_EQ(pages, 3);
  const formats::StreamValue* privacy = prefs.Find("02Privacy");
  ASSERT_NE(privacy, nullptr);
  // Field 4 of a page is a dictionary of its settings, here holding HipSelect.
  EXPECT_NE((*privacy)[4].Find("HipSelect"), nullptr);

  const formats::StreamValue config = formats::ReadObjectStreamTextFile("C:\\Arvel\\BIN\\SETTINGS\\configdict.pkl");
  const formats::StreamValue* devices = config.Find("01Devices");
  ASSERT_NE(devices, nullptr);
  EXPECT_EQ((*devices)[0].AsStringData(), "devs.nin");
  EXPECT_EQ(devices->size(), 7u);
}

TEST_F(DemoInstallationTest, ClientsHaveIdentityFilesStagesAndAttributes) {
  ASSERT_GE(demo_.clients.size(), 12u);
  int hidden = 0;
  int without_guid = 0;
  for (const DemoClient& client : demo_.clients) {
    const std::string folder = "C:\\Arvel\\CLIENTS\\" + client.folder;
    const formats::ConfigDict identity = formats::LoadConfig(folder + "\\CLIENT.");
    // Settings keys read as lower-case section.key names.
    EXPECT_EQ(identity.At("client.clientid"), client.id);
    EXPECT_EQ(identity.At("client.fullname"), client.full_name);
    if (client.guid_code.empty()) {
      ++without_guid;
      EXPECT_FALSE(identity.Contains("client.xguid"));
    } else {
      EXPECT_EQ(identity.At("client.xguid"), client.guid_code);
      // A client with a code has one of 26 characters; exactly one demo client has none, and then
      // no xguid key is written.
      EXPECT_EQ(client.guid_code.size(), 26u);
    }
    const platform::FileAttributes attributes = platform::GetFileAttributes(folder);
    // Either the hidden or the system attribute marks a client hidden; two clients are.
    EXPECT_EQ(attributes.hidden || attributes.system, client.hidden) << client.folder;
    hidden += client.hidden ? 1 : 0;
    for (const std::string& pclass : client.classes) {
      EXPECT_FALSE(platform::ListFolder(folder + "\\" + pclass, "Stages.*").empty()) << client.folder << pclass;
    }
  }
  EXPECT_EQ(hidden, 2);
  EXPECT_EQ(without_guid, 1);
}

TEST_F(DemoInstallationTest, ProtocolClassesHavePresetsAndDefaultPlans) {
  for (const char* pclass : {"SMR", "AT", "EXP"}) {
    const std::string folder = std::string("C:\\Arvel\\Preferences\\") + pclass;
    const auto presets = platform::ListFolder(folder, "presets.*");
    const auto stages = platform::ListFolder(folder, "stages.*");
    EXPECT_GE(presets.size(), 2u) << pclass;
    EXPECT_GE(stages.size(), 1u) << pclass;
    // One layout of each class has presets but no default plan.
    EXPECT_GT(presets.size(), stages.size()) << pclass;
    for (const std::string& name : presets) {
      EXPECT_GT(formats::LoadConfig(folder + "\\" + name).size(), 3u) << name;
    }
  }
}

TEST_F(DemoInstallationTest, ArchivesHoldAClientFolder) {
  const auto archives = platform::ListFolder("C:\\Arvel\\ARCHIVES", "*.zip");
  ASSERT_EQ(archives.size(), 2u);
  for (const std::string& name : archives) {
    const std::string host = platform::ResolveHostPath("C:\\Arvel\\ARCHIVES\\" + name);
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening.
    zip_t* archive = zip_open(host.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << name;
    const std::string id = name.substr(0, name.size() - 4);
    // Each archive is named after a client id and holds that client's CLIENT. file under an id
    // folder.
    EXPECT_GE(zip_name_locate(archive, (id + "/CLIENT.").c_str(), ZIP_FL_ENC_RAW), 0) << name;
    zip_close(archive);
  }
}

TEST_F(DemoInstallationTest, SecondBuildKeepsWhatIsThere) {
  platform::WriteTextSafely("C:\\Arvel\\Export\\mine.txt", "keep me\n");
  bool built_again = true;
  // A second build over an existing installation reports that it built nothing and leaves a file
  // the user added.
  BuildDemoInstallation(dir_.path().string(), &built_again);
  EXPECT_FALSE(built_again);
  EXPECT_EQ(platform::ReadText("C:\\Arvel\\Export\\mine.txt"), "keep me\n");
}

}  // namespace
}  // namespace vantrel::demo
