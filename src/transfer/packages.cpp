#include "transfer/packages.h"

#include <algorithm>
#include <unordered_set>

#include "clients/layouts.h"
#include "formats/memory_budget.h"
#include "formats/object_stream.h"
#include "formats/stream_value.h"
#include "formats/zip_archive.h"
#include "platform/clock.h"
#include "platform/host_text.h"
#include "platform/utf8.h"

namespace vantrel::transfer {

namespace {

using formats::StreamValue;

[[noreturn]] void Incorrect(std::string reason) {
  throw PackageError(PackageErrorKind::kIncorrectFormat, std::move(reason));
}

std::size_t package_steps = 0;

// The budget passed: the whole package is refused, whichever entry was
// being built (an ignored entry included, since the memory is spent).
class OverBudget : public PackageError {
 public:
  explicit OverBudget(std::string reason) : PackageError(PackageErrorKind::kIncorrectFormat, std::move(reason)) {}
};

// Charges `bytes` to the read's budget before they are allocated.
void Charge(formats::MemoryBudget& budget, std::size_t bytes) {
  if (!budget.Fits(bytes)) {
    throw OverBudget("the package expands to more than its read may hold (" + std::to_string(budget.limit()) +
                     " bytes for this package)");
  }
  budget.Take(bytes);
}

// What a std::string of `size` bytes costs inside a container.
constexpr std::size_t StringCost(std::size_t size) {
  return sizeof(std::string) + (size > 15 ? formats::HeapCost(size + 1) : 0);
}

// The size of the host bytes a string value will become, before they are
// made (a text string's host bytes are never longer than its UTF-8).
std::size_t StringSize(const StreamValue& value) {
  if (value.is_bytes()) return value.AsBytes().size();
  if (value.is_text()) return value.AsText().size();
  return 0;
}

// A key as a user may see it in a note: UTF-8, at most 200 bytes.
std::string ShownKey(const StreamValue& key) {
  std::string shown;
  if (key.is_bytes()) {
    shown = platform::HostToUtf8(key.AsBytes().substr(0, 200));
  } else if (key.is_text()) {
    shown = std::string(key.AsText().substr(0, 200));
    while (!shown.empty() && !platform::IsValidUtf8(shown)) shown.pop_back();
  } else {
    return "(" + std::string(formats::StreamKindName(key.kind())) + " key)";
  }
  if (StringSize(key) > 200) shown += "\u2026";
  return shown;
}

// The host bytes of a string value. `what` names the value in the reason;
// it is called only on failure, since building names for every entry of a
// large package would cost more than the checks.
template <class What>
std::string HostString(const StreamValue& value, What what) {
  if (value.is_bytes()) return std::string(value.AsBytes());
  if (!value.is_text()) {
    Incorrect(std::string(what()) + " is a " + std::string(formats::StreamKindName(value.kind())) +
              ", not a string");
  }
  std::optional<std::string> bytes = platform::Utf8ToHost(value.AsText());
  if (!bytes) Incorrect(std::string(what()) + " holds a character that the host's code page cannot store");
  return std::move(*bytes);
}

// HostString without a copy of a byte string: the view is of `value`'s own
// bytes, or of `scratch` for a text string converted to host bytes.
template <class What>
std::string_view HostView(const StreamValue& value, std::string& scratch, What what) {
  if (value.is_bytes()) return value.AsBytes();
  scratch = HostString(value, what);
  return scratch;
}

// A fixed name for HostString.
auto Named(const char* name) {
  return [name] { return name; };
}

const StreamValue* FindKey(const StreamValue& dict, std::string_view key) {
  if (const StreamValue* value = dict.Find(key)) return value;
  return dict.Find(StreamValue::Text(key));
}

const StreamValue& Required(const StreamValue& dict, std::string_view key) {
  const StreamValue* value = FindKey(dict, key);
  if (value == nullptr) Incorrect("no \"" + std::string(key) + "\" entry");
  return *value;
}

PackageTitle TitleOf(const StreamValue& value) {
  if (value.is_bytes()) return {std::string(value.AsBytes()), false};
  if (value.is_text()) return {std::string(value.AsText()), true};
  Incorrect("\"TITLE\" is a " + std::string(formats::StreamKindName(value.kind())) + ", not a string");
}

StreamValue TitleValue(const PackageTitle& title) {
  return title.unicode ? StreamValue::Text(title.data) : StreamValue::Bytes(title.data);
}

// The decoded dictionary of the member `member` of a package archive, the
// member and the decoding charged to `budget`.
StreamValue Payload(std::string_view archive_bytes, std::string_view member, formats::MemoryBudget& budget) {
  std::string stream;
  try {
    stream = formats::ReadArchiveMember(archive_bytes, member, {}, &budget);
  } catch (const formats::ArchiveError& error) {
    throw PackageError(PackageErrorKind::kInvalidFormat, error.what());
  }
  StreamValue payload;
  try {
    payload = formats::ReadObjectStream(stream, budget);
  } catch (const formats::ObjectStreamError& error) {
    throw PackageError(PackageErrorKind::kInvalidFormat,
                       "member \"" + std::string(member) + "\" is no object stream: " + error.what());
  }
  if (!payload.is_dict()) {
    Incorrect("the payload is a " + std::string(formats::StreamKindName(payload.kind())) + ", not a dictionary");
  }
  return payload;
}

// The package file's bytes; the members are read from them with a budget
// sized from the file, so the archive module's one-member file read does
// not fit here.
std::string ReadPackageFile(std::string_view path) {
  try {
    return formats::ReadArchiveFile(path);
  } catch (const formats::ArchiveError& error) {
    throw PackageError(PackageErrorKind::kInvalidFormat, error.what());
  }
}

std::vector<formats::ArchiveMember> Members(std::string_view member, const StreamValue& payload) {
  return {{std::string(member), formats::WriteObjectStream(payload, formats::StreamForm::kText)}};
}

StreamValue SessionPlanPayload(const SessionPlanPackage& package) {
  StreamValue payload = StreamValue::Dict();
  payload.Set(StreamValue::Bytes("TITLE"), TitleValue(package.title));
  payload.Set(StreamValue::Bytes("PCLASS"), StreamValue::Bytes(package.pclass));
  payload.Set(StreamValue::Bytes("LAYOUT"), StreamValue::Bytes(package.layout));
  std::vector<StreamValue> lines;
  lines.reserve(package.stage.size());
  for (const std::string& line : package.stage) lines.push_back(StreamValue::Bytes(line));
  payload.Set(StreamValue::Bytes("STAGE"), StreamValue::List(std::move(lines)));
  return payload;
}

StreamValue PresetPayload(const PresetPackage& package) {
  StreamValue payload = StreamValue::Dict();
  payload.Set(StreamValue::Bytes("TITLE"), TitleValue(package.title));
  payload.Set(StreamValue::Bytes("PCLASS"), StreamValue::Bytes(package.pclass));
  for (const auto& [code, presets] : package.layouts) {
    StreamValue entry = StreamValue::Dict();
    for (const auto& [key, value] : presets) {
      if (key == "__filename") continue;
      entry.Set(StreamValue::Bytes(key), StreamValue::Bytes(value));
    }
    payload.Set(StreamValue::Bytes(code), std::move(entry));
  }
  return payload;
}

}  // namespace

std::string_view PackageErrorText(PackageErrorKind kind) {
  return kind == PackageErrorKind::kInvalidFormat ? "Invalid file format" : "Incorrect file format";
}

PackageError::PackageError(PackageErrorKind kind, std::string reason)
    : std::runtime_error(std::string(PackageErrorText(kind))), kind_(kind), reason_(std::move(reason)) {}

PackageTitle TitleFromTyped(std::string_view utf8) {
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) return {std::string(utf8), true};
  }
  return {std::string(utf8), false};
}

