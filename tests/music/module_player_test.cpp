// The module player on a virtual PC: the card found through its ports, the module read
// through DOS, playback from the first position, looping, stop and start again.

#include "platform/module_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_host.h"
#include "music/mod_builder.h"

namespace mirl::test {
namespace {

using platform::PcConfig;

constexpr char kModulePath[] = "C:\\MIRL#CD\\MIRL#CD.MOD";
constexpr int kRate = 8000;

PcConfig WithGus(uint16_t port) {
  PcConfig c;
  c.gus_port = port;
  return c;
}

void WriteModule(TestPc& t, const std::vector<uint8_t>& bytes) {
  WriteHostFile(t.config_.drive_c / "MIRL#CD" / "MIRL#CD.MOD",
                std::string(bytes.begin(), bytes.end()));
}

std::vector<int16_t> Render(platform::ModulePlayer& player, double seconds, int rate = kRate) {
  std::vector<int16_t> out(2 * static_cast<size_t>(seconds * rate), 12345);
  // In blocks, as the hosts call it.
  for (size_t at = 0; at < out.size() / 2; at += 500)
    player.RenderAudio(out.data() + 2 * at, std::min<size_t>(500, out.size() / 2 - at), rate);
  return out;
}

bool Silent(const std::vector<int16_t>& s) {
  for (int16_t v : s)
    if (v != 0) return false;
  return true;
}

// One note on `channel` at row 0 of pattern 0; the pattern breaks after row 3 (0.48 s at
// speed 6, 125 BPM) so that a loop of the song is short.
ModLayout OneNote(const std::string& signature, int channels, int channel, bool looped_sample) {
  ModLayout m;
  m.signature = signature;
  m.channels = channels;
  m.samples = {SquareSample(looped_sample ? 64 : 400, 16, looped_sample)};
  m.notes = {{0, 0, channel, 1, 428, 0, 0}, {0, 3, 0, 0, 0, 0x0D, 0}};
  return m;
}

TEST(ModulePlayerDetect, FindsTheCardAtEachPortThroughItsMemory) {
  struct Case {
    uint16_t card;
    bool found;
  };
  const Case cases[] = {{0x210, true}, {0x220, true},  {0x230, true},  {0x240, true}, {0x250, true},
                        {0x260, true}, {0x200, false}, {0x270, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    TestPc t(WithGus(c.card));
    EXPECT_EQ(t.pc.player.Detect(), c.found);
    EXPECT_EQ(t.pc.player.port(), c.found ? c.card : 0);
    // The probe went through the card's ports: its memory holds the test bytes.
    if (c.found) {
      t.pc.Out8(static_cast<uint16_t>(c.card + 0x103), 0x43);
      t.pc.Out16(static_cast<uint16_t>(c.card + 0x104), 0x0000);
      t.pc.Out8(static_cast<uint16_t>(c.card + 0x103), 0x44);
      t.pc.Out8(static_cast<uint16_t>(c.card + 0x105), 0x00);
      EXPECT_EQ(t.pc.In8(static_cast<uint16_t>(c.card + 0x107)), 0xAA);
    }
  }
}

TEST(ModulePlayerLoad, FailsWithoutCardFileOrModule) {
  const auto good = BuildMod(OneNote("M.K.", 4, 0, true));
  // libopenmpt plays these; the browser's engine does not, so neither plays them here.
  const auto two_channels = BuildMod(OneNote("2CHN", 2, 0, true));
  auto cut = good;
  cut.resize(cut.size() - 1);
  struct Case {
    const char* name;
    uint16_t card;
    bool write;
    std::vector<uint8_t> bytes;
    const char* path;
    bool loads;
  };
  const Case cases[] = {
      {"a good module", 0x220, true, good, kModulePath, true},
      {"no card", 0, true, good, kModulePath, false},
      {"no file", 0x220, false, {}, kModulePath, false},
      {"empty file", 0x220, true, {}, kModulePath, false},
      {"not a module", 0x220, true, std::vector<uint8_t>(3000, 'x'), kModulePath, false},
      {"a MOD of two channels", 0x220, true, two_channels, kModulePath, false},
      {"a module cut short by a byte", 0x220, true, cut, kModulePath, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPc t(WithGus(c.card));
    if (c.write) WriteModule(t, c.bytes);
    t.pc.player.Detect();
    EXPECT_EQ(t.pc.player.Load(c.path), c.loads);
    t.pc.player.Start();
    EXPECT_EQ(t.pc.player.playing(), c.loads);
    EXPECT_EQ(Silent(Render(t.pc.player, 0.2)), !c.loads);
    // The file was closed: it can be opened as often as there are handles.
    for (int i = 0; i < platform::Dos::kMaxHandles; ++i) {
      const auto r = t.pc.dos.Open(kModulePath, 0);
      if (r.ok()) t.pc.dos.Close(static_cast<uint16_t>(r.value));
      else break;
    }
    if (c.write) {
      const auto r = t.pc.dos.Open(kModulePath, 0);
      EXPECT_TRUE(r.ok());
    }
  }
}

// 4, 6 and 8 channels: a note on the last channel only is heard.
TEST(ModulePlayerLoad, PlaysEveryChannelOfFourSixAndEightChannelModules) {
  const std::pair<const char*, int> kinds[] = {{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}};
  for (const auto& [signature, channels] : kinds) {
    for (int channel = 0; channel < channels; ++channel) {
      SCOPED_TRACE(std::string(signature) + " channel " + std::to_string(channel));
      TestPc t;
      WriteModule(t, BuildMod(OneNote(signature, channels, channel, true)));
      ASSERT_TRUE(t.pc.player.Detect());
      ASSERT_TRUE(t.pc.player.Load(kModulePath));
      EXPECT_EQ(t.pc.player.channels(), channels);
      t.pc.player.Start();
      const auto s = Render(t.pc.player, 0.1);
      EXPECT_GT(Rms(s, 0, s.size() / 2), 500.0);
    }
  }
}

TEST(ModulePlayerPlayback, SilentUntilStartedAndAfterStop) {
  TestPc t;
  WriteModule(t, BuildMod(OneNote("8CHN", 8, 0, true)));
  auto& player = t.pc.player;
  EXPECT_TRUE(Silent(Render(player, 0.1)));  // nothing loaded
  ASSERT_TRUE(player.Detect());
  ASSERT_TRUE(player.Load(kModulePath));
  EXPECT_TRUE(Silent(Render(player, 0.1)));  // loaded, not started
  EXPECT_TRUE(player.active());
  player.Start();
  EXPECT_FALSE(Silent(Render(player, 0.1)));
  player.Stop();
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(player.active());
  EXPECT_TRUE(Silent(Render(player, 0.1)));
  // The module was given back: starting again needs a new load.
  player.Start();
  EXPECT_TRUE(Silent(Render(player, 0.1)));
  player.Stop();
  EXPECT_EQ(player.stop_calls(), 2);
}

// The song loops: the note of row 0 comes back every 0.48 s, long after the song's end.
TEST(ModulePlayerPlayback, LoopsForever) {
  TestPc t;
  WriteModule(t, BuildMod(OneNote("M.K.", 4, 0, false)));  // a short, unlooped note
  auto& player = t.pc.player;
  ASSERT_TRUE(player.Detect());
  ASSERT_TRUE(player.Load(kModulePath));
  player.Start();
  const auto s = Render(player, 6.0);
  const size_t loop = static_cast<size_t>(0.48 * kRate);
  for (size_t k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(Rms(s, k * loop, k * loop + loop / 10), 500.0);                // the note
    EXPECT_LT(Rms(s, k * loop + loop / 2, k * loop + loop * 9 / 10), 50.0);  // its end
  }
}

// Two positions that sound different: a restart is heard from the first one.
TEST(ModulePlayerPlayback, StopThenDetectLoadStartPlaysFromTheFirstPositionAgain) {
  ModLayout m;
  m.channels = 4;
  m.orders = {0, 1};
  m.patterns = 2;
  m.samples = {SquareSample(64, 16, true), SquareSample(64, 8, true, 60)};
  m.notes = {{0, 0, 0, 1, 428, 0, 0}, {0, 3, 0, 0, 0, 0x0D, 0}, {1, 0, 1, 2, 214, 0, 0}};
  TestPc t;
  WriteModule(t, BuildMod(m));
  auto& player = t.pc.player;
  ASSERT_TRUE(player.Detect());
  ASSERT_TRUE(player.Load(kModulePath));
  player.Start();
  const auto first = Render(player, 0.4);
  const auto later = Render(player, 0.4);  // in the second position now
  EXPECT_NE(std::vector<int16_t>(first.begin(), first.begin() + 1000),
            std::vector<int16_t>(later.end() - 1000, later.end()));
  player.Stop();
  ASSERT_TRUE(player.Detect());
  ASSERT_TRUE(player.Load(kModulePath));
  player.Start();
  EXPECT_EQ(Render(player, 0.4), first);
}

// The host's audio thread renders while the program stops and starts the player.
TEST(ModulePlayerPlayback, RendersFromAnotherThreadWhileTheProgramStopsAndStarts) {
  TestPc t;
  WriteModule(t, BuildMod(OneNote("8CHN", 8, 3, true)));
  auto& player = t.pc.player;
  std::atomic<bool> done{false};
  std::atomic<long> blocks{0};
  std::thread audio([&] {
    std::vector<int16_t> block(2 * 256);
    while (!done) {
      player.RenderAudio(block.data(), 256, 48000);
      ++blocks;
    }
  });
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(player.Detect());
    ASSERT_TRUE(player.Load(kModulePath));
    player.Start();
    player.Stop();
  }
  ASSERT_TRUE(player.Detect());
  ASSERT_TRUE(player.Load(kModulePath));
  player.Start();
  const long seen = blocks;
  while (blocks < seen + 4) std::this_thread::yield();
  done = true;
  audio.join();
  EXPECT_TRUE(player.playing());
  EXPECT_EQ(player.stop_calls(), 30);
}

}  // namespace
}  // namespace mirl::test
