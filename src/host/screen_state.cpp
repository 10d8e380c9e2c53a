/*
 * Keeps a copy of the card's registers, DAC and shown video memory, and tells whether the screen
 * differs from that copy. Take first collects the written pages, then compares the registers if
 * the card's change counter moved, then the memory. Whatever differs is copied at once, so the
 * next call compares against the present screen.
 */
#include "host/screen_state.h"

#include <algorithm>
#include <cstring>

namespace mirl::host {

namespace {

// The result must not exceed vram_'s fixed 640 * 480 bytes, as Take copies this many into it. Text
// mode gives 4000: a character and an attribute byte per cell.
size_t ShownBytes(platform::VideoMode mode) {
  switch (mode) {
    case platform::VideoMode::kText80x25: return 80 * 25 * 2;
    case platform::VideoMode::kVga320x200x256: return 320 * 200;
    case platform::VideoMode::kVga640x480x16:
    case platform::VideoMode::kSvga640x480x256: return 640 * 480;
  }
  return 640 * 480;
}

// memcmp's equality. WebAssembly's memcmp goes byte by byte: there it is eight bytes at a
// time.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
#ifdef __EMSCRIPTEN__
  // Loading through memcpy allows unaligned addresses; the second loop compares the up to seven
  // bytes left over.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
#else
  return std::memcmp(a, b, n) == 0;
#endif
}

}  // namespace

bool ScreenState::Take(platform::Vga& vga) {
  bool changed = !valid_;
  auto same = [&changed](auto& held, const auto& now) {
    if (held != now) {
      held = now;
      changed = true;
    }
  };
  const auto written = vga.TakeWrittenPages();
  const platform::Vga& card = vga;  // the reading views, which count as no change
  if (!valid_ || card.state_changes() != state_changes_) {
    same(mode_, card.mode());
    same(refresh_, card.refresh_on());
    same(mask_, card.pixel_mask());
    for (int i = 0; i < 32; ++i)
      same(attr_[static_cast<size_t>(i)], card.attribute(static_cast<uint8_t>(i)));
    for (int i = 0; i < 256; ++i) {
      const auto u = static_cast<uint8_t>(i);
      same(crtc_[u], card.crtc(u));
      same(seq_[u], card.sequencer(u));
      same(gc_[u], card.graphics(u));
    }
    same(dac_, card.dac());
    state_changes_ = card.state_changes();
  }
  // mode_ has to be up to date by now, so this follows the register comparison.
  const size_t n = ShownBytes(mode_);
  const uint8_t* vram = card.video_memory();
  // A new size needs a full copy: going from 4000 to 64000 bytes, the held bytes past 4000 are
  // stale, and earlier calls may already have taken their pages' written marks.
  if (!valid_ || n != shown_bytes_) {
    std::memcpy(vram_.data(), vram, n);
    shown_bytes_ = n;
    changed = true;
  } else {
    for (size_t page = 0; page * platform::Vga::kPageBytes < n; ++page) {
      if (!written[page]) continue;
      const size_t at = page * platform::Vga::kPageBytes;
      // The last page is cut at the shown size, so text mode never compares past byte 4000.
      const size_t bytes = std::min<size_t>(platform::Vga::kPageBytes, n - at);
      // A written page may hold the same bytes as before, and that does not count as a change.
      if (!SameBytes(vram_.data() + at, vram + at, bytes)) {
        std::memcpy(vram_.data() + at, vram + at, bytes);
        changed = true;
      }
    }
  }
  valid_ = true;
  return changed;
}

}  // namespace mirl::host
