// Hostile and broken settings text: every outcome is a dictionary or a
// SettingsError, never a crash, a hang or exhausted memory.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/settings_file.h"

namespace vantrel::formats {
namespace {

// Reads `text`, then writes the result fresh and over `text` as its old file,
// and reads both outputs. Returns the first read's error kind, if any.
std::optional<SettingsErrorKind> Exercise(const std::string& text) {
  try {
    const ConfigDict dict = LoadConfigString(text);
    std::string fresh;
    detail::WriteSettingsText(fresh, dict, "", "n");
    std::string updated;
    detail::WriteSettingsText(updated, dict, text, "");
    for (const std::string* written : {&fresh, &updated}) {
      try {
        LoadConfigString(*written);
      } catch (const SettingsError&) {
        // Keys the reader cannot give back (a section name "a.#b" written as
        // "[a]" and "#b.c=...") may make the written text unreadable; that
        // is an answer, not a crash.
      }
    }
    return std::nullopt;
  } catch (const SettingsError& error) {
    return error.kind();
  }
}

TEST(SettingsRobustTest, BinaryGarbageGivesValuesOrErrors) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    std::string text(static_cast<size_t>(random() % 2000), '\0');
    for (char& c : text) c = static_cast<char>(random());
    if (round % 2 == 0) text.insert(0, "[s]\n");
    EXPECT_NO_THROW(Exercise(text)) << "round " << round;
  }
}

TEST(SettingsRobustTest, GarbageMadeOfFormatCharactersGivesValuesOrErrors) {
  static constexpr char kAlphabet[] = "[]=:;#%()s \t\nrREMaDEFULT\"\r.x";
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text(static_cast<size_t>(random() % 200), ' ');
    for (char& c : text) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    EXPECT_NO_THROW(Exercise(text)) << "round " << round;
  }
}

// The outcome of a read, comparable whether it succeeded or failed.
struct Outcome {
  std::vector<std::pair<std::string, std::string>> items;
  std::optional<SettingsErrorKind> kind;
  std::vector<SettingsLine> lines;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome Read(const std::string& text) {
  try {
    return Outcome{LoadConfigString(text).Items(), std::nullopt, {}};
  } catch (const SettingsError& error) {
    return Outcome{{}, error.kind(), error.lines()};
  }
}

// Most texts are read straight into the dictionary; "[DEFAULT]", a section
// met twice or a "%(" send the reader the general way. An empty [DEFAULT]
// at the end changes nothing but the way, so both ways must agree.
TEST(SettingsRobustTest, DirectAndGeneralReadingAgree) {
  static constexpr char kAlphabet[] = "[]=:;#\"\r\nxyzXYZ ab\trem.";
  std::mt19937 random(99);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = "[s]\n";
    const size_t length = random() % 120;
    for (size_t index = 0; index < length; ++index) text += kAlphabet[random() % (sizeof kAlphabet - 1)];
    const Outcome direct = Read(text);
    const Outcome general = Read(text + "\n[DEFAULT]\n");
    EXPECT_EQ(direct, general) << "text: " << text;
    if (!direct.kind) ++compared;
  }
  EXPECT_GT(compared, 300) << "too few readable texts to compare";
}

TEST(SettingsRobustTest, NulBytesAreOrdinaryCharacters) {
  const std::string text("[s\0t]\na\0b = c\0d\n", 16);
  const ConfigDict dict = LoadConfigString(text);
  ASSERT_EQ(dict.size(), 1u);
  EXPECT_EQ(dict.begin()->first, std::string("s\0t.a\0b", 7));
  EXPECT_EQ(dict.begin()->second, std::string("c\0d", 3));
}

TEST(SettingsRobustTest, MegabyteValueIsRead) {
  const std::string value(1 << 20, 'v');
  const ConfigDict dict = LoadConfigString("[s]\na=" + value + "\n");
  EXPECT_EQ(dict.At("s.a"), value);
}

