// The one check of a module file (what both engines play and the packer takes): the
// signatures of 4, 6 and 8 channels, and a file that holds its patterns and samples.

#include "platform/module_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mirl::platform {
namespace {

// A MOD with `patterns` patterns of `channels` channels and one sample of `sample_words`.
std::vector<uint8_t> Mod(const char* signature, int channels, int patterns, int sample_words) {
  // The MOD header is 1084 bytes: a 20-byte title, 31 sample records of 30 bytes, the song length
  // at 950, 128 order bytes from 952 and the signature at 1080.
  std::vector<uint8_t> m(1084, 0);
  std::memcpy(m.data(), "check", 5);
  // Sample lengths are big-endian counts of 16-bit words, at offset 22 of a record; 100 words are
  // stored as 00h 64h.
  m[20 + 22] = static_cast<uint8_t>(sample_words >> 8);
  m[20 + 23] = static_cast<uint8_t>(sample_words);
  m[950] = static_cast<uint8_t>(patterns);
  for (int i = 0; i < patterns; ++i) m[952 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  std::memcpy(m.data() + 1080, signature, 4);
  // A pattern is 64 rows of one 4-byte cell per channel, so two 8-channel patterns give 1084 +
  // 4096 = 5180 bytes. Sample words count double.
  m.resize(m.size() + static_cast<size_t>(patterns) * 64 * static_cast<size_t>(channels) * 4 +
           2 * static_cast<size_t>(sample_words));
  return m;
}

TEST(CheckModule, TakesTheModsTheReaderPlaysAndSaysWhatIsWrongWithOthers) {
  // These files are valid but for byte 950: 0 and 129 lie just outside the 1 to 128 entries the
  // order table can hold.
  auto no_song = Mod("M.K.", 4, 1, 0);
  no_song[950] = 0;
  auto long_song = Mod("M.K.", 4, 1, 0);
  long_song[950] = 129;
  // At 4000 bytes the file is longer than a MOD header, so it is refused for its signature and not
  // for its length.
  auto xm = std::vector<uint8_t>(4000, 0);
  std::memcpy(xm.data(), "Extended Module: ", 17);
  const struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int channels;
    const char* says;  // a part of the problem
  } cases[] = {
      {"M.K.", Mod("M.K.", 4, 1, 100), 4, ""},
      {"M!K!", Mod("M!K!", 4, 2, 0), 4, ""},
      {"FLT4", Mod("FLT4", 4, 1, 0), 4, ""},
      {"4CHN", Mod("4CHN", 4, 1, 0), 4, ""},
      {"6CHN", Mod("6CHN", 6, 3, 10), 6, ""},
      {"8CHN", Mod("8CHN", 8, 1, 0), 8, ""},
      {"FLT8", Mod("FLT8", 8, 1, 0), 8, ""},
      {"CD81", Mod("CD81", 8, 1, 0), 8, ""},
      {"OKTA", Mod("OKTA", 8, 1, 0), 8, ""},
      {"bytes after the samples",
       [] {
         // Surplus bytes are accepted: the sizes in the header set a minimum, not an exact length.
         auto m = Mod("M.K.", 4, 1, 8);
         m.resize(m.size() + 100, 0x55);
         return m;
       }(),
       4, ""},
      {"empty", {}, 0, "0 bytes, shorter than its 1084-byte header"},
      {"an XM", xm, 0, "signature at offset 1080 is '"},
      {"a MOD of two channels", Mod("2CHN", 2, 1, 0), 0, "'2CHN'"},
      {"a MOD of 16 channels", Mod("16CH", 16, 1, 0), 0, "'16CH'"},
      {"a 15-sample MOD (no signature)", std::vector<uint8_t>(600 + 1024, 0), 0,
       "not a MOD module of 4, 6 or 8 channels"},
      {"no song", no_song, 0, "song length 0 out of range"},
      {"a song too long", long_song, 0, "song length 129 out of range"},
      {"a pattern cut",
       [] {
         auto m = Mod("8CHN", 8, 2, 0);
         m.resize(m.size() - 1);
         return m;
       }(),
       0, "cut short: its patterns and samples take 5180 bytes, the file has 5179"},
      {"a sample cut",
       [] {
         // The missing 2 bytes are the last word of the 100-byte sample; the pattern is whole.
         auto m = Mod("M.K.", 4, 1, 50);
         m.resize(m.size() - 2);
         return m;
       }(),
       0, "cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ModuleCheck m = CheckModule(c.file.data(), c.file.size());
    EXPECT_EQ(m.channels, c.channels) << m.problem;
    // Zero channels means refused, and then the problem must contain the expected text; an
    // accepted file must leave it empty.
    if (c.channels != 0) {
      EXPECT_EQ(m.problem, "");
    } else {
      EXPECT_NE(m.problem.find(c.says), std::string::npos) << m.problem;
    }
  }
}

}  // namespace
}  // namespace mirl::platform
