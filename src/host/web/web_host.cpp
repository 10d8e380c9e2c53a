#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "host/input_policy.h"
#include "host/screen_state.h"
#include "host/web/web_clock.h"
#include "host/web/web_options.h"
#include "platform/pc.h"

namespace mirl::host::web {

namespace {

constexpr char kCanvas[] = "#screen";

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

}  // namespace

struct WebHost::Impl {
  double start_ms = NowMs();
  WebClock clock;  // the machine's clock, put on the display's frames (web_clock.h)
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
  ClickHold buttons;             // held for the program as in every host (input_policy.h)

  // Timing of a keystroke's handling (the page's page-turn figure).
  bool timing_key = false;
  double busy_since_ms = 0;
  double busy_us = 0;

  // Real time since the start, in microseconds.
  double RealUs() const { return (NowMs() - start_ms) * 1000.0; }
  uint64_t Now() { return clock.Now(RealUs()); }

  // A point of the canvas in CSS pixels as the driver's coordinates, as the window host
  // gives them (input_policy.h).
  void PointTo(double css_x, double css_y) {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    if (w <= 0 || h <= 0 || frame->width == 0) return;
    const Point d = ShownToDriver(css_x, css_y, w, h, frame->width, frame->height);
    mouse_x = d.x;
    mouse_y = d.y;
    moved = true;
  }

  void Press(int index, bool down) {
    if (pc == nullptr) return;
    if (moved) pc->mouse.HostMove(mouse_x, mouse_y);  // the click lands where it was made
    moved = false;
    buttons.Button(pc->mouse, index, down, static_cast<uint64_t>(RealUs()));
  }

  void Deliver(platform::Pc& p) {
    buttons.Frame(p.mouse, static_cast<uint64_t>(RealUs()));
    if (moved) p.mouse.HostMove(mouse_x, mouse_y);
    moved = false;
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
    ConvertFrame(f, PixelOrder::kRgbaBytes, reinterpret_cast<uint32_t*>(rgba.data()));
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
    if (WaitIsOver(pc, reason, was_empty, now, deadline_us)) break;
    const uint64_t next = std::min(deadline_us, platform::FrameStartUs(frame + 1));
    const std::optional<double> sleep_ms = s.clock.PlanWait(now, next);
    if (!sleep_ms) continue;  // a short wait: the clock moved on to its end
    PageWait(*sleep_ms);
    s.clock.Arrive(s.RealUs(), next, PageFramePeriod());  // the phase follows the display
  }
  s.busy_since_ms = NowMs();
}

}  // namespace mirl::host::web
