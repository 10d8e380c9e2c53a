/*
 * Turns host events, frames and typed text into what the emulated PC and the host's screen take.
 * ClickHold keeps state between calls: Button may leave a release pending, which a later Frame
 * finishes. ShortWaitPacer adds up skipped waits until the host reports a sleep. The other
 * functions keep no state; ConvertFrame works through FillPixelTable, and ShownToDriver scales by
 * DisplaySize.
 */
#include "host/input_policy.h"

#include <algorithm>
#include <cmath>

#include "codepage/cp852.h"

namespace mirl::host {

void ClickHold::Button(platform::MouseDriver& mouse, int index, bool down, uint64_t now_us) {
  if (index < 0 || index > 1) return;
  const auto bit = static_cast<uint16_t>(1u << index);
  if (down) {
    buttons_ |= bit;
    pressed_at_[index] = now_us;
    // A new press cancels a release still pending from the last click; otherwise Frame would cut
    // this press short.
    release_at_[index] = 0;
  } else if ((buttons_ & bit) == 0) {
    return;  // pressed outside the picture: not the program's
  } else if (now_us < pressed_at_[index] + kMinPressUs || !mouse.ReadDown(bit)) {
    // Held: shorter than a few frames, or not read down by the program yet.
    release_at_[index] = std::max(now_us, pressed_at_[index] + kMinPressUs);
  } else {
    buttons_ = static_cast<uint16_t>(buttons_ & ~bit);
  }
  mouse.HostButtons(buttons_);
}

void ClickHold::Frame(platform::MouseDriver& mouse, uint64_t now_us) {
  for (int i = 0; i < 2; ++i) {
    const auto bit = static_cast<uint16_t>(1u << i);
    if (release_at_[i] == 0 || now_us < release_at_[i]) continue;
    // Pressed at 1000000 and released at 1020000, a click falls due at 1050000, but unread it
    // stays down until a Frame at 2000000 or later.
    if (!mouse.ReadDown(bit) && now_us < pressed_at_[i] + kMaxHoldUs) continue;
    release_at_[i] = 0;
    buttons_ = static_cast<uint16_t>(buttons_ & ~bit);
    mouse.HostButtons(buttons_);
  }
}

bool ShortWaitPacer::Skip(uint64_t wait_us, double ahead_us) {
  // With a limit of 5000 and the clock 4000 ahead, a wait of 1400 is slept, as 5400 passes the
  // limit.
  if (wait_us >= kShortWaitUs ||
      ahead_us + static_cast<double>(wait_us) > static_cast<double>(max_ahead_us_)) {
    return false;
  }
  unslept_us_ += wait_us;
  return true;
}

void FillPixelTable(const platform::Frame& f, PixelOrder order, uint32_t (&table)[256]) {
  for (size_t i = 0; i < 256; ++i) {
    const uint32_t r = f.palette[3 * i], g = f.palette[3 * i + 1], b = f.palette[3 * i + 2];
    if (f.blank) {
      table[i] = 0xFF000000u;
    } else if (order == PixelOrder::kArgbWord) {
      table[i] = 0xFF000000u | r << 16 | g << 8 | b;
    } else {
      // Red 0x11, green 0x22 and blue 0x33 give 0xFF332211, which little-endian memory holds as 11
      // 22 33 FF.
      table[i] = 0xFF000000u | b << 16 | g << 8 | r;
    }
  }
}

void ConvertFrame(const platform::Frame& f, PixelOrder order, uint32_t* out) {
  uint32_t table[256];
  FillPixelTable(f, order, table);
  const size_t n = static_cast<size_t>(f.width) * f.height;
  for (size_t i = 0; i < n; ++i) out[i] = table[f.pixels[i]];
}

void DisplaySize(int frame_w, int frame_h, int& w, int& h) {
  if (frame_w == 320) {
    w = 640;
    h = 480;
  } else {
    w = frame_w;
    h = frame_h;
  }
}

Point ShownToDriver(double x, double y, double shown_w, double shown_h, int frame_w, int frame_h) {
  int display_w = 0, display_h = 0;
  DisplaySize(frame_w, frame_h, display_w, display_h);
  if (shown_w <= 0 || shown_h <= 0) return {0, 0};
  // Rounding down, not toward zero, keeps a point just left of the picture outside: at equal sizes
  // -0.5 gives -1, then -2.
  const double sx = std::floor(x * display_w / shown_w), sy = std::floor(y * display_h / shown_h);
  // Far outside (a pointer dragged off the page) stays far outside, within an int.
  const auto driver = [](double v) { return static_cast<int>(std::clamp(2 * v, -1e6, 1e6)); };
  return {driver(sx), driver(sy)};
}

std::vector<platform::KeyStroke> TextToKeyStrokes(std::string_view text) {
  std::vector<platform::KeyStroke> keys;
  size_t pos = 0;
  while (pos < text.size()) {
    // The decoder must move pos past malformed bytes too, as a failed decode loops again without
    // advancing it here.
    const auto c = codepage::DecodeUtf8(text, pos);
    if (!c) continue;
    if (*c >= 0x20 && *c < 0x7F) {
      keys.push_back(platform::KeyStrokeForCharacter(static_cast<uint8_t>(*c)));
    } else if (*c >= 0x80) {
      if (const auto b = codepage::UnicodeToCp852(*c); b && *b >= 0x80) keys.push_back({0, *b});
    }
  }
  return keys;
}

}  // namespace mirl::host
