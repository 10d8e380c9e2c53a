// Scenario runs of the sample issue's MIRL#CD.EXE with the sound captured as a WAV in
// virtual time: the music after the title screen, the music button, the ways out.

#include <gtest/gtest.h>

#include <cmath>

#include "music/mod_builder.h"
#include "music/scenario.h"
#include "support/indexed_png.h"

namespace mirl::test {
namespace {

constexpr size_t kRate = 48000;
size_t At(double seconds) { return static_cast<size_t>(seconds * kRate); }

// Whether every sample of frames [from, to) is 0.
bool SilentBetween(const std::vector<int16_t>& s, size_t from, size_t to) {
  for (size_t i = 2 * from; i < 2 * to && i < s.size(); ++i)
    if (s[i] != 0) return false;
  return 2 * from < s.size();
}

// The first frame at or after `from` with a sample that is not 0.
size_t FirstSound(const std::vector<int16_t>& s, size_t from) {
  for (size_t i = 2 * from; i < s.size(); ++i)
    if (s[i] != 0) return i / 2;
  return s.size() / 2;
}

// The ET-4000 family, with the given music byte.
std::vector<uint8_t> SettingsWithMusic(uint8_t music) { return {3, music, 0x2E, 0x00}; }

// The title lasts 300 frames (5 s); the menu's music button is at x 292..340, y 428..475
// and acts when the mouse button is let go.
TEST(MusicScenario, PlaysAfterTheTitleStopsAtTheButtonAndRestartsFromTheBeginning) {
  Scenario s("button");
  const auto r = s.Run({"--gus", "240", "--audio-wav", "out.wav"},
                       "frames 5\nkey i\nframes 5\nkey 3\n"
                       "frames 400\nclick 316 450\n"  // released at frame 412 (6.87 s)
                       "frames 120\nclick 316 450\n"  // released at frame 536 (8.93 s)
                       "frames 300\n");
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const auto wav = Scenario::WavSamples(s.folder() / "out.wav");
  ASSERT_GT(wav.size(), 2 * At(13.5));
  EXPECT_TRUE(SilentBetween(wav, 0, At(4.9)));  // the first run's questions, the title
  const size_t first = FirstSound(wav, 0);
  EXPECT_LT(first, At(5.5));
  EXPECT_GT(Rms(wav, At(5.5), At(6.8)), 300.0);
  EXPECT_TRUE(SilentBetween(wav, At(6.9), At(8.9)));  // switched off
  const size_t second = FirstSound(wav, At(6.9));
  EXPECT_LT(second, At(9.1));
  EXPECT_GT(Rms(wav, At(9.5), At(13.5)), 300.0);
  // Both starts play the module from its first position: the same samples.
  ASSERT_GT(wav.size(), 2 * (second + At(2.0)));
  const std::vector<int16_t> a(wav.begin() + 2 * first, wav.begin() + 2 * (first + At(1.8)));
  const std::vector<int16_t> b(wav.begin() + 2 * second, wav.begin() + 2 * (second + At(1.8)));
  EXPECT_TRUE(a == b);
}

// The article reader's music button (Enter opens the selected article) acts the same.
TEST(MusicScenario, TheReadersMusicButtonStopsAndRestartsToo) {
  Scenario s("reader");
  s.WriteSettings(SettingsWithMusic(1));
  const auto r =
      s.Run({"--gus", "220", "--audio-wav", "out.wav"},
            "frames 398\nshot menu.png\nframes 2\nkey Enter\nframes 30\nshot reader.png\n"
            "click 316 450\n"             // released at frame 432 (7.2 s)
            "frames 60\nclick 316 450\n"  // released at frame 498 (8.3 s)
            "frames 120\n");
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const auto menu = ReadIndexedPng((s.folder() / "menu.png").string());
  const auto reader = ReadIndexedPng((s.folder() / "reader.png").string());
  ASSERT_EQ(menu.error + reader.error, "");
  int differing = 0;  // the title line: the name in the menu, the article's here
  for (int y = 60; y < 78; ++y)
    for (int x = 0; x < 640; ++x) differing += menu.at(x, y) != reader.at(x, y);
  EXPECT_GT(differing, 100);
  const auto wav = Scenario::WavSamples(s.folder() / "out.wav");
  ASSERT_GT(wav.size(), 2 * At(9.5));
  EXPECT_GT(Rms(wav, At(5.5), At(7.1)), 300.0);
  EXPECT_TRUE(SilentBetween(wav, At(7.25), At(8.25)));
  EXPECT_GT(Rms(wav, At(8.4), At(9.5)), 300.0);
}

TEST(MusicScenario, MusicByteOfTheSettingsStartsTheMusic) {
  struct Case {
    uint8_t music;
    const char* gus;
    bool heard;
  };
  const Case cases[] = {{1, "220", true}, {2, "220", true}, {0, "220", false}, {1, "none", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.music) + " " + c.gus);
    Scenario s("settings");
    s.WriteSettings(SettingsWithMusic(c.music));
    const auto r = s.Run({"--gus", c.gus, "--audio-wav", "out.wav"}, "frames 420\n");
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(s.ModuleUnpacked(), c.music != 0);
    const auto wav = Scenario::WavSamples(s.folder() / "out.wav");
    ASSERT_GT(wav.size(), 2 * At(6.9));
    EXPECT_TRUE(SilentBetween(wav, 0, At(4.9)));
    EXPECT_EQ(!SilentBetween(wav, At(5.2), At(6.9)), c.heard);
    EXPECT_EQ(r.output.find("Gravis"), std::string::npos);  // no detection message
  }
}

// With music off the button shows its pressed and its normal look, and nothing is heard.
TEST(MusicScenario, WithMusicOffTheButtonOnlyAnimates) {
  Scenario s("off");
  s.WriteSettings(SettingsWithMusic(0));
  const auto r = s.Run({"--gus", "220", "--audio-wav", "out.wav"},
                       "frames 400\nmove 316 450\nframes 3\nshot before.png\n"
                       "press left\nframes 3\nshot pressed.png\nrelease\nframes 3\nshot after.png\n"
                       "frames 60\n");
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const auto wav = Scenario::WavSamples(s.folder() / "out.wav");
  ASSERT_GT(wav.size(), 2 * At(7.0));
  EXPECT_TRUE(SilentBetween(wav, 0, wav.size() / 2));
  EXPECT_FALSE(s.ModuleUnpacked());
  EXPECT_EQ(s.Settings(), SettingsWithMusic(0));
  const auto before = ReadIndexedPng((s.folder() / "before.png").string());
  const auto pressed = ReadIndexedPng((s.folder() / "pressed.png").string());
  const auto after = ReadIndexedPng((s.folder() / "after.png").string());
  ASSERT_EQ(before.error + pressed.error + after.error, "");
  int changed = 0, restored = 0;
  for (int y = 428; y <= 475; ++y) {
    for (int x = 292; x <= 340; ++x) {
      changed += pressed.at(x, y) != before.at(x, y);
      restored += after.at(x, y) == before.at(x, y);
    }
  }
  EXPECT_GT(changed, 100);
  EXPECT_EQ(restored, 49 * 48);
}

// The host's close request (the end of a script, as a window close) while the music plays:
// the program ends its own way with exit code 0, the capture is complete.
TEST(MusicScenario, ACloseWhileTheMusicPlaysEndsWithExitCodeZero) {
  Scenario s("close");
  s.WriteSettings(SettingsWithMusic(1));
  const auto r =
      s.Run({"--gus", "220", "--audio-wav", "out.wav"}, "frames 400\nquit\nframes 100\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  const auto wav = Scenario::WavSamples(s.folder() / "out.wav");
  EXPECT_GT(Rms(wav, At(5.5), At(6.6)), 300.0);
  // The run ended at the close: within a frame of 400 frames.
  EXPECT_NEAR(static_cast<double>(wav.size() / 2), 400.0 / 60.0 * kRate, kRate / 30.0);
}

// Ctrl-C reaches the program as the same close request.
TEST(MusicScenario, CtrlCWhileTheMusicPlaysEndsWithExitCodeZero) {
  Scenario s("ctrlc");
  s.WriteSettings(SettingsWithMusic(1));
  std::ofstream(s.folder() / "script.txt") << "frames 100000000\n";
  const auto r =
      RunProgram("/usr/bin/timeout",
                 {"--preserve-status", "-s", "INT", "2", (BinaryDir() / "MIRL#CD.EXE").string(),
                  "--headless", "--drive-c", "c", "--gus", "220", "--script", "script.txt"},
                 s.folder());
  EXPECT_EQ(r.exit_code, 0) << r.errors;
}

}  // namespace
}  // namespace mirl::test
