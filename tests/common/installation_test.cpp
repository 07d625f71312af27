#include "common/installation.h"

#include <gtest/gtest.h>

#include "common/edict.h"

namespace vantrel::common {
namespace {

// Each place by name, for an installation whose edict names its own data
// folder away from the program folder (as a site with clients on a share).
TEST(InstallationTest, NamesEveryPlaceBelowItsFolders) {
  Edict edict;
  edict.SetText("PROGRAMPATH", "D:\\Host");
  edict.SetText("DATAPATH", "\\\\server\\share\\clients\\");
  edict.SetText("EXPORTPATH", "E:\\Out");
  const Installation site = Installation::FromEdict(edict);

  struct Row {
    Installation::Path path;
    const char* expected;
  };
  const Row rows[] = {
      {site.PresetFile("SMR", "8"), "D:\\Host\\Preferences\\SMR\\presets.8"},
      {site.DefaultPlan("AT", "12"), "D:\\Host\\Preferences\\AT\\stages.12"},
      {site.PoolPlan("AT", "12", "Week$1"), "D:\\Host\\Preferences\\AT\\stages$Week$1.12"},
      {site.ValueFolder(), "D:\\Host\\Preferences\\Settings"},
      {site.ValueFile("paths.nin"), "D:\\Host\\Preferences\\Settings\\paths.nin"},
      {site.DefinitionFolder(), "D:\\Host\\BIN\\SETTINGS"},
      {site.DefinitionFile("configdict.pkl"), "D:\\Host\\BIN\\SETTINGS\\configdict.pkl"},
      {site.SequenceDatabase(), "D:\\Host\\BIN\\Protocol\\seqdb.dat"},
      // A trailing separator on the data folder is not doubled.
      {site.ClientFolder("00042"), "\\\\server\\share\\clients\\00042"},
      {site.ClientClassFolder("00042", "EXP"), "\\\\server\\share\\clients\\00042\\EXP"},
      {site.ClientIdentityFile("00042"), "\\\\server\\share\\clients\\00042\\CLIENT."},
      {site.ClientPlan("00042", "EXP", "5"), "\\\\server\\share\\clients\\00042\\EXP\\stages.5"},
      {site.ClientIndex(), "\\\\server\\share\\clients\\Clients.index"},
      {site.ClientIndexWork(), "\\\\server\\share\\clients\\Clients.indexWORK"},
      {site.ArchivesFolder(), "D:\\Host\\Archives"},
      {site.BackupsFolder(), "D:\\Host\\Backups"},
      {site.BackupSettingsFile(), "D:\\Host\\Backups\\Backups.ini"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.path.str(), row.expected);
  ASSERT_TRUE(site.ExportFolder().has_value());
  EXPECT_EQ(site.ExportFolder()->str(), "E:\\Out");
}

TEST(InstallationTest, FoldersTheEdictLeavesOutTakeTheHostDefaults) {
  const Installation empty = Installation::FromEdict(Edict{});
  EXPECT_EQ(empty, Installation(std::string(kDefaultProgramFolder)));
  EXPECT_EQ(empty.ClientDataFolder().str(), "C:\\Arvel\\Clients");
  EXPECT_FALSE(empty.ExportFolder().has_value());

  // A stand-alone start's edict names the same folders as a stand-alone
  // installation, up to letter case, which the host ignores.
  Edict defaults;
  SetDefaultFolders(defaults, "C:\\Arvel");
  const Installation from_defaults = Installation::FromEdict(defaults);
  EXPECT_TRUE(platform::SamePath(from_defaults.ClientDataFolder().str(), empty.ClientDataFolder().str()));
  EXPECT_TRUE(platform::SamePath(from_defaults.ArchivesFolder().str(), empty.ArchivesFolder().str()));
}

}  // namespace
}  // namespace vantrel::common
