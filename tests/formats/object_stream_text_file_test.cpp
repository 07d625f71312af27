// Reading a definition file through the host's text mode.

#include <gtest/gtest.h>

#include "formats/object_stream.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace vantrel::formats {
namespace {

constexpr std::string_view kStream = "(dp1\nS'VERSION'\np2\nI3\nsS'tab'\np3\n(S'a b'\np4\nI1\ntp5\ns.";

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb".
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A file with CRLF line ends, read through text mode, must decode to the same value as the LF
// file, which in turn matches decoding the bytes in memory.
TEST(ReadObjectStreamTextFile, CrLfLinesDecodeAsLfLines) {
  testing::TempDir dir;
  dir.Write("lf.pkl", kStream);
  dir.Write("crlf.pkl", WithCrLf(kStream));
  const StreamValue lf = ReadObjectStreamTextFile((dir / "lf.pkl").string());
  EXPECT_EQ(ReadObjectStreamTextFile((dir / "crlf.pkl").string()), lf);
  EXPECT_EQ(lf, ReadObjectStream(kStream));
  // Read as exact bytes, the CR stays in every line and the memo line fails.
  EXPECT_THROW(ReadObjectStream(WithCrLf(kStream)), ObjectStreamError);
}

TEST(ReadObjectStreamTextFile, ByteOneAEndsTheData) {
  testing::TempDir dir;
  // The first 20 bytes end just after the `I` at offset 19, so the 0x1A lands before that line's
  // digits and newline, and the text-mode read sees a cut stream.
  dir.Write("cut.pkl", std::string(kStream.substr(0, 20)) + "\x1a" + std::string(kStream.substr(20)));
  try {
    ReadObjectStreamTextFile((dir / "cut.pkl").string());
    FAIL() << "decoded without error";
  } catch (const ObjectStreamError& error) {
    EXPECT_EQ(error.kind(), StreamErrorKind::kTruncated);
    EXPECT_EQ(error.offset(), 19u);  // the `I` whose line the 0x1A cut
  }
  // Bytes after a 0x1A following a complete stream are never seen, so the trailing garbage does
  // not change the result.
  dir.Write("after.pkl", std::string(kStream) + "\x1a" + "garbage");
  EXPECT_EQ(ReadObjectStreamTextFile((dir / "after.pkl").string()), ReadObjectStream(kStream));
}

// A missing file must surface as platform::FileError of kind kNotFound rather than as
// ObjectStreamError, so callers can tell a read failure from a decoding failure.
TEST(ReadObjectStreamTextFile, MissingFileIsNotADecodingFailure) {
  testing::TempDir dir;
  try {
    ReadObjectStreamTextFile((dir / "missing.pkl").string());
    FAIL() << "read a missing file";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.kind(), platform::FileErrorKind::kNotFound);
  }
}

TEST(ReadObjectStreamTextFile, UndecodableFileIsADecodingFailure) {
  testing::TempDir dir;
  // The file exists and reads fine, but the decoder rejects its contents, so the error is
  // ObjectStreamError.
  dir.Write("bad.pkl", "cos\nsystem\n.");
  EXPECT_THROW(ReadObjectStreamTextFile((dir / "bad.pkl").string()), ObjectStreamError);
}

}  // namespace
}  // namespace vantrel::formats