const formats::ConfigDict* PresetPackage::Find(std::string_view code) const {
  for (const auto& [layout, presets] : layouts) {
    detail::CountPackageSteps(1);
    if (layout == code) return &presets;
  }
  return nullptr;
}

namespace detail {

std::size_t PackageSteps() { return package_steps; }
void CountPackageSteps(std::size_t steps) { package_steps += steps; }

}  // namespace detail

bool IsPlainLayoutCode(std::string_view code) {
  if (code.empty() || code == "." || code == "..") return false;
  for (const char c : code) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> PresetEntryFault(std::string_view key, std::string_view value) {
  // One pass over each string: these checks run for every entry of every
  // package read, and a search per refused character costs a call per byte.
  if (std::any_of(key.begin(), key.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; })) {
    return "a key holds a line break or NUL";
  }
  const std::size_t stop = key.find('.');
  if (stop == std::string_view::npos) return "key \"" + std::string(key) + "\" names no section";
  const std::string_view section = key.substr(0, stop);
  const std::string_view option = key.substr(stop + 1);
  if (section.empty() || section.find(']') != std::string_view::npos) {
    return "key \"" + std::string(key) + "\" has no usable section name";
  }
  if (option.empty() || option.find_first_of(":=") != std::string_view::npos ||
      std::string_view(" \t#;[").find(option.front()) != std::string_view::npos) {
    return "key \"" + std::string(key) + "\" has no usable option name";
  }
  if (std::any_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\0'; })) {
    return "the value of \"" + std::string(key) + "\" holds a carriage return or NUL";
  }
  return std::nullopt;
}

