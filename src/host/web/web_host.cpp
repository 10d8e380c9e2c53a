#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/screen_state.h"
#include "host/web/web_options.h"
#include "platform/pc.h"

namespace mirl::host::web {

namespace {

constexpr char kCanvas[] = "#screen";
// The shortest press the program is shown: three frames (a tap, an injected click).
constexpr uint64_t kMinPressUs = 50000;

// The page draws `w` x `h` RGBA pixels at `rgba` into the canvas (resizing its backing
// store when the size changed).
EM_JS(void, PagePresent, (const uint8_t* rgba, int w, int h),
      { Module.mirlPresent(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h); });
EM_JS(void, PageConsole, (const char* text, int n), { Module.mirlConsole(UTF8ToString(text, n)); });
// Sleeps until the display's next frame (requestAnimationFrame), or for `ms` when that is
// shorter than half a frame: the program's short clock polls need not wait a whole frame.
EM_ASYNC_JS(void, PageWait, (double ms), { await Module.mirlWait(ms); });
// The display's frame period as the page measures it between animation frames, in ms.
EM_JS(double, PageFramePeriod, (),
      { return Module.mirlFramePeriod ? Module.mirlFramePeriod() : 1000 / 60; });
// The program's busy time (its waits left out) from a keystroke's delivery until it has
// handled it, in microseconds.
EM_JS(void, PageKeyHandled, (double busy_us), {
  if (Module.mirlKeyHandled) Module.mirlKeyHandled(busy_us);
});

double NowMs() { return emscripten_get_now(); }

// The machine's frame, and how far its clock may run ahead of or behind real time (see
// Impl::Arrive).
constexpr double kFrameUs = 1000000.0 / 60.0;
constexpr double kMaxPhaseUs = kFrameUs;
// Waits shorter than this are not slept (see WebHost::WaitUntil).
constexpr double kShortWaitUs = 2000;

}  // namespace

struct WebHost::Impl {
  double start_ms = NowMs();
  // The machine's clock is real time plus `phase_us`. The page wakes the program at the
  // display's animation frames, which do not fall on the machine's frame starts: woken a
  // little after a frame start, the program would find the retrace bit already clear and
  // miss that retrace (and the next, and the next: the phases drift slowly). So a wake for
  // a frame start moves the phase to put the machine exactly there: back when the
  // animation frame came late, forward when it came early and the next one would be later
  // still. The phase stays within one frame, so the clock keeps real time on average.
  double phase_us = 0;
  double unslept_us = 0;  // short waits not slept since the last sleep
  uint64_t last_now = 0;
  platform::Pc* pc = nullptr;
  std::unique_ptr<platform::Frame> frame = std::make_unique<platform::Frame>();
  std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
  ScreenState state;
  bool force_present = true;
  uint64_t last_frame = ~0ull;

  // Input gathered by the event handlers between frames.
  std::vector<platform::KeyStroke> keys;
  bool moved = false;
  int mouse_x = 0, mouse_y = 0;  // driver coordinates
  uint16_t buttons = 0;          // bit 0 left, bit 1 right
  uint64_t pressed_at[2] = {0, 0};
  uint64_t release_at[2] = {0, 0};  // a short click's release, held back until then
  bool buttons_changed = false;

  // Timing of a keystroke's handling (the page's page-turn figure).
  bool timing_key = false;
  double busy_since_ms = 0;
  double busy_us = 0;

  // Real time since the start, for the input's own timing.
  uint64_t RealUs() const { return static_cast<uint64_t>((NowMs() - start_ms) * 1000.0); }

  // The machine's clock; never goes backwards.
  uint64_t Now() {
    const double v = (NowMs() - start_ms) * 1000.0 + phase_us;
    const uint64_t now = v > 0 ? static_cast<uint64_t>(v) : 0;
    if (now > last_now) last_now = now;
    return last_now;
  }

