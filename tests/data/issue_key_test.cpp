// The issue's key: readable where it can be, exact always, safe as a file and database
// name, and the same for the same name and number.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "data/issue_tables.h"

namespace mirl::data {
namespace {

bool IsSafeKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxIssueKeyChars || key.front() == '-' || key.back() == '-')
    return false;
  for (const char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return key.find("--") == std::string::npos;
}

TEST(IssueKey, ReadableNamesAndNumbersGiveReadableKeys) {
  struct Case {
    const char* name;
    const char* number;
    const char* key;
  };
  const Case cases[] = {
      {"Mirl CD", "1995/3", "mirl-cd-1995-3"},
      {"Mirl CD Magazin", "1995/4", "mirl-cd-magazin-1995-4"},
      {"Számítógép Magazin", "12", "szamitogep-magazin-12"},
      {"ŐRÜLT ÍRÓK Újsága", "", "orult-irok-ujsaga"},
      {"  Zene!!  ", " 3. ", "zene-3"},
      {"Pixel '95", "II/7", "pixel-95-ii-7"},
      {"Čtení ze Žďáru", "1", "cteni-ze-zdaru-1"},
  };
  for (const Case& c : cases) {
    const std::string key = IssueKeyOf(c.name, c.number);
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_TRUE(IsSafeKey(key)) << key;
  }
}

// Case, accents and punctuation do not count: these are one issue.
TEST(IssueKey, NamesThatDifferOnlyInCaseAccentsOrPunctuationShareTheKey) {
  EXPECT_EQ(IssueKeyOf("Mirl CD", "1995/3"), IssueKeyOf("MIRL  CD", "1995-3"));
  EXPECT_EQ(IssueKeyOf("Újság", "3"), IssueKeyOf("ujsag", "3"));
}

// Where the readable part cannot stand for the text, 32 hex digits of a hash of the exact
// name and number follow it; different texts then give different keys.
TEST(IssueKey, TextsWithoutAnAsciiStandInOrTooLongGetAHash) {
  const std::string cases[][2] = {
      {"Журнал", "1"},
      {"Журнал", "2"},
      {"Журнал", ""},
      {"Газета", "1"},
      {"Mirl ♫ CD", "3"},
      {"Mirl CD", "3"},
      {std::string(50, 'a'), "1"},
      {std::string(50, 'a') + "b", "1"},
      {"Mirl", std::string(20, '9')},
      {"Mirl", std::string(20, '9') + "8"},
      {"Mirl", "\xFF\xFE"},  // not UTF-8: no stand-in either
      // Two names whose 32-bit hashes of earlier versions were the same ("1-65f0dd0b").
      {"ЖЧНЗГ", "1"},
      {"ЖУФФД", "1"},
      {std::string(49, 'x'), std::string(20, '7')},  // the longest readable part there is
      {std::string(79, 'x'), std::string(31, '7')},
  };
  std::set<std::string> keys;
  for (const auto& [name, number] : cases) {
    const std::string key = IssueKeyOf(name, number);
    EXPECT_TRUE(IsSafeKey(key)) << key;
    EXPECT_LE(key.size(), kMaxIssueKeyChars) << key;
    EXPECT_TRUE(keys.insert(key).second) << "two texts gave " << key;
    EXPECT_EQ(IssueKeyOf(name, number), key) << "the same text gives the same key";
  }
  EXPECT_EQ(IssueKeyOf("Mirl ♫ CD", "3").substr(0, 10), "mirl-cd-3-");
  EXPECT_EQ(IssueKeyOf("Mirl ♫ CD", "3").size(), 10u + 32u);
  EXPECT_EQ(IssueKeyOf("Журнал", "1").substr(0, 2), "1-");
  EXPECT_EQ(IssueKeyOf("Журнал", "").size(), 32u) << "the hash alone";
  // A name too long: its first 31 letters, then the hash.
  const std::string long_key = IssueKeyOf(std::string(50, 'a'), "1");
  EXPECT_EQ(long_key.substr(0, 32), std::string(31, 'a') + "-");
  EXPECT_EQ(long_key.size(), kMaxIssueKeyChars) << long_key;
  // A cut that ends at a separator leaves no "--".
  EXPECT_TRUE(IsSafeKey(IssueKeyOf(std::string(30, 'a') + " b" + std::string(40, 'c'), "1")));
}

// The hash is SHA-256's: its first 32 hex digits, of the name, a 0 byte and the number.
TEST(IssueKey, TheHashIsTheStartOfTheSha256OfNameAndNumber) {
  // printf 'Mirl \xe2\x99\xab CD\x003' | sha256sum
  EXPECT_EQ(IssueKeyOf("Mirl ♫ CD", "3"), "mirl-cd-3-392c51672a34c6224e14f01ea8293553");
}

// Keys whose readable part stands for the issue are what they were; the others had a 32-bit
// hash (which pairs of names share) and could be 66 characters long. EarlierIssueKey gives
// that key, under which an issue's drive C: folder may lie.
TEST(IssueKey, EarlierKeysAreTheSameWhereReadableAndKnownWhereHashed) {
  IssueTables t{};
  const auto key_pair = [&t](const std::string& name, const std::string& number) {
    std::memset(&t.identity, 0, sizeof t.identity);
    name.copy(t.identity.name, sizeof t.identity.name - 1);
    number.copy(t.identity.number, sizeof t.identity.number - 1);
    return std::pair(EarlierIssueKey(t), IssueKey(t));
  };
  for (const char* name : {"Mirl CD", "Számítógép Magazin", "Pixel '95"}) {
    const auto [earlier, now] = key_pair(name, "1995/3");
    EXPECT_EQ(earlier, now) << name;
  }
  const std::string longest_readable = std::string(40, 'a');
  EXPECT_EQ(key_pair(longest_readable, std::string(16, '9')).second,
            longest_readable + "-" + std::string(16, '9'));
  // The pair of the earlier hash, and the 66 characters.
  EXPECT_EQ(key_pair("ЖЧНЗГ", "1").first, "1-65f0dd0b");
  EXPECT_EQ(key_pair("ЖУФФД", "1").first, "1-65f0dd0b");
  EXPECT_NE(key_pair("ЖЧНЗГ", "1").second, key_pair("ЖУФФД", "1").second);
  // A readable name that spells another issue's hashed key does not get that key.
  const std::string hashed = key_pair("ЖЧНЗГ", "1").second;
  EXPECT_NE(key_pair(hashed, "").second, hashed);
  EXPECT_NE(key_pair(hashed.substr(2), "1").second, hashed);
  EXPECT_EQ(key_pair(hashed.substr(2, 31), "1").second, hashed.substr(2, 31) + "-1")
      << "31 hex digits are a readable word";
  const auto [long_earlier, long_now] = key_pair(std::string(49, 'x'), std::string(20, '7'));
  EXPECT_EQ(long_earlier.size(), 66u);
  EXPECT_LE(long_now.size(), kMaxIssueKeyChars);
}

// The key of a record: its name and number, or without a name a hash of its table of
// contents, which stays as long as that text does and changes with it.
TEST(IssueKey, ARecordWithoutANameHasTheFallbackOfItsTableOfContents) {
  IssueTables t{};
  t.toc_lines = 1;
  t.toc_text_bytes = kTocLineBytes + 1;
  std::memset(t.toc_text, ' ', kTocLineGlyphs);
  std::memcpy(t.toc_text, "Tartalom", 8);
  const std::string fallback = IssueKey(t);
  EXPECT_EQ(fallback.rfind("issue-", 0), 0u);
  EXPECT_EQ(fallback.size(), 6u + 32u);
  EXPECT_EQ(EarlierIssueKey(t).size(), 6u + 16u);
  EXPECT_NE(EarlierIssueKey(t), fallback);
  EXPECT_TRUE(IsSafeKey(fallback));
  // No name's key is a fallback key: their hashes are of texts that never meet.
  std::string toc_as_identity = "issue";
  toc_as_identity += '\0';
  toc_as_identity += "Ж";
  EXPECT_NE(FallbackIssueKey(reinterpret_cast<const uint8_t*>(toc_as_identity.data()),
                             toc_as_identity.size()),
            IssueKeyOf("issue", "Ж"));
  // A number alone does not name an issue.
  std::strcpy(t.identity.number, "3");
  EXPECT_EQ(IssueKey(t), fallback);
  t.toc_text[0] = 't';
  EXPECT_NE(IssueKey(t), fallback);
  std::strcpy(t.identity.name, "Mirl CD");
  EXPECT_EQ(IssueKey(t), "mirl-cd-3");
  // A damaged length reads no further than the text's own array.
  t.identity.name[0] = 0;
  t.toc_text_bytes = 0xFFFFFFFF;
  EXPECT_TRUE(IsSafeKey(IssueKey(t)));
}

}  // namespace
}  // namespace mirl::data
