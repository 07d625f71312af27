// A settings file read in pieces gives what its whole text gives: each row is
// one file, read with pieces of 1, 2, 3 and 7 bytes and in one piece, and
// compared with LoadConfigString over the file's text in host text mode.
// Small pieces put every line end, CR LF pair and multi-byte sequence of the
// rows across a piece boundary somewhere.

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "formats/settings_file.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace vantrel::formats {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

// What a read gives: the dictionary, or the error's kind and lines.
struct Outcome {
  Items items;
  std::optional<SettingsErrorKind> error;
  std::vector<SettingsLine> lines;
  size_t line_count = 0;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  if (outcome.error) {
    *out << "error " << static_cast<int>(*outcome.error) << " at";
    for (const SettingsLine& line : outcome.lines) *out << " [" << line.number << "] " << ::testing::PrintToString(line.text);
    return;
  }
  *out << ::testing::PrintToString(outcome.items);
}

template <class Read>
Outcome OutcomeOf(Read&& read) {
  Outcome outcome;
  try {
    outcome.items = read().Items();
  } catch (const SettingsError& error) {
    outcome.error = error.kind();
    outcome.lines = error.lines();
    outcome.line_count = error.line_count();
  }
  return outcome;
}

struct FileRow {
  const char* name;
  std::string bytes;  // exactly as on disk
};

void PrintTo(const FileRow& row, std::ostream* out) { *out << row.name; }

const FileRow kFiles[] = {
    {"EmptyFile", ""},
    {"CrLfLineEnds", "; presets\r\n[Layout]\r\nName = One\r\nNote = a\r\n  b\r\n"},
    {"LfLineEnds", "[Layout]\nName = One\nNote = a\n  b\n"},
    {"LoneCrInsideAValueStays", "[s]\r\na=x\ry\r\nb=2\r\n"},
    {"CrCrLfKeepsOneCr", "[s]\r\na=x\r\r\nb=y\r\r\r\n"},
    {"EndOfFileByteCutsTheRest", "[s]\r\na=1\r\n\x1a[junk\r\nbroken\r\n"},
    {"CrJustBeforeEndOfFileByte", "[s]\r\na=1\r\x1a\nbroken\r\n"},
    {"EndOfFileByteFirst", "\x1a[s]\r\na=1\r\n"},
    {"LastLineWithoutLineEnd", "[s]\r\na=1\r\nb=2"},
    {"LastLineEndsInLoneCr", "[s]\r\na=1\r\nb=2\r"},
    {"NoLineEndAtAll", "[only a header]"},
    {"OnlyCarriageReturns", "\r\r\r\r"},
    {"Utf8SequencesAcrossPieces", "[Caf\xc3\xa9]\r\nn\xc3\xa4me = Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac\r\n"},
    {"Windows1252Bytes", "[s]\r\nname=Gr\xfc\xdf" "e \x80\x81\x8d\x8f\x90\x9d\xff\r\n"},
    {"ByteOrderMarkIsALineBeforeTheHeader", "\xef\xbb\xbf[s]\r\na=1\r\n"},
    {"CommentsRemAndInlineComments", "# c\r\n; c\r\nrem x\r\n[s]\r\nrem y\r\nremark=1\r\nx = a ; note\r\ny = a;b\r\n"},
    {"DuplicateOptionKeepsTheLaterValue", "[s]\r\na=1\r\nb=2\r\nA=3\r\n"},
    {"SectionsDifferingInCaseShareKeys", "[Client]\r\na=1\r\n[t]\r\nb=2\r\n[client]\r\nc=3\r\n"},
    {"DefaultsAndExpansion", "[DEFAULT]\r\nd=0\r\n[s]\r\na=%(d)s and %%\r\n[t]\r\nd=9\r\n"},
    {"ContinuationAcrossComments", "[s]\r\nx = a\r\n; note\r\n\r\n  b\r\n\tc\r\n"},
    {"BadLinesAreCountedWithTheirNumbers", "[s]\r\na=1\r\nbad one\r\n\r\nbad two\r\n"},
    {"OptionBeforeTheFirstHeader", "; c\r\na=1\r\n[s]\r\n"},
    {"LongLine", "[s]\r\nlong=" + std::string(5000, 'x') + "\r\nshort=1\r\n"},
};

const size_t kPieceSizes[] = {1, 2, 3, 7, 0};  // 0: the whole file in one piece

class ReadInPieces : public ::testing::TestWithParam<std::tuple<FileRow, size_t>> {
 protected:
  void TearDown() override { detail::SetReadPieceBytes(0); }
};

TEST_P(ReadInPieces, GivesWhatTheWholeTextGives) {
  const auto& [row, piece] = GetParam();
  testing::TempDir folder;
  folder.Write("presets.8", row.bytes);
  const std::string path = (folder / "presets.8").string();

  Outcome expected = OutcomeOf([&] { return LoadConfigString(platform::FromHostText(row.bytes)); });
  if (!expected.error) expected.items.emplace_back("__filename", path);

  detail::SetReadPieceBytes(piece);
  EXPECT_EQ(OutcomeOf([&] { return LoadConfig(path); }), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadInPieces, ::testing::Combine(::testing::ValuesIn(kFiles), ::testing::ValuesIn(kPieceSizes)),
                         [](const auto& info) {
                           const size_t piece = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) +
                                  (piece == 0 ? "_Whole" : "_Pieces" + std::to_string(piece));
                         });

// The pieces that the platform's text-mode reading gives join to exactly the
// text ReadText gives, whatever their size; no piece is empty.
class TextInPieces : public ::testing::TestWithParam<std::tuple<FileRow, size_t>> {};

TEST_P(TextInPieces, JoinToTheWholeText) {
  const auto& [row, piece] = GetParam();
  testing::TempDir folder;
  folder.Write("file", row.bytes);
  const std::string path = (folder / "file").string();
  std::string joined;
  bool empty_piece = false;
  platform::ReadTextInPieces(path, piece == 0 ? size_t{1} << 20 : piece, [&](std::span<char> bytes) {
    empty_piece = empty_piece || bytes.empty();
    joined.append(bytes.data(), bytes.size());
    return true;
  });
  EXPECT_EQ(joined, platform::ReadText(path));
  EXPECT_FALSE(empty_piece);
}

INSTANTIATE_TEST_SUITE_P(Files, TextInPieces, ::testing::Combine(::testing::ValuesIn(kFiles), ::testing::ValuesIn(kPieceSizes)),
                         [](const auto& info) {
                           const size_t piece = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) +
                                  (piece == 0 ? "_Whole" : "_Pieces" + std::to_string(piece));
                         });

// A consumer that stops early gets no further piece.
TEST(TextInPiecesTest, StopsWhenTheConsumerSaysSo) {
  testing::TempDir folder;
  folder.Write("file", "abcdef\r\nghij");
  size_t calls = 0;
  platform::ReadTextInPieces((folder / "file").string(), 2, [&](std::span<char>) { return ++calls < 2; });
  EXPECT_EQ(calls, 2u);
}

}  // namespace
}  // namespace vantrel::formats