TEST(SettingsRobustTest, MegabyteBadLineIsReportedInFullButShownShort) {
  const std::string line(1 << 20, 'z');
  try {
    LoadConfigString("[s]\n" + line + "\n");
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.kind(), SettingsErrorKind::kBadLines);
    ASSERT_EQ(error.lines().size(), 1u);
    EXPECT_EQ(error.lines()[0].text, line);
    EXPECT_LT(std::string(error.what()).size(), 1000u);
  }
}

TEST(SettingsRobustTest, ManyBadLinesAreCountedTheFirstKeptAndTheMessageStaysShort) {
  std::string text = "[s]\n";
  for (int index = 0; index < 5000; ++index) text += "bad " + std::to_string(index) + "\n";
  try {
    LoadConfigString(text);
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.line_count(), 5000u);
    ASSERT_EQ(error.lines().size(), kKeptBadLines);
    EXPECT_EQ(error.lines().front(), (SettingsLine{2, "bad 0"}));
    EXPECT_EQ(error.lines().back(), (SettingsLine{kKeptBadLines + 1, "bad " + std::to_string(kKeptBadLines - 1)}));
    EXPECT_THAT(error.what(), ::testing::HasSubstr("and 4980 more lines"));
  }
}

TEST(SettingsRobustTest, AThousandSectionsOfOneNameFillOneSection) {
  std::string text;
  for (int index = 0; index < 1000; ++index) {
    text += (index % 2 == 0 ? "[Same]\n" : "[SAME]\n");
    text += "o" + std::to_string(index) + "=" + std::to_string(index) + "\n";
  }
  const ConfigDict dict = LoadConfigString(text);
  EXPECT_EQ(dict.size(), 1000u);
  EXPECT_EQ(dict.At("same.o999"), "999");
  EXPECT_EQ(MakesXdict(dict).size(), 1u);
}

TEST(SettingsRobustTest, OldFileRepeatingAHeaderManyTimes) {
  ConfigDict dict;
  std::string entries;
  for (int index = 0; index < 5000; ++index) {
    dict.Set("a.o" + std::to_string(index), "v");
    entries += "o" + std::to_string(index) + "=v\n";
  }
  std::string old_text;
  for (int index = 0; index < 100000; ++index) old_text += "[a]\n";
  std::string out;
  EXPECT_EQ(detail::WriteSettingsText(out, dict, old_text, ""), 0);
  std::string expected = "[a]\n" + entries + "\n";
  for (int index = 1; index < 100000; ++index) expected += "[a]\n";
  EXPECT_EQ(out, expected);
}

TEST(SettingsRobustTest, ExponentialExpansionIsRefused) {
  // Each level doubles fifty times over: far beyond any memory after ten rounds.
  std::string text = "[s]\nl0=" + std::string(1000, 'x') + "\n";
  for (int level = 1; level <= 9; ++level) {
    text += "l" + std::to_string(level) + "=";
    for (int copy = 0; copy < 50; ++copy) text += "%(l" + std::to_string(level - 1) + ")s";
    text += "\n";
  }
  try {
    LoadConfigString(text);
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.kind(), SettingsErrorKind::kTooLarge);
    ASSERT_EQ(error.lines().size(), 1u);
  }
}

TEST(SettingsRobustTest, DefaultsTimesSectionsBeyondTheLimitIsRefused) {
  std::string text = "[DEFAULT]\n";
  for (int index = 0; index < 600; ++index) text += "d" + std::to_string(index) + "=" + std::string(200, 'v') + "\n";
  for (int index = 0; index < 600; ++index) text += "[s" + std::to_string(index) + "]\n";
  try {
    LoadConfigString(text);
    FAIL() << "read succeeded";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.kind(), SettingsErrorKind::kTooLarge);
  }
}

TEST(SettingsRobustTest, EveryPrefixOfAValidFileIsHandled) {
  const std::string text =
      "; head\n[DEFAULT]\nroot=C:\\A\n[Client]\nFullName = Ann Lee ; note\nPath=%(root)s\\x\n"
      "Note = one\n  two\nrem x\n[Info]\nOriginDate : 2024\n";
  for (size_t length = 0; length <= text.size(); ++length) {
    EXPECT_NO_THROW(Exercise(text.substr(0, length))) << "length " << length;
  }
}

}  // namespace
}  // namespace vantrel::formats