std::string EncodeSessionPlanPackage(const SessionPlanPackage& package, std::time_t modified) {
  return formats::WriteArchive(Members(kSessionPlanMember, SessionPlanPayload(package)), modified);
}

std::string EncodePresetPackage(const PresetPackage& package, std::time_t modified) {
  return formats::WriteArchive(Members(kPresetMember, PresetPayload(package)), modified);
}

void WriteSessionPlanPackage(std::string_view path, const SessionPlanPackage& package) {
  formats::WriteArchiveFile(path, Members(kSessionPlanMember, SessionPlanPayload(package)),
                            platform::ToCalendarTime(platform::CurrentLocalTime()));
}

void WritePresetPackage(std::string_view path, const PresetPackage& package) {
  formats::WriteArchiveFile(path, Members(kPresetMember, PresetPayload(package)),
                            platform::ToCalendarTime(platform::CurrentLocalTime()));
}

std::size_t PackageReadLimit(std::size_t package_bytes) {
  constexpr std::size_t kBase = std::size_t{16} << 20;
  if (package_bytes > (SIZE_MAX - kBase) / formats::kBudgetPerInputByte) return SIZE_MAX;
  return kBase + formats::kBudgetPerInputByte * package_bytes;
}

SessionPlanPackage DecodeSessionPlanPackage(std::string_view archive_bytes) {
  formats::MemoryBudget budget = formats::MemoryBudget::WithLimit(PackageReadLimit(archive_bytes.size()));
  const StreamValue payload = Payload(archive_bytes, kSessionPlanMember, budget);
  // Every required key is looked for before any kind is judged, so that a
  // missing key is reported as such.
  const StreamValue& title = Required(payload, "TITLE");
  const StreamValue& stage = Required(payload, "STAGE");
  const StreamValue& pclass = Required(payload, "PCLASS");
  const StreamValue& layout = Required(payload, "LAYOUT");
  SessionPlanPackage package;
  Charge(budget, StringSize(title) + StringSize(pclass) + StringSize(layout));
  package.title = TitleOf(title);
  package.pclass = HostString(pclass, Named("\"PCLASS\""));
  package.layout = HostString(layout, Named("\"LAYOUT\""));
  if (!IsPlainLayoutCode(package.layout)) Incorrect("\"LAYOUT\" is no plain layout code");
  if (!stage.is_list()) {
    Incorrect("\"STAGE\" is a " + std::string(formats::StreamKindName(stage.kind())) + ", not a list");
  }
  Charge(budget, formats::HeapCost(stage.size() * sizeof(std::string)));
  package.stage.reserve(stage.size());
  for (const StreamValue& line : stage.items()) {
    detail::CountPackageSteps(1);
    const std::size_t number = package.stage.size() + 1;
    // One line may be the same string as every other (a memo fetch): each
    // copy is charged before it is made.
    Charge(budget, StringCost(StringSize(line)));
    package.stage.push_back(HostString(line, [&] { return "line " + std::to_string(number) + " of \"STAGE\""; }));
  }
  return package;
}

PresetPackage DecodePresetPackage(std::string_view archive_bytes) {
  return DecodePresetPackageFor(archive_bytes, clients::GetLayoutCode("ALL"));
}

namespace {

// Takes the layouts of a preset payload as they are checked: each one is
// begun, given its entries (host bytes, valid during the call), and then
// either ended or, when it turned out to be refused or ignored, dropped.
class LayoutSink {
 public:
  // Room for `count` layouts, called once their cost has been charged.
  virtual void Reserve(std::size_t count) = 0;
  virtual void Begin(const std::string& code, const StreamValue& presets) = 0;
  virtual void Entry(std::string_view key, std::string_view value) = 0;
  virtual void End(std::string&& code) = 0;
  virtual void Drop() = 0;

