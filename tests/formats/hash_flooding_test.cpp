// Keys built to share one hash under the hashes the dictionaries used before
// the keyed one (support/colliding_keys.h): under those, each insert probes
// past all the earlier keys. Read through the real readers, they must now
// spread as well as random keys do.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/object_stream.h"
#include "formats/settings_file.h"
#include "formats/stream_value_detail.h"
#include "support/colliding_keys.h"

namespace vantrel::formats {
namespace {

using namespace vantrel::test;

std::string SettingsText(const std::vector<std::string>& names, bool with_defaults) {
  std::string text = with_defaults ? "[DEFAULT]\nshared=1\n" : "";
  text += "[section]\n";
  for (const std::string& name : names) text += name + "=1\n";
  return text;
}

std::string StreamOfKeys(const std::vector<std::string>& keys) {
  std::string stream = "}(";
  for (const std::string& key : keys) {
    const auto length = static_cast<std::uint32_t>(key.size());
    stream += 'T';
    stream += Store(length).substr(0, 4);
    stream += key;
    stream += 'N';
  }
  return stream + "u.";
}

constexpr int kPairs = 12;  // 4096 keys: old hashes probe ~8 million places, random keys ~2000

TEST(HashFloodingTest, TheCraftedKeysCollideUnderTheOldHashes) {
  std::mt19937_64 random(17);
  const std::vector<std::string> names = CollidingOptionNames(kPairs, random);
  for (const std::string& name : names) {
    ASSERT_EQ(OldSettingsHash("section." + name), OldSettingsHash("section." + names[0]));
  }
  const std::vector<std::string> keys = CollidingStreamKeys(kPairs, random);
  for (const std::uint64_t seed : {0ULL, 0x0123456789abcdefULL, ~0ULL}) {
    for (const std::string& key : keys) ASSERT_EQ(OldStreamState(key, seed), OldStreamState(keys[0], seed));
  }
}

struct FloodCase {
  const char* name;
  // Reads the keys through a reader and returns its dictionary's probe distance.
  size_t (*probe_distance)(const std::vector<std::string>& keys);
  bool stream;  // keys for the stream's old hash, else option names
};

size_t SettingsDirect(const std::vector<std::string>& names) {
  const ConfigDict dict = LoadConfigString(SettingsText(names, false));
  EXPECT_EQ(dict.size(), names.size());
  return dict.ProbeDistance();
}
size_t SettingsWithDefaults(const std::vector<std::string>& names) {
  const ConfigDict dict = LoadConfigString(SettingsText(names, true));
  EXPECT_EQ(dict.size(), names.size() + 1);
  return dict.ProbeDistance();
}
size_t StreamDict(const std::vector<std::string>& keys) {
  const StreamValue dict = ReadObjectStream(StreamOfKeys(keys));
  EXPECT_EQ(dict.size(), keys.size());
  EXPECT_NE(dict.Find(std::string_view(keys.back())), nullptr);
  return detail::DictProbeDistance(dict);
}

// Rows print as their names in test output.
void PrintTo(const FloodCase& row, std::ostream* out) { *out << row.name; }

class HashFloodingReaders : public ::testing::TestWithParam<FloodCase> {};

INSTANTIATE_TEST_SUITE_P(Readers, HashFloodingReaders,
                         ::testing::Values(FloodCase{"SettingsOneSection", SettingsDirect, false},
                                           FloodCase{"SettingsWithDefaults", SettingsWithDefaults, false},
                                           FloodCase{"StreamDictionary", StreamDict, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HashFloodingReaders, CraftedKeysCostAboutWhatRandomKeysCost) {
  std::mt19937_64 random(29);
  const FloodCase& flood = GetParam();
  const std::vector<std::string> crafted =
      flood.stream ? CollidingStreamKeys(kPairs, random) : CollidingOptionNames(kPairs, random);
  const auto fits = flood.stream ? +[](const std::string&) { return true; } : FitsAnOptionName;
  const std::vector<std::string> random_keys = RandomKeys(crafted.size(), crafted[0].size(), random, fits);

  const size_t crafted_distance = flood.probe_distance(crafted);
  const size_t random_distance = flood.probe_distance(random_keys);
  // Random keys in a table at most three quarters full probe at most about
  // one and a half places each.
  EXPECT_LT(random_distance, 2 * crafted.size());
  EXPECT_LT(crafted_distance, 3 * random_distance + crafted.size())
      << "crafted keys probe " << crafted_distance << " places, random keys " << random_distance;
}

}  // namespace
}  // namespace vantrel::formats
