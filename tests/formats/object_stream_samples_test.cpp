// Every sample stream decodes, is written back byte for byte (except the
// streams of other writers, which decode to the same values as ours), and
// fails as truncated when cut short anywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "formats/object_stream.h"
#include "support/temp_dir.h"

namespace vantrel::formats {
namespace {

std::string Sample(const std::string& name) {
  return testing::ReadFileBytes(std::string(VANTREL_SAMPLES_DIR) + "/objectstream/" + name);
}

// Streams decoded once per test program; the big ones take a while.
const StreamValue& Decoded(const std::string& name) {
  static std::map<std::string, StreamValue> cache;
  auto found = cache.find(name);
  if (found == cache.end()) found = cache.emplace(name, ReadObjectStream(Sample(name))).first;
  return found->second;
}

struct SampleRow {
  const char* file;
  StreamForm form;
};

const SampleRow kOwnSamples[] = {
    {"worked_text.bin", StreamForm::kText},
    {"worked_binary.bin", StreamForm::kBinary},
    {"session_plan.bin", StreamForm::kText},
    {"preset_package.bin", StreamForm::kText},
    {"client_index_10k.bin", StreamForm::kBinary},
    {"client_index_100k.bin", StreamForm::kBinary},
};

// "client_index_10k.other-writer.bin" gives "clientindex10kotherwriter".
std::string RowName(const char* file) {
  std::string name = file;
  name = name.substr(0, name.rfind(".bin"));
  std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return name;
}

// Rows print as their names in test output.
void PrintTo(const SampleRow& row, std::ostream* out) { *out << RowName(row.file); }

class OwnSample : public ::testing::TestWithParam<SampleRow> {};

TEST_P(OwnSample, WrittenBackByteForByte) {
  const std::string bytes = Sample(GetParam().file);
  EXPECT_TRUE(WriteObjectStream(Decoded(GetParam().file), GetParam().form) == bytes);
}

TEST_P(OwnSample, OtherFormReadsBackEqual) {
  const StreamForm other =
      GetParam().form == StreamForm::kText ? StreamForm::kBinary : StreamForm::kText;
  const StreamValue& value = Decoded(GetParam().file);
  EXPECT_TRUE(ReadObjectStream(WriteObjectStream(value, other)) == value);
}

INSTANTIATE_TEST_SUITE_P(Samples, OwnSample, ::testing::ValuesIn(kOwnSamples),
                         [](const auto& info) { return RowName(info.param.file); });

TEST(OtherWriterSample, WorkedBinaryDecodesToOurValue) {
  EXPECT_EQ(Decoded("worked_binary.other-writer.bin"), Decoded("worked_binary.bin"));
}

TEST(OtherWriterSample, ClientIndexDecodesToOurValue) {
  EXPECT_TRUE(Decoded("client_index_10k.other-writer.bin") == Decoded("client_index_10k.bin"));
}

TEST(OtherWriterSample, KeysStayTheFirstElementOfTheirRecords) {
  for (const char* file : {"worked_binary.other-writer.bin", "client_index_10k.other-writer.bin",
                           "client_index_10k.bin"}) {
    const StreamValue& index = Decoded(file);
    ASSERT_TRUE(index.is_dict()) << file;
    for (const StreamEntry& entry : index.entries()) {
      ASSERT_TRUE(entry.value.is_tuple());
      ASSERT_TRUE(SameItem(entry.key, entry.value[0])) << file;
    }
  }
}

TEST(Samples, ClientIndexHoldsTheRecordsItPromises) {
  const StreamValue& index = Decoded("client_index_100k.bin");
  ASSERT_EQ(index.size(), 100000u);
  const StreamValue* first = index.Find("cl00001");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->size(), 4u);
  EXPECT_EQ((*first)[2].AsBytes().size(), 26u);
  EXPECT_TRUE(SameItem((*first)[3][0], (*index.Find("cl99999"))[3][0]));
}

TEST(Samples, PresetPackageTitleIsText) {
  const StreamValue& payload = Decoded("preset_package.bin");
  const StreamValue* title = payload.Find("TITLE");
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(title->is_text());
  EXPECT_NE(title->AsText().find("\xc3\xa9"), std::string_view::npos);
  EXPECT_NE(title->AsText().find("\xce\xa9"), std::string_view::npos);
  EXPECT_EQ(payload.size(), 21u);
}

TEST(Samples, SessionPlanLastLineHasNoNewline) {
  const StreamValue& stage = *Decoded("session_plan.bin").Find("STAGE");
  ASSERT_EQ(stage.size(), 5000u);
  EXPECT_EQ(stage[0].AsBytes().back(), '\n');
  EXPECT_NE(stage[4999].AsBytes().back(), '\n');
}

// Every cut of a small sample, and a spread of cuts of a big one (every cut
// within `edge` bytes of either end and evenly spaced ones between), fails as
// truncated.
void ExpectEveryCutTruncated(const std::string& bytes, std::size_t spread, std::size_t edge) {
  std::vector<std::size_t> lengths;
  if (bytes.size() <= 4096) {
    for (std::size_t n = 0; n < bytes.size(); ++n) lengths.push_back(n);
  } else {
    for (std::size_t n = 0; n < edge; ++n) {
      lengths.push_back(n);
      lengths.push_back(bytes.size() - 1 - n);
    }
    for (std::size_t i = 1; i < spread; ++i) lengths.push_back(bytes.size() * i / spread);
  }
  for (const std::size_t length : lengths) {
    try {
      ReadObjectStream(std::string_view(bytes).substr(0, length));
      ADD_FAILURE() << "a cut at " << length << " decoded";
    } catch (const ObjectStreamError& error) {
      EXPECT_EQ(error.kind(), StreamErrorKind::kTruncated) << "cut at " << length << ": " << error.what();
    }
  }
}

struct CutRow {
  const char* file;
  std::size_t spread;
  std::size_t edge;
};

// Rows print as their names in test output.
void PrintTo(const CutRow& row, std::ostream* out) { *out << RowName(row.file); }

class CutSample : public ::testing::TestWithParam<CutRow> {};

TEST_P(CutSample, FailsAsTruncatedAtEveryLength) {
  ExpectEveryCutTruncated(Sample(GetParam().file), GetParam().spread, GetParam().edge);
}

const CutRow kCutRows[] = {
    {"worked_text.bin", 0, 0},
    {"worked_binary.bin", 0, 0},
    {"worked_binary.other-writer.bin", 0, 0},
    {"session_plan.bin", 400, 64},
    {"preset_package.bin", 100, 32},
    {"client_index_10k.bin", 100, 64},
    {"client_index_10k.other-writer.bin", 100, 64},
    {"client_index_100k.bin", 16, 6},
};

INSTANTIATE_TEST_SUITE_P(Samples, CutSample, ::testing::ValuesIn(kCutRows),
                         [](const auto& info) { return RowName(info.param.file); });

}  // namespace
}  // namespace vantrel::formats
