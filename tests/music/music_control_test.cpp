// The reader's music control over the player: the card probe, the memory given back for
// the player, the music button, the stop on every way out.

#include "music/music.h"

#include <gtest/gtest.h>

#include "control/startup.h"
#include "music/mod_builder.h"
#include "reader_fixture.h"
#include "state/program.h"
#include "support/run_program.h"

namespace mirl::test {
namespace {

using platform::PcConfig;

PcConfig Config(uint16_t gus, uint16_t free_paragraphs = 0x9000) {
  PcConfig c;
  c.gus_port = gus;
  c.conventional_free_paragraphs = free_paragraphs;
  return c;
}

// Two positions that sound different (see the player's tests).
std::vector<uint8_t> TwoPositionModule() {
  ModLayout m;
  m.signature = "8CHN";
  m.channels = 8;
  m.orders = {0, 1};
  m.patterns = 2;
  m.samples = {SquareSample(64, 16, true), SquareSample(64, 8, true, 60)};
  m.notes = {{0, 0, 7, 1, 428, 0, 0}, {0, 3, 0, 0, 0, 0x0D, 0}, {1, 0, 1, 2, 214, 0, 0}};
  return BuildMod(m);
}

struct MusicFixture : ReaderFixture {
  explicit MusicFixture(PcConfig c) : ReaderFixture(std::move(c)) {
    const auto mod = TwoPositionModule();
    WriteHostFile(t.config_.drive_c / "MIRL#CD" / "MIRL#CD.MOD",
                  std::string(mod.begin(), mod.end()));
  }
  std::vector<int16_t> Render(size_t frames) {
    std::vector<int16_t> s(2 * frames);
    t.pc.player.RenderAudio(s.data(), frames, 48000);
    return s;
  }
  // Runs `f`, which is to end the program; returns its exit code (-1: it returned).
  template <typename F>
  int ExitCodeOf(F f) {
    try {
      f();
    } catch (const platform::ProgramExit& e) {
      return e.code;
    }
    return -1;
  }
};

TEST(MusicProbe, FindGusPortGivesTheMiddleDigitOfTheCardsPort) {
  const std::pair<uint16_t, uint8_t> cases[] = {
      {0x210, '1'}, {0x220, '2'}, {0x240, '4'}, {0x260, '6'}};
  for (const auto& [port, digit] : cases) {
    SCOPED_TRACE(port);
    MusicFixture f(Config(port));
    Program& p = f.Start();
    EXPECT_TRUE(ProbeGus(p, port));
    EXPECT_FALSE(ProbeGus(p, static_cast<uint16_t>(port == 0x210 ? 0x220 : 0x210)));
    EXPECT_EQ(FindGusPort(p), digit);
  }
}

// The block is shrunk by PlayerReserve paragraphs from the size the PSP gives; when it is
// smaller than that the 16-bit size wraps and DOS refuses with 08h.
TEST(MusicStart, ARefusedShrinkEndsTheProgramWithTheDosErrorCode) {
  struct Case {
    uint16_t free_paragraphs;  // the program's block is 1000h paragraphs below it
    int exit_code;             // -1: StartMusic returns, the music plays
  };
  const Case cases[] = {{0x9000, -1}, {0x4300, -1}, {0x4200, 8}, {0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free_paragraphs);
    MusicFixture f(Config(0x220, c.free_paragraphs));
    Program& p = f.Start();
    p.control.PspSegment = p.pc.dos.GetPspSegment();
    p.music.MusicEnabled = 1;
    EXPECT_EQ(f.ExitCodeOf([&] { StartMusic(p); }), c.exit_code);
    const bool plays = c.exit_code < 0;
    EXPECT_EQ(p.music.MusicPlaying, plays ? 1 : 0);
    EXPECT_EQ(p.pc.player.playing(), plays);
    if (!plays) {
      uint16_t available = 0;  // nothing was shrunk: the whole block can still be had
      EXPECT_EQ(
          p.pc.dos.ResizeMemoryBlock(p.control.PspSegment,
                                     static_cast<uint16_t>(0x1000 + c.free_paragraphs), available),
          platform::DosError::kNone);
    }
  }
}

TEST(MusicStart, WithMusicOffNothingIsTouched) {
  MusicFixture f(Config(0x220, 0));  // a shrink would be refused
  Program& p = f.Start();
  p.control.PspSegment = p.pc.dos.GetPspSegment();
  EXPECT_EQ(f.ExitCodeOf([&] { StartMusic(p); }), -1);
  ToggleMusic(p);
  ToggleMusic(p);
  EXPECT_EQ(p.music.MusicPlaying, 0);
  EXPECT_FALSE(p.pc.player.playing());
  EXPECT_EQ(p.pc.player.stop_calls(), 0);
  EXPECT_EQ(p.pc.player.port(), 0);  // not even detected
}

// Music wanted in the settings but no card: the start goes ahead and nothing is heard.
TEST(MusicStart, WithoutCardTheStartGoesAheadSilently) {
  MusicFixture f(Config(0));
  Program& p = f.Start();
  p.control.PspSegment = p.pc.dos.GetPspSegment();
  p.music.MusicEnabled = 1;
  StartMusic(p);
  EXPECT_EQ(p.music.MusicPlaying, 1);
  const auto s = f.Render(4800);
  EXPECT_EQ(Rms(s, 0, 4800), 0.0);
  EXPECT_TRUE(f.t.host.console.empty());
}

TEST(MusicButton, StopsAndRestartsFromTheFirstPosition) {
  MusicFixture f(Config(0x220));
  Program& p = f.Start();
  p.control.PspSegment = p.pc.dos.GetPspSegment();
  p.music.MusicEnabled = 1;
  StartMusic(p);
  ASSERT_TRUE(p.pc.player.playing());
  const auto first = f.Render(9600);
  f.Render(48000);  // into the second position
  ToggleMusic(p);
  EXPECT_EQ(p.music.MusicPlaying, 0);
  EXPECT_FALSE(p.pc.player.playing());
  EXPECT_EQ(Rms(f.Render(4800), 0, 4800), 0.0);
  ToggleMusic(p);
  EXPECT_EQ(p.music.MusicPlaying, 1);
  EXPECT_EQ(f.Render(9600), first);
}

TEST(MusicStop, QuittingAfterTheButtonStoppedTheMusicDoesNotStopAgain) {
  MusicFixture f(Config(0x220));
  Program& p = f.Start();
  p.control.PspSegment = p.pc.dos.GetPspSegment();
  p.music.MusicEnabled = 1;
  StartMusic(p);
  ToggleMusic(p);
  ASSERT_EQ(p.pc.player.stop_calls(), 1);
  EXPECT_EQ(f.ExitCodeOf([&] { QuitProgram(p); }), 0);
  EXPECT_EQ(p.pc.player.stop_calls(), 1);
}

TEST(MusicStop, QuittingWhileItPlaysStopsThePlayerOnce) {
  MusicFixture f(Config(0x220));
  Program& p = f.Start();
  p.control.PspSegment = p.pc.dos.GetPspSegment();
  p.music.MusicEnabled = 1;
  StartMusic(p);
  EXPECT_EQ(f.ExitCodeOf([&] { QuitProgram(p); }), 0);
  EXPECT_EQ(p.pc.player.stop_calls(), 1);
  EXPECT_FALSE(p.pc.player.playing());
  EXPECT_EQ(p.music.MusicPlaying, 0);
}

#ifdef MIRL_HAVE_SAMPLE_ISSUE
// The sample issue run to its menu with music on; the host's close request (a window close,
// Ctrl-C, Ctrl-Break) arrives while the music plays and takes the quit button's way out.
bool g_heard = false;
void CloseWhenPlaying(platform::Pc& pc, platform::WaitReason) {
  if (!pc.player.playing() || pc.close_requested()) return;
  std::vector<int16_t> s(2 * 4800);
  pc.player.RenderAudio(s.data(), 4800, 48000);
  g_heard = Rms(s, 0, 4800) > 100.0;
  pc.RequestClose();
}

TEST(MusicStop, ACloseRequestWhilePlayingStopsThePlayerFirst) {
  PcConfig c = Config(0x220);
  c.program_file = BinaryDir() / "MIRL#CD.EXE";  // the real program file, for the archive
  TestPc t(c);
  // The first run: music yes, the ET-4000 family.
  t.host.typed = {platform::KeyStrokeForCharacter('i'), platform::KeyStrokeForCharacter('3')};
  t.host.on_wait = &CloseWhenPlaying;
  g_heard = false;
  Program p(t.pc, data::kIssueTables);
  int code = -1;
  try {
    RunProgram(p);
  } catch (const platform::ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(g_heard);
  EXPECT_EQ(p.music.MusicPlaying, 0);  // StopMusic ran, not only the platform's guard
  EXPECT_FALSE(t.pc.player.playing());
  EXPECT_EQ(t.pc.player.stop_calls(), 1);
  EXPECT_EQ(t.pc.vga.mode(), platform::VideoMode::kText80x25);
}
#endif

}  // namespace
}  // namespace mirl::test