 protected:
  ~LayoutSink() = default;
};

// Checks the payload of a preset package, fills in `package`'s title,
// protocol class and ignored entries, and hands the layouts to `sink`.
void CheckPresetPayload(const StreamValue& payload, const std::vector<std::string>& strict_codes,
                        formats::MemoryBudget& budget, PresetPackage& package, LayoutSink& sink) {
  const StreamValue& title = Required(payload, "TITLE");
  const StreamValue& pclass = Required(payload, "PCLASS");
  Charge(budget, StringSize(title) + StringSize(pclass));
  package.title = TitleOf(title);
  package.pclass = HostString(pclass, Named("\"PCLASS\""));
  const std::unordered_set<std::string_view> strict(strict_codes.begin(), strict_codes.end());
  // Codes already taken: looked up by hash, so that a package of many
  // entries costs time linear in their number.
  std::unordered_set<std::string> taken;
  Charge(budget, formats::HeapCost(payload.size() * (sizeof(package.layouts[0]) + 2 * sizeof(void*) +
                                                     sizeof(std::string))));
  sink.Reserve(payload.size());
  taken.reserve(payload.size());
  std::string key_scratch;
  std::string value_scratch;
  for (const formats::StreamEntry& entry : payload.entries()) {
    detail::CountPackageSteps(1);
    std::optional<std::string> code;
    if (entry.key.is_bytes() || entry.key.is_text()) {
      Charge(budget, 2 * StringCost(StringSize(entry.key)));
      code = entry.key.is_bytes() ? std::optional<std::string>(std::string(entry.key.AsBytes()))
                                  : platform::Utf8ToHost(entry.key.AsText());
    }
    if (code && (*code == "TITLE" || *code == "PCLASS")) continue;
    const bool checked = code && strict.contains(*code);
    bool begun = false;
    try {
      if (!code) {
        Incorrect(entry.key.is_text() ? "the code holds a character that the host's code page cannot store"
                                      : "the code is a " + std::string(formats::StreamKindName(entry.key.kind())) +
                                            ", not a string");
      }
      const std::string what = "layout \"" + *code + "\"";
      if (taken.contains(*code)) Incorrect(what + " is given twice");
      if (!entry.value.is_dict()) {
        Incorrect(what + " is a " + std::string(formats::StreamKindName(entry.value.kind())) + ", not a dictionary");
      }
      // Charged for every layout: two layouts that name one shared
      // dictionary in the stream still get presets of their own.
      Charge(budget, formats::HeapCost(entry.value.size() * (2 * sizeof(std::string) + 2 * sizeof(void*))));
      sink.Begin(*code, entry.value);
      begun = true;
      for (const formats::StreamEntry& item : entry.value.entries()) {
        detail::CountPackageSteps(1);
        Charge(budget, StringCost(StringSize(item.key)) + StringCost(StringSize(item.value)));
        const std::string_view key = HostView(item.key, key_scratch, [&] { return "a key of " + what; });
        const std::string_view value = HostView(item.value, value_scratch, [&] {
          return "the value of \"" + std::string(key) + "\" in " + what;
        });
        if (std::optional<std::string> fault = PresetEntryFault(key, value)) Incorrect(*fault + " in " + what);
        sink.Entry(key, value);
      }
      taken.insert(*code);
      begun = false;
      sink.End(std::move(*code));
    } catch (const OverBudget&) {
      if (begun) sink.Drop();
      throw;
    } catch (const PackageError& error) {
      if (begun) sink.Drop();
      if (checked) throw;
      // A reason may quote a whole key; a note needs only its start.
      constexpr std::size_t kShownReason = 300;
      const std::string_view reason = error.reason();
      Charge(budget, 2 * StringCost(4 * kShownReason));
      std::string shown = platform::HostToUtf8(reason.substr(0, kShownReason));
      if (reason.size() > kShownReason) shown += "\u2026";
      package.ignored.push_back({ShownKey(entry.key), std::move(shown)});
    }
  }
}

// Copies every layout into the package.
class PresetBuilder final : public LayoutSink {
 public:
  explicit PresetBuilder(PresetPackage& package) : package_(package) {}
  void Reserve(std::size_t count) override { package_.layouts.reserve(count); }
  void Begin(const std::string&, const StreamValue& presets) override {
    presets_ = formats::ConfigDict();
    presets_.Reserve(presets.size());
  }
  void Entry(std::string_view key, std::string_view value) override { presets_.Set(key, std::string(value)); }
  void End(std::string&& code) override { package_.layouts.emplace_back(std::move(code), std::move(presets_)); }
  void Drop() override { presets_ = formats::ConfigDict(); }

