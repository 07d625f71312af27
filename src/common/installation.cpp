/*
 * Builds every path of an installation from three roots by WinPath joins, without touching the
 * disk. The roots are the program folder, the client data folder and the archives folder, with an
 * optional export folder beside them. FromEdict reads the roots from the edict, with defaults
 * below the program folder. Class, settings, definition, database and backup paths hang off the
 * program folder, and client and index paths off the data folder. Default plans and client plans
 * share the "stages.<layout>" file name through StagesName.
 */
#include "common/installation.h"

#include <utility>

#include "common/edict.h"

namespace vantrel::common {

namespace {

// Layout "A" gives "stages.A". DefaultPlan and ClientPlan both use it, so a client's plan has the
// same file name as the class's default plan.
std::string StagesName(std::string_view layout) { return "stages." + std::string(layout); }

}  // namespace

Installation::Installation(Path program, Path data, Path archives, std::optional<Path> export_folder)
    : program_(std::move(program)),
      data_(std::move(data)),
      archives_(std::move(archives)),
      export_(std::move(export_folder)) {}

// For "C:\Arvel" the data folder is "C:\Arvel\Clients" and the archives folder is
// "C:\Arvel\Archives".
Installation::Installation(std::string program_folder)
    : Installation(Path(program_folder), Path(program_folder).Join("Clients"), Path(program_folder).Join("Archives"),
                   std::nullopt) {}

Installation Installation::FromEdict(const Edict& edict) {
  // A missing or non-text PROGRAMPATH falls back to kDefaultProgramFolder.
  const Path program(edict.TextOr("PROGRAMPATH", kDefaultProgramFolder));
  std::optional<Path> export_folder;
  // EXPORTPATH counts only when it holds text; otherwise there is no export folder.
  if (const std::optional<std::string> text = edict.Text("EXPORTPATH")) export_folder = Path(*text);
  // Whether DATAPATH or ARCHIVES is present, not what kind of value it holds, decides between the
  // edict's value and the default below the program folder.
  return Installation(program, edict.Has("DATAPATH") ? Path(edict.TextOr("DATAPATH", "")) : program.Join("Clients"),
                      edict.Has("ARCHIVES") ? Path(edict.TextOr("ARCHIVES", "")) : program.Join("Archives"),
                      std::move(export_folder));
}

Installation::Path Installation::ClassFolder(std::string_view pclass) const {
  return program_.Join("Preferences").Join(pclass);
}

Installation::Path Installation::PresetFile(std::string_view pclass, std::string_view layout) const {
  return ClassFolder(pclass).Join("presets." + std::string(layout));
}

Installation::Path Installation::DefaultPlan(std::string_view pclass, std::string_view layout) const {
  return ClassFolder(pclass).Join(StagesName(layout));
}

Installation::Path Installation::PoolPlan(std::string_view pclass, std::string_view layout,
                                          std::string_view name) const {
  // Class "X", layout "A" and name "wk" give <program>\Preferences\X\stages$wk.A. The "$" keeps
  // pool plans apart from the default plan "stages.A".
  return ClassFolder(pclass).Join("stages$" + std::string(name) + "." + std::string(layout));
}

Installation::Path Installation::ValueFolder() const { return program_.Join("Preferences").Join("Settings"); }

Installation::Path Installation::ValueFile(std::string_view name) const { return ValueFolder().Join(name); }

// Definition files sit under BIN\SETTINGS, apart from the value files under Preferences\Settings.
Installation::Path Installation::DefinitionFolder() const { return program_.Join("BIN").Join("SETTINGS"); }

Installation::Path Installation::DefinitionFile(std::string_view name) const { return DefinitionFolder().Join(name); }

Installation::Path Installation::SequenceDatabase() const {
  return program_.Join("BIN").Join("Protocol").Join("seqdb.dat");
}

// Client paths start at the data folder, which the edict may place outside the program folder.
Installation::Path Installation::ClientFolder(std::string_view client_id) const { return data_.Join(client_id); }

Installation::Path Installation::ClientClassFolder(std::string_view client_id, std::string_view pclass) const {
  return ClientFolder(client_id).Join(pclass);
}

Installation::Path Installation::ClientIdentityFile(std::string_view client_id) const {
  return ClientFolder(client_id).Join("CLIENT.");
}

Installation::Path Installation::ClientPlan(std::string_view client_id, std::string_view pclass,
                                            std::string_view layout) const {
  return ClientClassFolder(client_id, pclass).Join(StagesName(layout));
}

Installation::Path Installation::BackupsFolder() const { return program_.Join("Backups"); }

Installation::Path Installation::BackupSettingsFile() const { return BackupsFolder().Join("Backups.ini"); }

Installation::Path Installation::ClientIndex() const { return data_.Join(kClientIndexName); }

Installation::Path Installation::ClientIndexWork() const { return data_.Join(kClientIndexWorkName); }

}  // namespace vantrel::common
