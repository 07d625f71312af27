/*
 * Builds a fixed demonstration installation on disk: a drive_c folder holding the default program
 * folder with its sequence database, preference and configuration definitions, value files,
 * per-class presets and plans, thirteen client folders and two archived clients. Clients() turns
 * one table into both the client descriptions handed back to callers and the files written, so
 * DescribeDemoInstallation matches the built folder. BuildDemoInstallation fills a staging folder
 * through FillProgramFolder, renames it into place only at the end, and removes the folders it
 * made when anything throws.
 */
#include "demo/demo_installation.h"


#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "clients/guid_codes.h"
#include "common/edict.h"
#include "common/installation.h"
#include "formats/object_stream.h"
#include "formats/zip_archive.h"
#include "formats/stream_value.h"
#include "platform/files.h"
#include "platform/win_path.h"

namespace vantrel::demo {

namespace {

using formats::StreamValue;

// One client's description together with the extra identity fields and stage files that only the
// disk layout needs.
struct ClientFiles {
  DemoClient client;
  std::string birth;
  std::string sex;
  // Stages files per class, as (class, file name) pairs.
  std::vector<std::pair<std::string, std::string>> stages;
  unsigned attributes = 0;  // 2 hidden, 4 system
};

// The serial is printed as twelve hex digits after a fixed prefix, so each serial gives a distinct
// code. The 38 characters plus the terminator fit in the 40-byte buffer.
std::string FixedGuid(int serial) {
  char text[40];
  std::snprintf(text, sizeof text, "{0C3F1A52-7B9E-4D21-8A6F-%012X}", 0x51E000 + serial);
  return text;
}

std::vector<ClientFiles> Clients() {
  struct Row {
    const char* folder;
    const char* id;
    const char* name;
    const char* birth;
    const char* sex;
    std::vector<std::pair<std::string, std::string>> stages;
    bool has_guid;
    unsigned attributes;
  };
  // Folders differ from ids in case or spelling, and stage file names vary in case, so lookups by
  // folder, by id and by file are all tested by this data.
  const std::vector<Row> rows = {
      {"Bob", "bob", "Bob Tanaka", "3/7/1990", "M", {{"SMR", "stages.5"}, {"SMR", "Stages.8"}, {"AT", "stages.5"}}, true, 0},
      {"alvarezj", "AlvarezJ", "Jordan Alvarez", "11/23/1984", "M", {{"SMR", "stages.8"}}, true, 0},
      {"Morgan-P", "Morgan-P", "Pat Lee Morgan", "03/07/1979", "F", {{"SMR", "stages.14ab"}, {"EXP", "stages.8x"}}, true, 0},
      {"okafor_s", "okafor_s", "Samuel  Okafor", "6/2/2001", "M", {{"AT", "stages.6r"}}, true, 0},
      {"Client7", "Client7", "Riley Chen", "1/30/1995", "U", {{"EXP", "stages.10c"}}, true, 0},
      {"dkowalski", "dkowalski", "Dana Kowalski", "9/9/1966", "F", {}, true, 0},
      {"Elena_R", "Elena_R", "Elena Ruiz-Vega", "12/1/1958", "F",
       {{"SMR", "stages.5"}, {"AT", "stages.5"}, {"EXP", "stages.8x"}}, true, 0},
      {"mfischer", "mfischer", "Max Fischer", "4/15/1972", "M", {{"SMR", "stages.8"}}, false, 0},
      {"NPatel", "NPatel", "Nina Patel", "7/4/1988", "F", {{"AT", "stages.8"}}, true, 0},
      {"zz_test", "zz_test", "Test Client", "1/1/2000", "U", {{"SMR", "stages.5"}}, true, 0},
      {"alice", "alicia", "Alicia Brandt", "2/14/1993", "F", {{"SMR", "stages.5"}}, true, 0},
      {"training1", "training1", "Training Dummy", "1/1/1970", "U", {{"SMR", "stages.5"}}, true, 0x2},
      {"Template", "Template", "Template Client", "1/1/1970", "U", {{"SMR", "stages.8"}, {"AT", "stages.5"}}, true, 0x4},
  };
  std::vector<ClientFiles> rows_out;
  int serial = 1;
  for (const Row& row : rows) {
    ClientFiles files;
    files.client.folder = row.folder;
    files.client.id = row.id;
    files.client.full_name = row.name;
    // A row without a GUID, or one that xconvert rejects, keeps an empty code. The serial still
    // advances for every row, so each code depends on the row's position.
    if (row.has_guid) files.client.guid_code = clients::xconvert(FixedGuid(serial)).value_or("");
    ++serial;
    // Classes are listed in SMR, AT, EXP order and each only once, whatever the order of the
    // stages. For example, stages SMR, SMR, AT give classes SMR, AT, and a row with no stages gets
    // none.
    for (const char* cls : {"SMR", "AT", "EXP"}) {
      for (const auto& [stage_class, file] : row.stages) {
        if (stage_class == cls) {
          files.client.classes.push_back(cls);
          break;
        }
      }
    }
    // Any attribute bit, hidden or system, makes the client hidden in its description.
    files.client.hidden = row.attributes != 0;
    files.birth = row.birth;
    files.sex = row.sex;
    files.stages = row.stages;
    files.attributes = row.attributes;
    rows_out.push_back(std::move(files));
  }
  return rows_out;
}

// The host writes its text files with CR LF; every file here goes through
// the same text mode.
void WriteText(const std::string& path, const std::string& text) { platform::WriteTextSafely(path, text); }

// Creates only the last folder, so its parent must already exist; EnsureFolders below creates a
// whole chain.
void EnsureFolder(const std::string& path) {
  if (!platform::IsFolder(path)) platform::CreateFolder(path);
}

// Joins host paths with a forward slash; Windows-style paths inside files come from ProgramPath
// instead.
std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// A Windows path below the program folder, as the host's own files name it.
std::string ProgramPath(std::initializer_list<std::string_view> components) {
  // Paths written into file contents always start from the default program folder, not from the
  // staging folder the files are written to.
  platform::WinPath path{std::string(common::kDefaultProgramFolder)};
  for (const std::string_view component : components) path = path.Join(component);
  return path.str();
}

const char* const kSeqdb =
    "; Sequence database of the training program\n"
    "[general]\n"
    "version = 7\n"
    "created = 20240311\n"
    "\n"
    "[layouts]\n"
    "5 = 5-trace\n"
    "6i = 6-trace,inhibit\n"
    "6r = 6-trace,reward\n"
    "8 = 8-trace\n"
    "14 = 14-trace\n"
    "14m = 14-trace,monitor\n"
    "7 = 7-trace,2monitor\n"
    "14a = ChanA,screen\n"
    "14ab = 2-chan,screen\n"
    "14b = ChanB,screen\n"
    "5r = Reward-only\n"
    "8x = Four-channel\n"
    "6m = 6-trace,monitor\n"
    "7m = 7-trace,monitor\n"
    "8z = 8-trace_4zcomp\n"
    "8p = 8-trace-2-rewards\n"
    "8q = 8-trace-4ch\n"
    "10c = 10-trace,coherences\n"
    "10r = 10-trace,ratios\n"
    "12s = 12-trace_split_screen\n"
    "\n"
    "[sequences]\n"
    "default = 5\n"
    "; layouts offered first in the session editor\n"
    "favourites = 5, 8, 14ab\n";

// Each stage lasts 120 + 60 × ((stage + variant) mod 4) seconds. Variant 0 gives 120, 180, 240,
// 300, 120, and variant 1 gives 180, 240, 300, 120, 180.
std::string StagesText(const std::string& pclass, const std::string& layout, int variant) {
  std::string text = "; " + pclass + " session plan, layout " + layout + "\n";
  const char* const names[] = {"Baseline", "Relax", "Train up", "Train down", "Cool down"};
  for (int stage = 0; stage < 5; ++stage) {
    text += std::to_string(stage + 1) + "\t" + names[stage] + "\t" + std::to_string(120 + 60 * ((stage + variant) % 4)) +
            "\tpreset=" + names[stage] + "\n";
  }
  return text;
}

// Three sections, with n from 1 to 3: Duration 180, 240, 300; Threshold1 11.5, 12.5, 13.5; and
// sound files chime1 to chime3 under the program folder.
std::string PresetsText(const std::string& pclass, const std::string& layout) {
  std::string text = "; Presets of class " + pclass + " for layout " + layout + "\n";
  const char* const stages[] = {"Baseline", "Relax", "Train up"};
  int n = 0;
  for (const char* stage : stages) {
    ++n;
    text += std::string("[") + stage + "]\n";
    text += "Description = " + std::string(stage) + " for layout " + layout + "\n";
    text += "Duration = " + std::to_string(60 * (n + 2)) + "\n";
    text += "Threshold1 = " + std::to_string(10 + n) + ".5\n";
    text += "Threshold2 : " + std::to_string(4 + n) + ".0\n";
    text += "Reward = tone ; sound played on success\n";
    text += "Feedback = \"\"\n";
    text += "Sound = " + ProgramPath({"Sounds", "chime" + std::to_string(n) + ".wav"}) + "\n";
    text += "\n";
  }
  return text;
}

// The xguid line is written only when there is a code, and the Remark line only when there is
// none, so each client file has exactly one of the two.
std::string IdentityText(const ClientFiles& files) {
  std::string text = "; Client identity\n[Client]\n";
  text += "ClientID = " + files.client.id + "\n";
  text += "FullName = " + files.client.full_name + "\n";
  text += "DateOfBirth = " + files.birth + "\n";
  text += "BiologicalSex = " + files.sex + "\n";
  if (!files.client.guid_code.empty()) text += "xguid = " + files.client.guid_code + "\n";
  text += "\n[Info]\nOriginDate = yyyymmdd\n";
  if (files.client.guid_code.empty()) text += "Remark = entered before GUID codes were kept\n";
  return text;
}

// All names, keys and texts in the definitions are stored as byte strings.
StreamValue B(std::string_view text) { return StreamValue::Bytes(text); }

StreamValue Strings(std::initializer_list<std::string_view> items) {
  std::vector<StreamValue> values;
  for (const auto item : items) values.push_back(B(item));
  return StreamValue::List(std::move(values));
}

// A setting's definition is a (type, fallback value, comment) tuple.
StreamValue Def(std::string_view type, StreamValue fallback, std::string_view comment) {
  return StreamValue::Tuple({B(type), std::move(fallback), B(comment)});
}

// A page is a five-element tuple: value file, tab title, display order, enum choices and allowed
// settings.
StreamValue Page(std::string_view file, std::string_view tab, StreamValue order, StreamValue enums,
                 StreamValue allowed) {
  return StreamValue::Tuple({B(file), B(tab), std::move(order), std::move(enums), std::move(allowed)});
}

// Page keys carry numeric prefixes ("01", "02", "03") beside the VERSION entry.
StreamValue PrefDefinitions() {
  StreamValue definitions = StreamValue::Dict();
  definitions.Set(B("VERSION"), StreamValue::Int(3));

  StreamValue paths = StreamValue::Dict();
  paths.Set(B("Client info"), Def("string", B(ProgramPath({"CLIENTS"})), "Folder of the client records"));
  paths.Set(B("Client raw data"), Def("string", B(ProgramPath({"CLIENTS"})), "Folder of the raw session data"));
  paths.Set(B("Client archives"), Def("string", B(ProgramPath({"ARCHIVES"})), "Folder of archived clients"));
  paths.Set(B("PrintDir"), Def("string", B(ProgramPath({"Print"})), "Folder for printed reports"));
  paths.Set(B("ExportDir"), Def("string", B(ProgramPath({"Export"})), "Folder for exported files"));
  paths.Set(B("ResultsDir"), Def("string", B(ProgramPath({"Results"})), "Folder for session results"));
  definitions.Set(B("01Paths"),
                  Page("paths.nin", "Paths",
                       Strings({"Client_info", "Client_raw_data", "Client_archives", "PrintDir", "ExportDir",
                                "ResultsDir"}),
                       StreamValue::Dict(), paths));

  StreamValue privacy_enums = StreamValue::Dict();
  privacy_enums.Set(B("HipSelect"), Strings({"All", "First name only", "GUID code", "Masked"}));
  privacy_enums.Set(B("HipTitle"), Strings({"All", "First name only", "GUID code", "Masked"}));
  StreamValue privacy = StreamValue::Dict();
  privacy.Set(B("HipSelect"), Def("enum", B("All"), "How client names are shown in selection lists"));
  privacy.Set(B("HipTitle"), Def("enum", B("All"), "How client names are shown in window titles"));
  definitions.Set(B("02Privacy"),
                  Page("privacy.nin", "Privacy", Strings({"HipSelect", "HipTitle"}), privacy_enums, privacy));

  StreamValue display_enums = StreamValue::Dict();
  display_enums.Set(B("Trace style"), Strings({"Line", "Bar", "Filled"}));
  StreamValue display = StreamValue::Dict();
  display.Set(B("Background"), Def("color", B("#d9c9ff"), "Background colour of the menus"));
  display.Set(B("Trace colour"), Def("hexcolor", B("00C000"), "Colour of the first trace"));
  display.Set(B("List font"),
              Def("font", StreamValue::Tuple({B("Lucida Console"), StreamValue::Int(10)}), "Font of client lists"));
  display.Set(B("Title font"), Def("font", B("('Helvetica', 16, 'bold')"), "Font of screen titles"));
  display.Set(B("Refresh rate"), Def("integer", StreamValue::Int(30), "Screen updates per second"));
  // The only float default, and its comment holds a line break.
  display.Set(B("Smoothing"), Def("float", StreamValue::Float(0.5), "Smoothing of the traces\n(0 = none, 1 = most)"));
  display.Set(B("Show grid"), Def("boolean", StreamValue::Int(1), "Draw grid lines behind traces"));
  display.Set(B("Trace style"), Def("enum", B("Line"), "How traces are drawn"));
  display.Set(B("Old palette"), Def("string", B("classic"), "Colour palette of earlier versions"));
  display.Set(B("Welcome text"), Def("text", B("Welcome!|Press Start to begin."), "Text on the start screen"));
  // This page has a sixth element listing "Old palette", a setting that is defined but left out of
  // the order list.
  definitions.Set(B("03Display"),
                  StreamValue::Tuple({B("display.nin"), B("Display"),
                                      Strings({"Background", "Trace colour", "List font", "Title font",
                                               "Refresh rate", "Smoothing", "Show grid", "Trace style",
                                               "Welcome text"}),
                                      display_enums, display, Strings({"Old palette"})}));
  return definitions;
}

// One devices page, built with a sixth element (an empty list) and a seventh (extra enum choices
// for Input Source).
StreamValue ConfigDefinitions() {
  StreamValue definitions = StreamValue::Dict();
  definitions.Set(B("VERSION"), StreamValue::Int(1));
  StreamValue enums = StreamValue::Dict();
  enums.Set(B("Input Source"), Strings({"Encoder", "Simulator", "File playback"}));
  enums.Set(B("ProCompProtocol"), Strings({"Standard", "Extended"}));
  enums.Set(B("DisplayMode"), Strings({"Single", "Dual", "Mirrored"}));
  StreamValue allowed = StreamValue::Dict();
  allowed.Set(B("Input Source"), Def("enum", B("Encoder"), "Where the signals come from"));
  allowed.Set(B("ProComp"), Def("hex", B("0x3F8"), "Port address of the encoder"));
  allowed.Set(B("ProCompProtocol"), Def("enum", B("Standard"), "Protocol of the encoder"));
  allowed.Set(B("Game comm"), Def("integer", StreamValue::Int(0), "Serial port of the game display (0 = none)"));
  allowed.Set(B("DisplayMode"), Def("enum", B("Single"), "Screens used for feedback"));
  allowed.Set(B("Service password"), Def("password", B(""), "Password of the service pages"));
  StreamValue extra = StreamValue::Dict();
  extra.Set(B("Input Source"), Strings({"Network"}));
  definitions.Set(B("01Devices"),
                  StreamValue::Tuple({B("devs.nin"), B("Devices"),
                                      Strings({"Input Source", "ProComp", "ProCompProtocol", "Game comm",
                                               "DisplayMode", "Service password"}),
                                      enums, allowed, StreamValue::List(), extra}));
  return definitions;
}

// Starts with a fixed header, then one block per setting. For example, ("ProComp", "Port address
// of the encoder", "0x3F8") becomes a three-line comment followed by "ProComp = 0x3F8" and a blank
// line. An empty value leaves "name = ".
std::string ValueFile(const std::vector<std::tuple<std::string, std::string, std::string>>& blocks) {
  std::string text = "#\n# Last updated: Mon Mar 11 09:05:03 2024\n#\n\n";
  for (const auto& [name, comment, value] : blocks) {
    text += "#\n# " + comment + "\n#\n" + name + " = " + value + "\n\n";
  }
  return text;
}

// An archived client as the host stores it: one ZIP archive holding the
// client's folder, as bytes. The only place here that writes an archive, so
// that it can move to the package archive module in one step.
// Archives carry a fixed time stamp, so that a demo installation is the same
// every time it is built.
std::string ArchiveBytes(const std::vector<std::pair<std::string, std::string>>& members) {
  constexpr std::time_t kDemoStamp = 1260176703;  // 7 December 2009
  std::vector<formats::ArchiveMember> entries;
  for (const auto& [name, bytes] : members) entries.push_back({name, bytes});
  return formats::WriteArchive(entries, kDemoStamp);
}

// The folder and every missing folder above it.
void EnsureFolders(const platform::WinPath& folder) {
  // Recursion stops at the first folder that exists, then creates folders outward-in, the
  // outermost missing one first.
  if (platform::IsFolder(folder.str())) return;
  EnsureFolders(folder.Parent());
  platform::CreateFolder(folder.str());
}

// Writes the whole program folder into `staging`, an empty folder: the
// installation's places with the folders a stand-alone start names.
void FillProgramFolder(const std::string& staging) {
  common::Edict folders;
  // The defaults are set with staging as the program folder, so every place the Installation names
  // lies inside staging.
  common::SetDefaultFolders(folders, staging);
  const common::Installation site = common::Installation::FromEdict(folders);
  // Reads PRINTPATH and RESULTSPATH straight from the settings, with an empty path when a key is
  // missing.
  const auto text = [&](std::string_view key) { return platform::WinPath(folders.TextOr(key, "")); };

  for (const platform::WinPath& folder :
       {site.SequenceDatabase().Parent(), site.DefinitionFolder(), site.ValueFolder(), site.ClassFolder("SMR"),
        site.ClassFolder("AT"), site.ClassFolder("EXP"), site.ClientDataFolder(), site.ArchivesFolder(),
        *site.ExportFolder(), text("PRINTPATH"), text("RESULTSPATH"), site.ProgramFolder().Join("Sounds")}) {
    EnsureFolders(folder);
  }
  WriteText(site.SequenceDatabase().str(), kSeqdb);
  // Both definition dictionaries are stored as text-form object streams.
  WriteText(site.DefinitionFile("prefdict.pkl").str(),
            formats::WriteObjectStream(PrefDefinitions(), formats::StreamForm::kText));
  WriteText(site.DefinitionFile("configdict.pkl").str(),
            formats::WriteObjectStream(ConfigDefinitions(), formats::StreamForm::kText));
  WriteText(site.DefinitionFile("devs.nin").str(),
            ValueFile({{"Input_Source", "Where the signals come from", "Encoder"},
                       {"ProComp", "Port address of the encoder", "0x3F8"},
                       {"ProCompProtocol", "Protocol of the encoder", "Standard"},
                       {"Game_comm", "Serial port of the game display (0 = none)", "0"},
                       {"DisplayMode", "Screens used for feedback", "Single"},
                       {"Service_password", "Password of the service pages", ""}}));
  // The paths and privacy pages exist; the display page's value file is
  // left for the first start to create with its defaults. One path setting
  // ends in a backslash, and PrintDir names a folder that does not exist,
  // so the start shows its invalid-paths message; client lists show first
  // names only.
  WriteText(site.ValueFile("paths.nin").str(),
            ValueFile({{"Client_info", "Folder of the client records", ProgramPath({"CLIENTS"}) + "\\"},
                       {"Client_raw_data", "Folder of the raw session data", ProgramPath({"CLIENTS"})},
                       {"Client_archives", "Folder of archived clients", ProgramPath({"ARCHIVES"})},
                       {"PrintDir", "Folder for printed reports", ProgramPath({"Printouts"})},
                       {"ExportDir", "Folder for exported files", ProgramPath({"Export"})},
                       {"ResultsDir", "Folder for session results", ProgramPath({"Results"})}}));
  WriteText(site.ValueFile("privacy.nin").str(),
            ValueFile({{"HipSelect", "How client names are shown in selection lists", "First name only"},
                       {"HipTitle", "How client names are shown in window titles", "All"}}));

  // The last layout of each class gets presets only: 8z for SMR, 8 for AT and 10c for EXP. Variant
  // restarts at 0 for each class, so SMR plans get 0, 1, 2.
  const std::vector<std::pair<std::string, std::vector<std::string>>> class_layouts = {
      {"SMR", {"5", "8", "14ab", "8z"}}, {"AT", {"5", "6r", "8"}}, {"EXP", {"8x", "10c"}}};
  for (const auto& [pclass, layouts] : class_layouts) {
    int variant = 0;
    for (const std::string& layout : layouts) {
      WriteText(site.PresetFile(pclass, layout).str(), PresetsText(pclass, layout));
      // The last layout of each class has presets but no default plan.
      if (&layout != &layouts.back()) {
        WriteText(site.DefaultPlan(pclass, layout).str(), StagesText(pclass, layout, variant++));
      }
    }
  }

  // A separate counter runs across every client's stage files; the pre-increment makes the first
  // one variant 1.
  int variant = 0;
  for (const ClientFiles& files : Clients()) {
    const std::string client_folder = site.ClientFolder(files.client.folder).str();
    // Staging starts empty, so each client folder is new here.
    platform::CreateFolder(client_folder);
    WriteText(Join(client_folder, "CLIENT."), IdentityText(files));
    for (const auto& [pclass, file] : files.stages) {
      // The file keeps the spelling of its row ("Stages.8"), as hosts
      // have left them.
      const std::string layout = file.substr(file.find('.') + 1);
      const platform::WinPath plans = site.ClientClassFolder(files.client.folder, pclass);
      EnsureFolder(plans.str());
      WriteText(plans.Join(file).str(), StagesText(pclass, layout, ++variant));
    }
    // A client without stage files still gets an empty SMR class folder.
    if (files.stages.empty()) EnsureFolder(site.ClientClassFolder(files.client.folder, "SMR").str());
    if (files.attributes != 0) {
      // The row's bits map as 0x2 to hidden and 0x4 to system, so a row with 0x2 is hidden only.
      platform::SetFileAttributes(client_folder, {.hidden = (files.attributes & 0x2) != 0,
                                                  .system = (files.attributes & 0x4) != 0});
    }
  }

  // These two clients exist only as archives. Their serials are 100 plus the id length, 105 and
  // 107, distinct from each other and from the table's 1 to 13.
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"hwong", "Harriet Wong"}, {"lgarcia", "Luis Garcia"}}) {
    ClientFiles files;
    files.client.id = id;
    files.client.full_name = name;
    files.client.guid_code = clients::xconvert(FixedGuid(100 + static_cast<int>(id.size()))).value_or("");
    files.birth = "5/5/1980";
    files.sex = "U";
    // Each archive holds the client's identity file and one plan under a folder named by the id,
    // converted to host text.
    platform::WriteBytesSafely(site.ArchivesFolder().Join(id + ".zip").str(),
                               ArchiveBytes({{id + "/CLIENT.", platform::ToHostText(IdentityText(files))},
                                             {id + "/SMR/stages.5", platform::ToHostText(StagesText("SMR", "5", 1))}}));
  }
}

}  // namespace

