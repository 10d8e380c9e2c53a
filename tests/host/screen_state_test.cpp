// The screen as the window and browser hosts present it: a frame is drawn again exactly
// when what the screen shows has changed.

#include <gtest/gtest.h>

#include "host/screen_state.h"
#include "platform/fake_host.h"

namespace mirl::host {
namespace {

TEST(ScreenState, ChangesExactlyWhenWhatTheScreenShowsChanges) {
  test::TestPc t;
  auto& vga = t.pc.vga;
  t.pc.video_bios.SetMode(0x13);  // 320x200: the first 64,000 bytes are shown
  ScreenState state;
  EXPECT_TRUE(state.Take(vga)) << "the first frame";
  EXPECT_FALSE(state.Take(vga)) << "nothing written";

  // A page handed out for writing counts only when its bytes differ.
  uint8_t* window = vga.Window();
  EXPECT_FALSE(state.Take(vga)) << "a window fetched, nothing changed";
  window = vga.Window();
  window[63999] = 5;
  EXPECT_TRUE(state.Take(vga)) << "the last shown pixel";
  EXPECT_FALSE(state.Take(vga));
  vga.video_memory()[64000] = 9;
  EXPECT_FALSE(state.Take(vga)) << "video memory past the shown part";

  // Registers: a write of the value held changes nothing, another value does.
  t.pc.Out8(0x3C6, 0xFF);  // the pixel mask, as the mode set left it
  EXPECT_FALSE(state.Take(vga)) << "the same pixel mask";
  t.pc.Out8(0x3C6, 0x0F);
  EXPECT_TRUE(state.Take(vga)) << "another pixel mask";
  vga.dac()[3] = 63;
  EXPECT_TRUE(state.Take(vga)) << "a DAC entry";
  vga.SetRefresh(false);
  EXPECT_TRUE(state.Take(vga)) << "refresh off";
  EXPECT_FALSE(state.Take(vga));
  t.pc.video_bios.SetMode(0x03);
  EXPECT_TRUE(state.Take(vga)) << "the text mode";
}

}  // namespace
}  // namespace mirl::host
