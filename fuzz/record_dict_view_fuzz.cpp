// Feeds arbitrary bytes to the record dictionary view. Whatever it takes must
// decode, and decode to exactly what it saw: the client list trusts the view
// instead of the decode.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/object_stream.h"
#include "formats/record_dict_view.h"

namespace {

using namespace vantrel::formats;

bool SameBytes(const StreamValue& value, std::string_view bytes) { return value.is_bytes() && value.AsBytes() == bytes; }

bool Agrees(const RecordDictView& view, const StreamValue& value) {
  if (!value.is_dict() || value.size() != view.records().size()) return false;
  for (std::size_t i = 0; i < view.records().size(); ++i) {
    const StreamRecordView& record = view.records()[i];
    const StreamEntry& entry = value.entries()[i];
    if (!SameBytes(entry.key, view.String(record.key))) return false;
    const StreamValue& fields = entry.value;
    if (!(fields.is_tuple() || fields.is_list()) || fields.size() != 4) return false;
    for (std::size_t f = 0; f < 3; ++f) {
      if (!SameBytes(fields[f], view.String(record.fields[f]))) return false;
    }
    const StreamValue& items = fields[3];
    if (!(items.is_tuple() || items.is_list()) || items.size() != record.item_count) return false;
    for (std::size_t k = 0; k < record.item_count; ++k) {
      if (!SameBytes(items[k], view.String(view.Items(record)[k]))) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<RecordDictView> view = ViewRecordDict(bytes);
  if (!view) return 0;
  try {
    if (!Agrees(*view, ReadObjectStream(bytes))) __builtin_trap();
  } catch (const ObjectStreamError&) {
    __builtin_trap();  // the view took what a decode refuses
  }
  return 0;
}