  // After a wait for the machine time `target`: when that is a frame start (the start of
  // a retrace), puts the clock on it if the page woke the program late, or early by less
  // than half an animation frame. Other waits may end late: nothing is missed then. A
  // display a little slower than 60 Hz makes the phase fall behind frame by frame: at the
  // bound the machine drops a frame (its clock jumps to the next frame start); a faster one
  // makes it run ahead: at the bound the wait goes on to the target, ending just after it.
  void Arrive(uint64_t target) {
    if (platform::FrameStartUs(platform::FrameOf(target)) != target) return;
    const double real = (NowMs() - start_ms) * 1000.0;
    const double early = static_cast<double>(target) - (real + phase_us);
    if (early > PageFramePeriod() * 500.0) return;  // the next animation frame is nearer
    double phase = phase_us + early;
    if (phase > kMaxPhaseUs) return;
    // Woken frames late (the page sleeps several frames while the picture stands still):
    // the clock goes to the last frame start passed, the frames between are dropped.
    while (phase < -kMaxPhaseUs) phase += kFrameUs;
    phase_us = phase;
  }

  // A point of the canvas in CSS pixels as the driver's coordinates: twice the pixels of
  // the picture as shown, as the reader's ranges make them (mode 13h's 320x200 is shown at
  // 640x480, and its pointer counts in those pixels, as in the window host).
  void PointTo(double css_x, double css_y) {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    if (w <= 0 || h <= 0 || frame->width == 0) return;
    const int shown_w = frame->width == 320 ? 640 : frame->width;
    const int shown_h = frame->width == 320 ? 480 : frame->height;
    const int sx = std::clamp(static_cast<int>(std::floor(css_x * shown_w / w)), 0, shown_w - 1);
    const int sy = std::clamp(static_cast<int>(std::floor(css_y * shown_h / h)), 0, shown_h - 1);
    mouse_x = 2 * sx;
    mouse_y = 2 * sy;
    moved = true;
  }

  void Press(int index, bool down) {
    if (index < 0 || index > 1) return;
    const auto bit = static_cast<uint16_t>(1u << index);
    const uint64_t now = RealUs();
    if (down) {
      buttons |= bit;
      pressed_at[index] = now;
      release_at[index] = 0;
    } else if ((buttons & bit) == 0) {
      return;
    } else if (now < pressed_at[index] + kMinPressUs) {
      release_at[index] = pressed_at[index] + kMinPressUs;
    } else {
      buttons = static_cast<uint16_t>(buttons & ~bit);
    }
    buttons_changed = true;
  }

  void Deliver(platform::Pc& p) {
    const uint64_t now = RealUs();
    for (int i = 0; i < 2; ++i) {
      if (release_at[i] != 0 && now >= release_at[i]) {
        release_at[i] = 0;
        buttons = static_cast<uint16_t>(buttons & ~(1u << i));
        buttons_changed = true;
      }
    }
    if (moved) p.mouse.HostMove(mouse_x, mouse_y);
    if (buttons_changed) p.mouse.HostButtons(buttons);
    moved = buttons_changed = false;
    if (!keys.empty() && !timing_key) {
      timing_key = true;
      busy_us = 0;
    }
    for (const auto& k : keys) p.keyboard.Push(k);
    keys.clear();
    uint16_t x = 0, y = 0;
    (void)p.mouse.TakeProgramMove(x, y);  // a page cannot move the host's pointer
  }

  void Present(platform::Pc& p) {
    const bool changed = state.Take(p.vga);
    if (!changed && !force_present) return;
    force_present = false;
    p.vga.Render(*frame);
    const platform::Frame& f = *frame;
    uint32_t lut[256];
    for (size_t i = 0; i < 256; ++i) {
      // RGBA in memory order, as ImageData holds it.
      lut[i] = f.blank ? 0xFF000000u
                       : 0xFF000000u | (uint32_t{f.palette[3 * i + 2]} << 16) |
                             (uint32_t{f.palette[3 * i + 1]} << 8) | f.palette[3 * i];
    }
    const size_t n = static_cast<size_t>(f.width) * f.height;
    auto* out = reinterpret_cast<uint32_t*>(rgba.data());
    for (size_t i = 0; i < n; ++i) out[i] = lut[f.pixels[i]];
    PagePresent(rgba.data(), f.width, f.height);
  }
};

namespace {

WebHost::Impl* HostOf(void* user) { return static_cast<WebHost::Impl*>(user); }

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void* user) {
  platform::KeyStroke k;
  if (!KeyStrokeForKey(e->key, e->ctrlKey, e->altKey, e->metaKey, k)) return EM_FALSE;
  HostOf(user)->keys.push_back(k);
  return EM_TRUE;  // no scrolling, no leaving the page, no find-as-you-type
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* e, void* user) {
  HostOf(user)->PointTo(e->targetX, e->targetY);
  return EM_TRUE;
}

EM_BOOL OnMouseButton(int type, const EmscriptenMouseEvent* e, void* user) {
  auto* s = HostOf(user);
  const int index = e->button == 0 ? 0 : e->button == 2 ? 1 : -1;
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) s->PointTo(e->targetX, e->targetY);
  s->Press(index, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

// A tap is a left click where the finger touched.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  auto* s = HostOf(user);
  if (e->numTouches > 0) s->PointTo(e->touches[0].targetX, e->touches[0].targetY);
  if (type == EMSCRIPTEN_EVENT_TOUCHSTART) s->Press(0, true);
  if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) s->Press(0, false);
  return EM_TRUE;  // no mouse events made up from the touch, no scrolling
}

}  // namespace

