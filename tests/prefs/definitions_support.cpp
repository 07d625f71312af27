/*
 * Builds the stream values that preference definition files hold: name lists, (type, default,
 * comment) triples, dictionaries with byte-string keys and page tuples. It then writes them in the
 * object stream's text form, so that tests can place definition files wherever the code under test
 * reads them.
 */
#include "definitions_support.h"

#include "formats/object_stream.h"
#include "platform/files.h"

namespace vantrel::testing {

StreamValue Names(std::initializer_list<std::string_view> names) {
  std::vector<StreamValue> items;
  for (const std::string_view name : names) items.push_back(B(name));
  return StreamValue::List(std::move(items));
}

StreamValue Def(std::string_view type, StreamValue fallback, std::string_view comment) {
  return StreamValue::Tuple({B(type), std::move(fallback), B(comment)});
}

StreamValue Dict(std::initializer_list<std::pair<std::string_view, StreamValue>> entries) {
  StreamValue dict = StreamValue::Dict();
  for (const auto& [key, value] : entries) dict.Set(B(key), value);
  return dict;
}

StreamValue Page(std::string_view file, StreamValue order, StreamValue enums, StreamValue allowed,
                 std::vector<StreamValue> more) {
  // Every page gets the fixed tab title "Tab" in second place, and the elements in `more` follow
  // allowed, so a page grows from five elements to six or seven.
  std::vector<StreamValue> fields = {B(file), B("Tab"), std::move(order), std::move(enums), std::move(allowed)};
  for (StreamValue& field : more) fields.push_back(std::move(field));
  return StreamValue::Tuple(std::move(fields));
}

void WriteDefinitions(const std::string& path, const StreamValue& definitions) {
  platform::WriteTextSafely(path, formats::WriteObjectStream(definitions, formats::StreamForm::kText));
}

}  // namespace vantrel::testing