// Touches no files: it works out drive_c under `folder` and lists the table's clients in order.
DemoInstallation DescribeDemoInstallation(const std::string& folder) {
  DemoInstallation demo;
  demo.drive_c = platform::AbsoluteHostPath(Join(folder, "drive_c"));
  demo.program_path = std::string(common::kDefaultProgramFolder);
  for (ClientFiles& files : Clients()) demo.clients.push_back(std::move(files.client));
  return demo;
}

DemoInstallation BuildDemoInstallation(const std::string& folder, bool* built) {
  // Every path below is made from `folder` as given (host bytes): the disk's
  // spelling of a folder that does not exist yet is no host path, and would
  // be converted a second time.
  DemoInstallation demo = DescribeDemoInstallation(folder);
  // The program folder's own name is the last component of the default program path.
  const std::string program_name = platform::WinPath(demo.program_path).Name();
  const std::string program = Join(demo.drive_c, program_name);
  if (built != nullptr) *built = false;
  // An existing program folder counts as finished: the demo is returned unbuilt, and *built stays
  // false.
  if (platform::Exists(program)) return demo;

  // The program folder comes last, under a temporary name, so that an
  // interrupted build never looks like a finished installation.
  const std::string staging = Join(demo.drive_c, program_name + ".partial");
  // A leftover staging folder from an interrupted run is refused rather than reused.
  if (platform::Exists(staging)) {
    throw platform::FileError(platform::FileErrorKind::kAlreadyExists, staging,
                              "an earlier demo build was interrupted; remove this folder and try again");
  }
  // The outermost folder this call makes; a failed build removes it again,
  // so the next run starts from the same state as this one.
  std::optional<std::string> made;
  // Only the first folder made is kept. Folders are made outermost first, so removing that one
  // folder tree removes everything this call created.
  const auto make = [&made](const std::string& path) {
    platform::CreateFolder(path);
    if (!made) made = path;
  };
  try {
    if (!platform::IsFolder(folder)) make(folder);
    if (!platform::IsFolder(demo.drive_c)) make(demo.drive_c);
    make(staging);
    FillProgramFolder(staging);
    // The rename is the last step, so the program folder appears only once it is complete.
    platform::RenamePath(staging, program);
  } catch (...) {
    if (made) {
      try {
        platform::RemoveFolderTree(*made);
      } catch (const platform::FileError&) {
        // The build's own failure is the one to report; what is left over
        // is refused, by name, on the next run.
      }
    }
    // The original exception is rethrown after cleanup, so callers see why the build failed.
    throw;
  }
  if (built != nullptr) *built = true;
  return demo;
}

// A NAME=value setting that points VANTREL_DRIVE_C at the demo's drive_c folder.
std::string DemoDriveSetting(const DemoInstallation& demo) { return "VANTREL_DRIVE_C=" + demo.drive_c; }

}  // namespace vantrel::demo