WebHost::WebHost() : impl_(std::make_unique<Impl>()) {}
WebHost::~WebHost() = default;

void WebHost::Attach(platform::Pc& pc) {
  Impl* s = impl_.get();
  s->pc = &pc;
  emscripten_set_keydown_callback(kCanvas, s, EM_FALSE, OnKeyDown);
  emscripten_set_mousemove_callback(kCanvas, s, EM_FALSE, OnMouseMove);
  emscripten_set_mousedown_callback(kCanvas, s, EM_FALSE, OnMouseButton);
  // A button let go outside the canvas is let go too.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, s, EM_FALSE, OnMouseButton);
  emscripten_set_touchstart_callback(kCanvas, s, EM_FALSE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, s, EM_FALSE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, s, EM_FALSE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, s, EM_FALSE, OnTouch);
}

uint64_t WebHost::NowUs() { return impl_->Now(); }

void WebHost::ConsoleOutput(std::string_view utf8) {
  PageConsole(utf8.data(), static_cast<int>(utf8.size()));
}

void WebHost::VideoModeChanged(platform::Pc&) { impl_->force_present = true; }

void WebHost::WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) {
  Impl& s = *impl_;
  const double entered_ms = NowMs();
  if (s.timing_key) {
    s.busy_us += (entered_ms - s.busy_since_ms) * 1000.0;
    // The keystroke has been handled when the program, every key read, waits for the
    // retrace again: the menu and the reader do so once a pass of their loops, after the
    // redraw. (Their polls of the mouse and keyboard may wait for a frame in between.)
    if (reason == platform::WaitReason::kRetrace && pc.keyboard.empty()) {
      s.timing_key = false;
      PageKeyHandled(s.busy_us);
    }
  }
  const bool was_empty = pc.keyboard.empty();
  for (;;) {
    const uint64_t now = s.Now();
    const uint64_t frame = platform::FrameOf(now);
    if (frame != s.last_frame) {
      // Once per frame: input, then the picture if it changed.
      s.last_frame = frame;
      s.Deliver(pc);
      s.Present(pc);
    }
    if (pc.close_requested()) break;
    if (reason == platform::WaitReason::kInput && was_empty && !pc.keyboard.empty()) break;
    if (now >= deadline_us) break;
    const uint64_t next = std::min(deadline_us, platform::FrameStartUs(frame + 1));
    const auto ahead = static_cast<double>(next - now);
    if (ahead < kShortWaitUs && s.phase_us + ahead <= kMaxPhaseUs) {
      // Not slept: the clock moves on, and the next sleep is longer by as much, so that
      // the clock comes back to real time there. (The end of a retrace, 1.4 ms away, is
      // waited for every frame; a timer would end such a wait late anyway, and each wake
      // of the page costs CPU time.)
      s.phase_us += ahead;
      s.unslept_us += ahead;
      continue;
    }
    PageWait((ahead + s.unslept_us) / 1000.0);
    s.unslept_us = 0;
    s.Arrive(next);  // the clock's phase follows the display's frames
  }
  s.busy_since_ms = NowMs();
}

}  // namespace mirl::host::web
