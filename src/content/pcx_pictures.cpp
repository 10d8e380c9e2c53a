#include "content/pcx_pictures.h"

#include <algorithm>
#include <cstring>

#include "content/archive.h"
#include "display/modes.h"
#include "display/palette.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {

constexpr unsigned kPcxHeaderBytes = 128;
constexpr uint32_t kVideoMemoryBytes = 1u << 20;

// Keeps the last bytes of each chunk: the palette is the stream's last 768 bytes, which may
// span the last two chunks.
void KeepTail(PcxSinkState& s, const uint8_t* chunk, unsigned length) {
  s.previous_tail = s.latest_tail;
  s.previous_length = s.latest_length;
  const unsigned n = std::min(length, 768u);
  std::memcpy(s.latest_tail.data(), chunk + length - n, n);
  s.latest_length = static_cast<uint16_t>(n);
}

// Stores one pixel at the window offset and steps on, into the next bank when the offset
// wraps.
inline void PutPixel(Program& p, uint8_t*& window, uint8_t value) {
  auto& s = p.content.pcx;
  // BUGFIX: decoding stops at the end of video memory instead of wrapping around over the
  // picture, however long the data (fixed).
  if (s.video_bytes_written >= kVideoMemoryBytes) return;
  window[s.window_offset] = value;
  ++s.video_bytes_written;
  if (++s.window_offset == 0) {
    ++s.bank;
    SelectBank(p, static_cast<uint8_t>(s.bank));
    s.bank_selected_last = static_cast<uint8_t>(s.bank);
    window = p.pc.vga.Window();
  }
}

}  // namespace

void ShowPcxItem(Program& p, uint32_t offset) {
  auto& s = p.content.pcx;
  // 2. Prepare the sink.
  s = PcxSinkState{};
  s.header_pending = 1;
  s.bank_selected_last = 0;
  p.display.LowResPictureFlag = 0;
  // 3. Black palette, cleared screen, bank 0.
  BlackPalette(p);
  ClearScreen(p);
  SelectBank(p, 0);
  // 1, 4. Open, seek, explode, close.
  const bool complete = UnpackItem(p, offset, 0, &PcxScreenSink);
  // BUGFIX: a damaged or unreadable picture keeps the black palette, so nothing decoded
  // from garbage becomes visible (fixed).
  if (!complete) return;
  // 5. The palette: the last 768 bytes of the stream.
  auto& palette = p.display.PaletteScratch;
  if (s.latest_length >= 768) {
    palette = s.latest_tail;
  } else {
    const unsigned from_previous = 768u - s.latest_length;
    const unsigned available = std::min<unsigned>(from_previous, s.previous_length);
    palette.fill(0);
    std::memcpy(palette.data() + (from_previous - available),
                s.previous_tail.data() + s.previous_length - available, available);
    std::memcpy(palette.data() + from_previous, s.latest_tail.data(), s.latest_length);
  }
  // 6. Into the DAC, 8-bit components made 6-bit.
  p.pc.Out8(0x3C8, 0);
  for (uint8_t v : palette) p.pc.Out8(0x3C9, static_cast<uint8_t>(v >> 2));
}

int PcxScreenSink(void* program, const uint8_t* chunk, unsigned length) {
  auto& p = *static_cast<Program*>(program);
  auto& s = p.content.pcx;
  if (length == 0) return 0;  // an empty last chunk decodes nothing
  KeepTail(s, chunk, length);
  unsigned i = 0;
  // 1. The header: the horizontal resolution decides the mode.
  if (s.header_pending) {
    s.header_pending = 0;
    const unsigned hres = length >= 14 ? unsigned(chunk[12] | (chunk[13] << 8)) : 640u;
    if (hres != 640) {
      p.pc.video_bios.SetMode(0x13);
      p.display.LowResPictureFlag = 1;
    }
    i = std::min(kPcxHeaderBytes, length);
  }
  // 2. The state's bank, unless it is selected already.
  if (s.bank != s.bank_selected_last) {
    SelectBank(p, static_cast<uint8_t>(s.bank));
    s.bank_selected_last = static_cast<uint8_t>(s.bank);
  }
  uint8_t* window = p.pc.vga.Window();
  // 3. A run whose count ended the previous chunk takes its value from this one.
  if (s.decoder_state == PcxDecoderState::ExpectRunValue && i < length) {
    const uint8_t value = chunk[i++];
    for (uint16_t n = 0; n < s.pending_count; ++n) PutPixel(p, window, value);
    s.decoder_state = PcxDecoderState::ExpectPacket;
  }
  // 4. Packets.
  while (i < length) {
    const uint8_t b = chunk[i++];
    if (b < 0xC0) {
      PutPixel(p, window, b);
      continue;
    }
    uint16_t count = b & 0x3F;
    if (count == 0) count = 1;
    if (i == length) {
      s.pending_count = count;
      s.decoder_state = PcxDecoderState::ExpectRunValue;
      return 0;
    }
    const uint8_t value = chunk[i++];
    for (uint16_t n = 0; n < count; ++n) PutPixel(p, window, value);
  }
  // 5. Used up after a packet.
  s.decoder_state = PcxDecoderState::ExpectPacket;
  return 0;
}

}  // namespace mirl
