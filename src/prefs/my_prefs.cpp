/*
 * Builds the host's merged preference settings from a definition file of pages. PrefsDict reads
 * the file as an object stream, sorts its pages by key and prepares each one: InHostText turns
 * text strings into host bytes, ParsePage checks the shape, then limitations and extra items
 * apply. Each page opens a UserPrefs store on its value file, and its values and types are merged
 * into one dictionary. Device settings may then be carried over and names bridged. A page error
 * propagates, or when tolerated is recorded with the page's defaults merged instead.
 */
#include "prefs/my_prefs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "formats/object_stream.h"
#include "platform/files.h"
#include "platform/host_text.h"
#include "prefs/prefs_error.h"

namespace vantrel::prefs {

namespace {

using formats::StreamValue;

// Process-wide and read by saywhy on every validation message, so a SetValidationMessages call
// governs every store's messages from then on.
bool g_ignore_errors = false;

// An empty path stays empty rather than becoming "\", the root of the current drive; "C:\Prefs"
// becomes "C:\Prefs\".
std::string WithTrailingBackslash(const std::string& path) {
  if (path.empty() || path.back() == '\\') return path;
  return path + "\\";
}

std::string Data(const StreamValue& value) { return std::string(value.AsStringData()); }

using Page = PageDefinition;

// Every definition problem is thrown as a PrefsError of kind kBadDefinition, which PrefsDict
// counts as a page error.
[[noreturn]] void Bad(const std::string& key, const std::string& why) {
  throw PrefsError(PrefsErrorKind::kBadDefinition, "Bad definition of " + platform::CutForMessage(key) + ": " + why);
}

// The heap item a value names, for telling shared items apart; nullptr for
// scalars, short strings and empty containers, which are cheap to convert
// again.
const void* Identity(const StreamValue& value) {
  // Strings longer than 14 bytes are told apart by their character buffer; shorter ones get
  // nullptr and are converted anew at each occurrence.
  if (value.is_string()) return value.AsStringData().size() > 14 ? value.AsStringData().data() : nullptr;
  if ((value.is_tuple() || value.is_list()) && value.size() > 0) return value.items().data();
  if (value.is_dict() && value.size() > 0) return value.entries().data();
  return nullptr;
}

// `value` with every text string turned into a byte string of host bytes.
// Shared items are converted once and stay shared, so the cost follows the
// definition file's size, not its expansion; an item that holds itself is
// refused. The walk keeps its own stack.
StreamValue InHostText(const std::string& key, const StreamValue& root) {
  // One container being walked: next indexes its children in order, and changed records whether
  // any converted child differs, so an unchanged container need not be rebuilt.
  struct Frame {
    const StreamValue* value;
    std::size_t next = 0;              // the next child to convert
    std::vector<StreamValue> children; // converted so far (a dictionary's keys and values alternate)
    bool changed = false;
  };
  // done maps a shared item to its converted form; open holds the containers on the current path
  // from the root, to catch one inside itself.
  std::unordered_map<const void*, StreamValue> done;
  std::unordered_set<const void*> open;
  std::vector<Frame> stack;
  StreamValue result;
  // Gives the value to place at once, or no value when a container still has to be walked. Scalars
  // other than text pass unchanged, and an item already converted is reused. A text string the
  // host code page cannot store ends the page through Bad.
  const auto leaf = [&](const StreamValue& value) -> std::optional<StreamValue> {
    if (!value.is_text() && !value.is_tuple() && !value.is_list() && !value.is_dict()) return value;
    const void* identity = Identity(value);
    if (identity != nullptr) {
      if (const auto found = done.find(identity); found != done.end()) return found->second;
    }
    if (!value.is_text()) return std::nullopt;
    std::optional<std::string> host = platform::Utf8ToHost(value.AsText());
    if (!host) {
      Bad(key, "the text \"" + platform::CutForMessage(value.AsText()) +
                   "\" holds a character that the host's code page cannot store");
    }
    StreamValue converted = StreamValue::Bytes(*host);
    if (identity != nullptr) done.emplace(identity, converted);
    return converted;
  };
  const auto enter = [&](const StreamValue& value) -> std::optional<StreamValue> {
    std::optional<StreamValue> converted = leaf(value);
    if (converted) return converted;
    // An identity already open belongs to an ancestor, so the value would contain itself; empty
    // containers have no identity, but they also have no children.
    if (const void* identity = Identity(value); identity != nullptr && !open.insert(identity).second) {
      Bad(key, "a value holds itself");
    }
    stack.push_back(Frame{&value, 0, {}, false});
    return std::nullopt;
  };
  // A dictionary of n entries has 2n children, keys at even indexes and values at odd ones.
  const auto child_count = [](const StreamValue& value) { return value.is_dict() ? 2 * value.size() : value.size(); };
  const auto child = [](const StreamValue& value, std::size_t index) -> const StreamValue& {
    if (!value.is_dict()) return value.items()[index];
    const formats::StreamEntry& entry = value.entries()[index / 2];
    return index % 2 == 0 ? entry.key : entry.value;
  };
  // A root that is a scalar, a text string or an item already known needs no walk.
  if (std::optional<StreamValue> converted = enter(root)) return *converted;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const StreamValue& value = *frame.value;
    if (frame.next < child_count(value)) {
      const StreamValue& next = child(value, frame.next++);
      if (std::optional<StreamValue> converted = enter(next)) {
        // (enter pushed nothing, so `frame` is still the top.)
        const bool container = next.is_tuple() || next.is_list() || next.is_dict();
        // A text string always counts as a change; a reused container counts only when SameItem
        // tells it apart from the original.
        frame.changed = frame.changed || next.is_text() || (container && !SameItem(*converted, next));
        frame.children.push_back(std::move(*converted));
      }
      // After enter pushes a frame, `frame` refers to the old top and may dangle, so the loop
      // fetches the top again.
      continue;
    }
    StreamValue built;
    // With nothing changed, the original value is used instead of being rebuilt.
    if (!frame.changed) {
      built = value;
    } else if (value.is_tuple()) {
      built = StreamValue::Tuple(std::move(frame.children));
    } else if (value.is_list()) {
      built = StreamValue::List(std::move(frame.children));
    } else {
      built = StreamValue::Dict();
      // Children alternate key and value, so they are read in pairs.
      for (std::size_t index = 0; index + 1 < frame.children.size(); index += 2) {
        built.Set(frame.children[index], frame.children[index + 1]);
      }
    }
    // Recorded so that a later occurrence of the same container reuses this result instead of
    // being walked again.
    if (const void* identity = Identity(value)) {
      open.erase(identity);
      done.emplace(identity, built);
    }
    stack.pop_back();
    if (stack.empty()) {
      result = std::move(built);
    } else {
      Frame& parent = stack.back();
      // The parent must be rebuilt when this child was.
      parent.changed = parent.changed || !SameItem(built, value);
      parent.children.push_back(std::move(built));
    }
  }
  return result;
}

// Whether `name` is one plain file name: a value file lies in the value
// folder itself, so no separator, drive, parent or current folder, and
// nothing Windows refuses in a name.
bool IsPlainFileName(std::string_view name) {
  // Refuses names such as "..", "sub\a.nin", "C:a.nin" and any name with a control character.
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::vector<std::string> Names(const std::string& key, const StreamValue& sequence, const char* field) {
  std::vector<std::string> names;
  // None gives an empty list, so the field may be left as None.
  if (sequence.is_none()) return names;
  if (!sequence.is_tuple() && !sequence.is_list()) Bad(key, std::string("the ") + field + " is not a sequence");
  for (const StreamValue& name : sequence.items()) {
    if (!name.is_string()) Bad(key, std::string("the ") + field + " holds a name that is not text");
    names.push_back(Data(name));
  }
  return names;
}

StreamValue Table(const std::string& key, const StreamValue& dict, const char* field) {
  // None likewise gives an empty dictionary.
  if (dict.is_none()) return StreamValue::Dict();
  if (!dict.is_dict()) Bad(key, std::string("the ") + field + " are not a dictionary");
  return dict;
}

Page ParsePage(const std::string& key, const StreamValue& definition) {
  if (!definition.is_tuple() && !definition.is_list()) Bad(key, "not a tuple");
  const size_t length = definition.size();
  // Places 0 to 4 hold the file name, tab, order, enumerations and allowed values; place 5
  // (deprecated names) and place 6 (extra items) are optional.
  if (length < 5 || length > 7) Bad(key, "a page definition has 5 to 7 elements, not " + std::to_string(length));
  if (!definition[0].is_string()) Bad(key, "the value file name is not text");
  if (!IsPlainFileName(definition[0].AsStringData())) {
    Bad(key, "the value file name \"" + platform::CutForMessage(definition[0].AsStringData()) +
                 "\" is not one plain file name");
  }
  Page page;
  page.key = key;
  page.file = Data(definition[0]);
  // A tab that is not a string is kept as its text form rather than refused.
  page.tab = definition[1].is_string() ? Data(definition[1]) : TextForm(definition[1]);
  page.order = Names(key, definition[2], "order");
  page.enums = Table(key, definition[3], "enumerations");
  page.allowed = Table(key, definition[4], "allowed values");
  if (length >= 6) page.deprecated = Names(key, definition[5], "deprecated names");
  if (length == 7) page.extra = Table(key, definition[6], "extra items");
  return page;
}

// Limitations make the named values of this page read-only.
void ApplyLimitations(Page& page, const Limitations& limitations) {
  // Limitations are looked up by the page key without its first two characters ("P_Display" looks
  // up "Display"); a shorter key has none.
  if (page.key.size() < 2) return;
  const auto found = limitations.find(page.key.substr(2));
  if (found == limitations.end()) return;
  for (const std::string& name : found->second) {
    const StreamValue* definition = page.allowed.Find(name);
    if (definition == nullptr) continue;
    // Only limited names the page defines are changed; those it does not define are passed over
    // above.
    if ((!definition->is_tuple() && !definition->is_list()) || definition->size() < 3) Bad(name, "not (type, default, comment)");
    // The definition keeps its type, default and comment, gains 1 as a fourth element and loses
    // any later ones.
    const StreamValue fixed = StreamValue::Tuple({(*definition)[0], (*definition)[1], (*definition)[2], StreamValue::Int(1)});
    page.allowed.Set(StreamValue::Bytes(name), fixed);
  }
}

void ApplyExtraItems(Page& page) {
  if (!page.extra.is_dict()) return;
  for (const formats::StreamEntry& entry : page.extra.entries()) {
    const StreamValue* items = page.enums.Find(entry.key);
    if (items == nullptr || (!items->is_tuple() && !items->is_list())) continue;
    if (!entry.value.is_tuple() && !entry.value.is_list()) continue;
    // The enumeration becomes a list of its own items followed by the extra ones: ('A', 'B') with
    // extra ('C',) gives ['A', 'B', 'C']; duplicates stay.
    std::vector<StreamValue> joined(items->items().begin(), items->items().end());
    joined.insert(joined.end(), entry.value.items().begin(), entry.value.items().end());
    page.enums.Set(entry.key, StreamValue::List(std::move(joined)));
  }
}

}  // namespace

// Byte keys are taken as host bytes; a text key must be storable in the host code page; any other
// key gives no value.
std::optional<std::string> PageKey(const StreamValue& key) {
  if (key.is_bytes()) return std::string(key.AsBytes());
  if (key.is_text()) return platform::Utf8ToHost(key.AsText());
  return std::nullopt;
}

UserPrefsOptions StoreOptions(const PageDefinition& page, std::string filename, ValidationCallback callback) {
  return {.filename = std::move(filename),
          .withorder = page.order,
          .withallowedValues = page.allowed,
          .withenumValues = page.enums,
          .withdeprecated = page.deprecated,
          .saywhy = std::move(callback)};
}

PageDefinition PreparePage(const std::string& key, const StreamValue& definition, const Limitations& limitations,
                           bool allowextra) {
  // InHostText runs first, so every string ParsePage and the store see is a byte string of host
  // bytes. Limitations come before extra items, and extra items apply only with allowextra.
  PageDefinition page = ParsePage(key, InHostText(key, definition));
  ApplyLimitations(page, limitations);
  if (allowextra) ApplyExtraItems(page);
  return page;
}

namespace {

void Merge(StreamValue& merged, std::map<std::string, std::string>& types, const std::string& name,
           const StreamValue& value, const std::string& type) {
  // A name merged from an earlier page is replaced, value and type alike, so with pages sorted the
  // last page in key order wins.
  merged.Set(StreamValue::Bytes(name), value);
  types[name] = type;
}

// The defaults of a page whose store failed.
void MergeDefaults(const Page& page, StreamValue& merged, std::map<std::string, std::string>& types) {
  // Only (type, default, comment) entries with a string name enter; the default is place 1 and the
  // type place 0, or "" when the type is not a string.
  for (const formats::StreamEntry& entry : page.allowed.entries()) {
    if (!entry.key.is_string() || (!entry.value.is_tuple() && !entry.value.is_list()) || entry.value.size() < 3) continue;
    Merge(merged, types, Data(entry.key), entry.value[1],
          entry.value[0].is_string() ? Data(entry.value[0]) : std::string());
  }
}

// Carries the old device settings into the device page's value file.
void MergeOldDevices(const Page& devices, const std::string& value_folder, const std::string& definition_folder,
                     OldDeviceSettings mergeold, PrefsReporter& reporter, StreamValue& merged,
                     std::map<std::string, std::string>& types) {
  UserPrefs fresh(StoreOptions(devices, value_folder + "devs.nin", SaywhyCallback(reporter)));
  // Writing is held back, so the Sets below reach the value file through the single store() at the
  // end.
  fresh.storeOnChange = false;
  if (mergeold == OldDeviceSettings::kDisplayModeOnly) {
    // Only DisplayMode is taken, from devs.ninx in the value folder; this store has no callback,
    // and nothing here enters the merged result.
    const UserPrefs previous(StoreOptions(devices, value_folder + "devs.ninx", nullptr));
    if (previous.Contains("DisplayMode")) fresh.Set("DisplayMode", previous.Get("DisplayMode"));
  } else {
    const UserPrefs old(StoreOptions(devices, definition_folder + "devs.nin", SaywhyCallback(reporter)));
    // Each of these names that the device page defines is copied from devs.nin in the definition
    // folder into both the merged result and the fresh store.
    for (const char* name : {"Game comm", "ProComp", "ProCompProtocol", "Input Source"}) {
      if (devices.allowed.Find(name) == nullptr) continue;
      Merge(merged, types, name, old.Get(name), old.TypeOf(name));
      fresh.Set(name, old.Get(name));
    }
  }
  fresh.store();
}

}  // namespace

void SetValidationMessages(ValidationMessages messages) { g_ignore_errors = messages == ValidationMessages::kSilenced; }

void IgnoreErrors(int ignore) {
  SetValidationMessages(ignore != 0 ? ValidationMessages::kSilenced : ValidationMessages::kShown);
}
bool ErrorsIgnored() { return g_ignore_errors; }

void saywhy(PrefsReporter& reporter, const std::string& text, const std::string& comment,
            const formats::StreamValue& allowed, const std::string& type) {
  (void)allowed;
  (void)type;
  // When silenced, a validation problem is dropped without a message.
  if (g_ignore_errors) return;
  reporter.ConfigurationError("Error in configuration\n" + platform::CutForMessage(text) + " is invalid for " +
                              platform::CutForMessage(comment) + "\nPlease fix");
}

ValidationCallback SaywhyCallback(PrefsReporter& reporter) {
  // The reporter is held by reference, so it must outlive every store given this callback.
  return [&reporter](const std::string& text, const std::string& comment, const StreamValue& allowed,
                     const std::string& type) { saywhy(reporter, text, comment, allowed, type); };
}

PrefsFolders ResolvePrefsFolders(const std::string& basepath, const std::optional<std::string>& deffilebase) {
  PrefsFolders folders;
  folders.values = WithTrailingBackslash(basepath);
  // An empty or absent definition folder means the definitions lie beside the values.
  folders.definitions = deffilebase && !deffilebase->empty() ? WithTrailingBackslash(*deffilebase) : folders.values;
  return folders;
}

std::optional<StreamValue> PrefsDict(const std::string& deffile, PrefsReporter& reporter,
                                     const PrefsDictOptions& options, PrefsDictDetail* detail) {
  PrefsDictDetail local;
  // Without a caller's detail, the failure and the types go into a local one and are lost.
  PrefsDictDetail& out = detail != nullptr ? *detail : local;
  const PrefsFolders folders = ResolvePrefsFolders(options.basepath, options.deffilebase);
  const std::string& value_folder = folders.values;
  const std::string& definition_folder = folders.definitions;
  const std::string path = definition_folder + deffile;

  StreamValue definitions;
  try {
    definitions = formats::ReadObjectStreamTextFile(path);
  } catch (const platform::FileError& error) {
    out.failure = DefinitionFailure{DefinitionFailureKind::kCannotOpen, path, error.what()};
    return std::nullopt;
  } catch (const formats::ObjectStreamError& error) {
    out.failure = DefinitionFailure{DefinitionFailureKind::kCannotDecode, path, error.what()};
    return std::nullopt;
  }
  // Any other top-level kind is a decode failure that names that kind.
  if (!definitions.is_dict()) {
    out.failure = DefinitionFailure{DefinitionFailureKind::kCannotDecode, path,
                                    "holds a " + std::string(formats::StreamKindName(definitions.kind())) +
                                        ", not a dictionary of pages"};
    return std::nullopt;
  }

  // Pages in ascending order of their keys, so that a name defined twice
  // always takes the same page's value.
  std::vector<const formats::StreamEntry*> entries;
  for (const formats::StreamEntry& entry : definitions.entries()) {
    // A string key "VERSION" is no page and is skipped.
    if (entry.key.is_string() && entry.key.AsStringData() == "VERSION") continue;
    entries.push_back(&entry);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const formats::StreamEntry* a, const formats::StreamEntry* b) {
    // Keys PageKey cannot convert sort as ""; stable_sort keeps them in file order among
    // themselves.
    return PageKey(a->key).value_or(std::string()) < PageKey(b->key).value_or(std::string());
  });

