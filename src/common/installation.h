#pragma once
// Installation: every place in a host installation that the utility reads or
// writes, named once. Actions, the client registry, the preferences and the
// programs take one of these instead of joining paths themselves, so "where
// are a class's preset files?" has one answer.
//
//   <program>\Preferences\<class>\presets.<layout>     a class's presets
//   <program>\Preferences\<class>\stages.<layout>      a class's default plan
//   <program>\Preferences\<class>\stages$<name>.<layout>  a pool plan
//   <program>\Preferences\Settings\<name>              the value files
//   <program>\BIN\SETTINGS\<name>                      the definition files
//   <program>\BIN\Protocol\seqdb.dat                   the sequence database
//   <data>\<client id>                                 a client's folder
//   <data>\<client id>\<class>                         a client's plans of a class
//   <data>\<client id>\CLIENT.                         its identity file
//   <data>\<client id>\<class>\stages.<layout>         a client's plan
//   <data>\Clients.index, <data>\Clients.indexWORK     the client index
//   <program>\Backups\<name>.zip                     a backup of replaced files
//   <program>\Backups\Backups.ini                    how many backups are kept
//
// Paths are Windows paths (platform::WinPath); nothing here touches the disk.

#include <optional>
#include <string>
#include <string_view>

#include "platform/win_path.h"

namespace vantrel::common {

class Edict;

// The file names of the client index and of the work file it is written to
// before it takes the index's name.
inline constexpr std::string_view kClientIndexName = "Clients.index";
inline constexpr std::string_view kClientIndexWorkName = "Clients.indexWORK";

class Installation {
 public:
  using Path = platform::WinPath;

  // The folders of a stand-alone start for `program_folder`: the client data
  // and archives below it, no export folder.
  explicit Installation(std::string program_folder);

  // The folders the edict names (PROGRAMPATH, DATAPATH, ARCHIVES,
  // EXPORTPATH); a folder it does not name takes its default below the
  // program folder, which itself defaults to the host's own.
  static Installation FromEdict(const Edict& edict);

  const Path& ProgramFolder() const { return program_; }
  const Path& ClientDataFolder() const { return data_; }
  const Path& ArchivesFolder() const { return archives_; }
  // Where export dialogs start, when the installation names one.
  const std::optional<Path>& ExportFolder() const { return export_; }

  // <program>\Preferences\<class>: a class's presets and plans.
  Path ClassFolder(std::string_view pclass) const;
  Path PresetFile(std::string_view pclass, std::string_view layout) const;
  Path DefaultPlan(std::string_view pclass, std::string_view layout) const;
  // `name` is the pool plan's name as it goes into the file name, already
  // made safe for one (transfer::_fixup).
  Path PoolPlan(std::string_view pclass, std::string_view layout, std::string_view name) const;

  Path ValueFolder() const;
  // A value file ("paths.nin") by its name.
  Path ValueFile(std::string_view name) const;
  Path DefinitionFolder() const;
  // A definition file ("prefdict.pkl", "configdict.pkl") by its name.
  Path DefinitionFile(std::string_view name) const;
  Path SequenceDatabase() const;

  Path ClientFolder(std::string_view client_id) const;
  // <data>\<client id>\<class>: a client's plans of one class.
  Path ClientClassFolder(std::string_view client_id, std::string_view pclass) const;
  // <data>\<client id>\CLIENT.: the client's identity file.
  Path ClientIdentityFile(std::string_view client_id) const;
  Path ClientPlan(std::string_view client_id, std::string_view pclass, std::string_view layout) const;
  // <program>\Backups: the archives of the files installs replaced, and
  // the settings file that says how many of them are kept.
  Path BackupsFolder() const;
  Path BackupSettingsFile() const;
  Path ClientIndex() const;
  Path ClientIndexWork() const;

  friend bool operator==(const Installation&, const Installation&) = default;

 private:
  Installation(Path program, Path data, Path archives, std::optional<Path> export_folder);

  Path program_;
  Path data_;
  Path archives_;
  std::optional<Path> export_;
};

}  // namespace vantrel::common
