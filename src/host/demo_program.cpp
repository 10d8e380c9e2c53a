#include "host/demo_program.h"

#include <cstdint>

#include "platform/pc.h"

namespace mirl::host {

void RunDemoProgram(platform::Pc& pc) {
  static const uint8_t kHello[] = "mirlcd demo: 640x480, 256 colours\r\n$";
  pc.dos.PrintString(kHello);

  pc.video_bios.SetMode(0x2E);  // the ET4000's 640x480x256 mode
  // Pixel (x, y) gets colour (x + y) mod 256; the window shows one 64 KB bank at a time.
  for (uint32_t bank = 0; bank < 5; ++bank) {
    pc.Out8(0x3BF, 0x03);
    pc.Out8(0x3D8, 0xA0);
    pc.Out8(0x3CD, static_cast<uint8_t>(bank * 16 + bank));
    uint8_t* window = pc.vga.Window();
    for (uint32_t offset = 0; offset < 65536; ++offset) {
      const uint32_t address = bank * 65536 + offset;
      if (address >= 640u * 480u) break;
      window[offset] = static_cast<uint8_t>(address % 640 + address / 640);
    }
  }
  // A grey ramp: entry i is (i / 4, i / 4, i / 4).
  pc.Out8(0x3C8, 0);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) pc.Out8(0x3C9, static_cast<uint8_t>(i / 4));

  const platform::KeyStroke key = pc.keyboard.Read();
  pc.video_bios.SetMode(0x03);
  pc.dos.Exit(key.character == platform::ascii::kEsc ? 0 : 1);
}

}  // namespace mirl::host