  StreamValue merged = StreamValue::Dict();
  std::map<std::string, std::string> types;
  std::optional<Page> device_page;
  for (const formats::StreamEntry* entry : entries) {
    const std::optional<std::string> host_key = PageKey(entry->key);
    // This key is only for messages: the host key when it converts, else the raw string data, else
    // the key's kind name.
    const std::string key = host_key                  ? *host_key
                            : entry->key.is_string() ? Data(entry->key)
                                                     : std::string(formats::StreamKindName(entry->key.kind()));
    std::optional<Page> page;
    try {
      // Thrown inside the try, so a key the host cannot store becomes a page problem when
      // tolerated.
      if (!host_key) Bad(key, "the page key is not text the host's code page can store");
      page = PreparePage(key, entry->value, options.limitations, options.allowextra);
      // Kept before its store opens, so the carry-over below runs even when that store fails.
      if (options.mergeold != OldDeviceSettings::kNone && page->file == "devs.nin") device_page = page;
      const UserPrefs store(StoreOptions(*page, value_folder + page->file, SaywhyCallback(reporter)));
      for (const auto& [name, value] : store.items()) Merge(merged, types, name, value, store.TypeOf(name));
    } catch (const std::exception& error) {
      const bool page_error = dynamic_cast<const PrefsError*>(&error) != nullptr ||
                              dynamic_cast<const platform::FileError*>(&error) != nullptr;
      // Only PrefsError and FileError count as page errors; anything else, and every error when
      // not tolerated, propagates.
      if (!out.tolerate_page_errors || !page_error) throw;
      // The problem names the value file once the page is parsed, else the page key.
      out.page_problems.push_back({page ? value_folder + page->file : key, error.what()});
      // A page that failed before parsing contributes nothing; a parsed one contributes its
      // defaults.
      if (page) MergeDefaults(*page, merged, types);
    }
  }

