// The tool's JSON writer: every string it writes, whatever bytes it is
// given, is valid JSON that reads back as the text meant; and the strict
// test reader that the tool's document tests rely on refuses what is not
// JSON.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "json_output.h"
#include "support/json_parser.h"

namespace vantrel {
namespace {

using testing::JsonValue;
using testing::ParseJson;

// Selects which writer call a row goes through: kUtf8 uses Text, and kHost uses HostText, which
// converts host bytes first.
enum class Given { kUtf8, kHost };

struct StringRow {
  const char* quirk;
  Given given;
  std::string input;
  std::string read_back;  // UTF-8, as a JSON reader decodes the written string
};

// Makes gtest print the quirk instead of the row's raw bytes when a row fails.
void PrintTo(const StringRow& row, std::ostream* out) { *out << row.quirk; }

class JsonStringTest : public ::testing::TestWithParam<StringRow> {};

TEST_P(JsonStringTest, IsValidJsonAndReadsBackAsMeant) {
  std::ostringstream out;
  tool::JsonWriter json(out);
  json.BeginObject();
  json.Key("s");
  GetParam().given == Given::kHost ? json.HostText(GetParam().input) : json.Text(GetParam().input);
  json.EndObject();
  // Finish ends the document with a line feed, as the expected text in
  // PutsCommasBetweenMembersAndItemsOnly shows.
  json.Finish();
  JsonValue document;
  // ASSERT stops the row here, so nothing is looked up in a document that did not parse.
  ASSERT_NO_THROW(document = ParseJson(out.str())) << out.str();
  EXPECT_EQ(document["s"].String(), GetParam().read_back) << out.str();
  // Nothing a terminal acts on reaches the document raw.
  for (const char c : out.str()) {
    // No byte below 0x20 except a line feed may appear raw, so every other control character in
    // the input must be written as an escape. A raw line feed inside the string would already have
    // failed the parse above.
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << out.str();
  }
}

// Inputs that are not valid UTF-8 read back with one replacement character, EF BF BD, for each bad
// byte. The cut three-byte sequence gives two, the overlong pair two, and the encoded surrogate
// three. Valid UTF-8, DEL and C1 controls read back unchanged.
const StringRow kStringRows[] = {
    {"Plain", Given::kUtf8, "Beta plan 2", "Beta plan 2"},
    {"QuotesAndBackslashes", Given::kUtf8, "say \"hi\" C:\\Arvel\\", "say \"hi\" C:\\Arvel\\"},
    {"EveryControlCharacter", Given::kUtf8, std::string("\x00\x01\x08\x09\x0a\x0c\x0d\x1b\x1f", 9),
     std::string("\x00\x01\x08\x09\x0a\x0c\x0d\x1b\x1f", 9)},
    {"DeleteAndC1Escaped", Given::kUtf8, "a\x7f" "b\xc2\x9b" "c", "a\x7f" "b\xc2\x9b" "c"},
    {"Utf8KeptAsItIs", Given::kUtf8, "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"LoneContinuationByteReplaced", Given::kUtf8, "a\x80z", "a\xef\xbf\xbdz"},
    {"CutCharacterAtTheEndReplaced", Given::kUtf8, "a\xe2\x82", "a\xef\xbf\xbd\xef\xbf\xbd"},
    {"OverlongSlashReplaced", Given::kUtf8, "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    {"EncodedSurrogateReplaced", Given::kUtf8, "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"HostBytesAsWindows1252", Given::kHost, "Caf\xe9 \x80 \x93quoted\x94",
     "Caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d"},
    {"HostUndefinedByteKeptAsItsControl", Given::kHost, "x\x81y", "x\xc2\x81y"},
    {"HostQuoteBackslashAndControl", Given::kHost, "\"\\\x01\r\n", "\"\\\x01\r\n"},
    {"Empty", Given::kUtf8, "", ""},
};

// The quirk becomes the generated test's name, so each quirk must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Rows, JsonStringTest, ::testing::ValuesIn(kStringRows),
                         [](const ::testing::TestParamInfo<StringRow>& info) { return info.param.quirk; });

TEST(JsonWriterTest, PutsCommasBetweenMembersAndItemsOnly) {
  std::ostringstream out;
  tool::JsonWriter json(out);
  json.BeginObject();
  json.Member("n", 42);
  // The largest std::uint64_t must be printed digit for digit, with no loss through a
  // floating-point type.
  json.Member("big", std::uint64_t{18446744073709551615u});
  json.Key("negative");
  json.Integer(-7);
  json.Member("yes", true);
  json.NullMember("none");
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("list");
  json.BeginArray();
  json.BeginObject();
  json.EndObject();
  json.Text("a");
  json.BeginArray();
  json.Boolean(false);
  json.EndArray();
  json.EndArray();
  json.EndObject();
  json.Finish();
  // Commas appear only between siblings. An empty array, an empty object and the first item of
  // each get none.
  EXPECT_EQ(out.str(),
            "{\"n\":42,\"big\":18446744073709551615,\"negative\":-7,\"yes\":true,\"none\":null,\"empty\":[],"
            "\"list\":[{},\"a\",[false]]}\n");
  EXPECT_NO_THROW(ParseJson(out.str()));
}

// The reader the document tests use must refuse what is not JSON, or those
// tests would prove nothing.
struct RefusedRow {
  const char* quirk;
  std::string text;
};

void PrintTo(const RefusedRow& row, std::ostream* out) { *out << row.quirk; }

class StrictJsonReaderTest : public ::testing::TestWithParam<RefusedRow> {};

// Each row must throw std::runtime_error specifically; any other exception, or none, fails the
// test.
TEST_P(StrictJsonReaderTest, Refuses) { EXPECT_THROW(ParseJson(GetParam().text), std::runtime_error); }

const RefusedRow kRefusedRows[] = {
    {"RawControlCharacterInAString", std::string("[\"a\x01\"]")},
    {"RawLineFeedInAString", "[\"a\nb\"]"},
    {"InvalidUtf8InAString", "[\"\x80\"]"},
    {"OverlongUtf8", "[\"\xc0\xaf\"]"},
    {"LoneHighSurrogateEscape", "[\"\\ud800\"]"},
    {"LoneLowSurrogateEscape", "[\"\\udc00\"]"},
    {"UnknownEscape", "[\"\\x41\"]"},
    {"TrailingComma", "[1,]"},
    {"LeadingZero", "[01]"},
    {"SecondValue", "{} {}"},
    {"DuplicateMember", "{\"a\":1,\"a\":2}"},
    {"SingleQuotes", "['a']"},
    {"UnclosedObject", "{\"a\":1"},
    {"Nothing", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, StrictJsonReaderTest, ::testing::ValuesIn(kRefusedRows),
                         [](const ::testing::TestParamInfo<RefusedRow>& info) { return info.param.quirk; });

TEST(StrictJsonReaderTest, ReadsEscapesAndSurrogatePairs) {
  // Whitespace around tokens is allowed, and numbers are kept as their written text rather than
  // converted.
  const JsonValue value = ParseJson(" {\"a\" : [\"\\u00e9\\ud83d\\ude00\\/\", -1.5e3, true, null]} ");
  ASSERT_EQ(value["a"].items.size(), 4u);
  // The two surrogate escapes combine into one four-byte UTF-8 character, and \/ becomes '/'.
  EXPECT_EQ(value["a"].items[0].String(), "\xc3\xa9\xf0\x9f\x98\x80/");
  EXPECT_EQ(value["a"].items[1].text, "-1.5e3");
  EXPECT_TRUE(value["a"].items[2].boolean);
  EXPECT_TRUE(value["a"].items[3].IsNull());
}

}  // namespace
}  // namespace vantrel