 private:
  PresetPackage& package_;
  formats::ConfigDict presets_;
};

}  // namespace

PresetPackage DecodePresetPackageFor(std::string_view archive_bytes, const std::vector<std::string>& strict_codes) {
  formats::MemoryBudget budget = formats::MemoryBudget::WithLimit(PackageReadLimit(archive_bytes.size()));
  const StreamValue payload = Payload(archive_bytes, kPresetMember, budget);
  PresetPackage package;
  PresetBuilder builder(package);
  CheckPresetPayload(payload, strict_codes, budget, package, builder);
  return package;
}

// Keeps each layout as the place of its presets in the payload. Only a
// layout with a text string key is copied: such a key and a byte string key
// of the same characters are one preset, which only the copy merges.
class PresetPackageView::Collector final : public LayoutSink {
 public:
  explicit Collector(PresetPackageView& view) : view_(view) {}
  void Reserve(std::size_t count) override { view_.layouts_.reserve(count); }
  void Begin(const std::string&, const StreamValue& presets) override {
    const auto entries = presets.entries();
    merging_ = std::any_of(entries.begin(), entries.end(), [](const formats::StreamEntry& item) { return item.key.is_text(); });
    current_ = Layout{{}, &presets, std::nullopt};
    if (merging_) current_.merged.emplace();
  }
  void Entry(std::string_view key, std::string_view value) override {
    if (merging_) current_.merged->Set(key, std::string(value));
  }
  void End(std::string&& code) override {
    current_.code = std::move(code);
    view_.layouts_.push_back(std::move(current_));
  }
  void Drop() override { current_ = Layout{}; }

 private:
  PresetPackageView& view_;
  Layout current_;
  bool merging_ = false;
};

PresetPackageView PresetPackageView::Decode(std::string_view archive_bytes) {
  formats::MemoryBudget budget = formats::MemoryBudget::WithLimit(PackageReadLimit(archive_bytes.size()));
  PresetPackageView view;
  view.payload_ = Payload(archive_bytes, kPresetMember, budget);
  Collector collector(view);
  CheckPresetPayload(view.payload_, clients::GetLayoutCode("ALL"), budget, view.header_, collector);
  return view;
}

void PresetPackageView::ForEachLayout(const LayoutVisit& layout, const PresetVisit& preset) const {
  std::string key_scratch;
  std::string value_scratch;
  for (const Layout& entry : layouts_) {
    if (entry.merged) {
      layout(entry.code, entry.merged->size());
      for (const auto& [key, value] : *entry.merged) preset(key, value);
      continue;
    }
    layout(entry.code, entry.presets->size());
    for (const formats::StreamEntry& item : entry.presets->entries()) {
      // Checked when the package was read: these cannot fail.
      preset(HostView(item.key, key_scratch, Named("a key")), HostView(item.value, value_scratch, Named("a value")));
    }
  }
}

SessionPlanPackage ReadSessionPlanPackage(std::string_view path) {
  return DecodeSessionPlanPackage(ReadPackageFile(path));
}

PresetPackage ReadPresetPackage(std::string_view path) { return DecodePresetPackage(ReadPackageFile(path)); }

namespace {

// Which member the archive of a package holds, presets first.
std::string_view PackageMember(std::string_view bytes) {
  std::vector<std::string> members;
  try {
    members = formats::ListArchiveMembers(bytes);
  } catch (const formats::ArchiveError& error) {
    throw PackageError(PackageErrorKind::kInvalidFormat, error.what());
  }
  for (const std::string& member : members) {
    if (member == kPresetMember) return kPresetMember;
    if (member == kSessionPlanMember) return kSessionPlanMember;
  }
  throw PackageError(PackageErrorKind::kInvalidFormat, "the archive holds neither \"Presets.\" nor \"Stages.\"");
}

}  // namespace

AnyPackageView ReadAnyPackageView(std::string_view path) {
  const std::string bytes = ReadPackageFile(path);
  if (PackageMember(bytes) == kPresetMember) return PresetPackageView::Decode(bytes);
  return DecodeSessionPlanPackage(bytes);
}

AnyPackage ReadAnyPackage(std::string_view path) {
  const std::string bytes = ReadPackageFile(path);
  if (PackageMember(bytes) == kPresetMember) return DecodePresetPackage(bytes);
  return DecodeSessionPlanPackage(bytes);
}

}  // namespace vantrel::transfer