  // device_page is set only when mergeold is not kNone.
  if (device_page) {
    try {
      MergeOldDevices(*device_page, value_folder, definition_folder, options.mergeold, reporter, merged, types);
    } catch (const std::exception& error) {
      const bool page_error = dynamic_cast<const PrefsError*>(&error) != nullptr ||
                              dynamic_cast<const platform::FileError*>(&error) != nullptr;
      if (!out.tolerate_page_errors || !page_error) throw;
      out.page_problems.push_back({value_folder + "devs.nin", error.what()});
    }
  }

  if (!options.bridgewords) {
    out.types = std::move(types);
    return merged;
  }
  out.types.clear();
  for (const auto& [name, type] : types) {
    std::string bridged = name;
    // Spaces in type names become underscores: "Game comm" is typed under "Game_comm".
    std::replace(bridged.begin(), bridged.end(), ' ', '_');
    out.types[bridged] = type;
  }
  return BridgeWords(merged);
}

std::optional<StreamValue> TransferOld(const std::string& deffile, PrefsReporter& reporter, PrefsDictOptions options,
                                       PrefsDictDetail* detail) {
  // options is a copy, so the caller's mergeold stays as it was.
  options.mergeold = OldDeviceSettings::kCarryOver;
  return PrefsDict(deffile, reporter, options, detail);
}

}  // namespace vantrel::prefs
