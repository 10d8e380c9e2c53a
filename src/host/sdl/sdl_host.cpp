#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "codepage/cp852.h"
#include "host/console_output.h"
#include "host/png_writer.h"
#include "host/screen_state.h"
#include "host/sdl/sdl_layout.h"
#include "host/sdl/window_icon.h"
#include "platform/keyboard.h"
#include "platform/pc.h"

namespace mirl::host {

namespace {

using Clock = std::chrono::steady_clock;
// The shortest press the program is shown: three frames.
constexpr uint64_t kMinPressUs = 50000;
// How long a press is held for a program that does not read it (a screen that does not
// look at the mouse): then it is let go, so that no stale click reaches a later screen.
constexpr uint64_t kMaxHoldUs = 1000000;
constexpr char kTitle[] = "Mirl CD Magazine";
// The desktop entry's name (mirlcd.desktop), which is also the window's class and app id.
constexpr char kAppId[] = "mirlcd";
// How long a note (a screenshot's file, the scale) stays in the title bar.
constexpr uint64_t kStatusUs = 3000000;
// What a desktop takes around a window: its frame, and the title bar above it.
constexpr int kFrameAllowance = 16;
constexpr int kTitleAllowance = 48;
// Waits shorter than this are not slept: the machine's clock moves on instead (see
// WaitUntil), by at most kMaxAheadUs ahead of real time.
constexpr uint64_t kShortWaitUs = 2000;
constexpr uint64_t kMaxAheadUs = 4000;

// PC scan codes of the keys that are not text (text arrives through SDL_TEXTINPUT).
namespace scan = platform::scan;
namespace ascii = platform::ascii;
struct SpecialKey {
  SDL_Keycode key;
  uint8_t scan;
  uint8_t character;
};
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_ESCAPE, scan::kEsc, ascii::kEsc},
    {SDLK_RETURN, scan::kEnter, ascii::kEnter},
    {SDLK_KP_ENTER, scan::kEnter, ascii::kEnter},
    {SDLK_BACKSPACE, scan::kBackspace, ascii::kBackspace},
    {SDLK_TAB, scan::kTab, ascii::kTab},
    {SDLK_UP, scan::kUp, 0},
    {SDLK_DOWN, scan::kDown, 0},
    {SDLK_LEFT, scan::kLeft, 0},
    {SDLK_RIGHT, scan::kRight, 0},
    {SDLK_HOME, scan::kHome, 0},
    {SDLK_END, scan::kEnd, 0},
    {SDLK_PAGEUP, scan::kPgUp, 0},
    {SDLK_PAGEDOWN, scan::kPgDn, 0},
    {SDLK_INSERT, scan::kInsert, 0},
    {SDLK_DELETE, scan::kDelete, 0},
    {SDLK_F1, scan::kF1, 0},
    {SDLK_F2, scan::kF2, 0},
    {SDLK_F3, scan::kF3, 0},
    {SDLK_F4, scan::kF4, 0},
    {SDLK_F5, scan::kF5, 0},
    {SDLK_F6, scan::kF6, 0},
    {SDLK_F7, scan::kF7, 0},
    {SDLK_F8, scan::kF8, 0},
    {SDLK_F9, scan::kF9, 0},
    {SDLK_F10, scan::kF10, 0},
    // The keypad without Num Lock.
    {SDLK_KP_8, scan::kUp, 0},
    {SDLK_KP_2, scan::kDown, 0},
    {SDLK_KP_4, scan::kLeft, 0},
    {SDLK_KP_6, scan::kRight, 0},
    {SDLK_KP_7, scan::kHome, 0},
    {SDLK_KP_1, scan::kEnd, 0},
    {SDLK_KP_9, scan::kPgUp, 0},
    {SDLK_KP_3, scan::kPgDn, 0},
};

}  // namespace

bool SpecialKeyStroke(int sdl_keycode, uint8_t& scan, uint8_t& character) {
  for (const auto& s : kSpecialKeys) {
    if (s.key == sdl_keycode) {
      scan = s.scan;
      character = s.character;
      return true;
    }
  }
  return false;
}

struct SdlHost::Impl {
  SdlHostOptions options;
  Clock::time_point start = Clock::now();
  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the frame at its own size (nearest neighbour)
  int texture_w = 0, texture_h = 0;
  SDL_Texture* target = nullptr;  // fit: the frame at whole factors (then linear)
  int target_w = 0, target_h = 0;
  bool target_current = false;  // the target holds the texture's frame
  bool fit = true;              // fit, or whole factors (Ctrl+F9 switches)
  SDL_AudioDeviceID audio = 0;
  std::atomic<bool> muted{false};
  std::atomic<uint64_t> audio_blocks{0};
  bool audio_paused = false;  // no module loaded: the device is paused, no callbacks run
  bool audio_wanted = false;  // AttachAudio was called and the device is not open yet
  platform::Pc* pc = nullptr;
  bool failed = false;
  std::unique_ptr<platform::Frame> frame = std::make_unique<platform::Frame>();
  ScreenState state;
  std::vector<uint32_t> argb = std::vector<uint32_t>(640 * 480);
  uint64_t last_frame = ~0ull;
  bool have_picture = false;  // the texture holds a converted frame
  bool force_present = true;  // the window needs drawing again (resize, expose, mode)
  bool cursor_shown = true;
  uint16_t buttons = 0;             // bit 0 left, bit 1 right, as the driver has them
  uint64_t pressed_at[2] = {0, 0};  // left, right: when the button went down
  uint64_t release_at[2] = {0, 0};  // a short click's release, held back until then
  PictureRect picture;
  std::string status;  // shown in the title bar after the name, for a while
  uint64_t status_until = 0;

  // The machine's clock: real time, plus what short waits have moved it on since the last
  // sleep (never more than kMaxAheadUs; zero again after each sleep).
  uint64_t ahead_us = 0;

  uint64_t Now() const {
    return static_cast<uint64_t>(
               std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)
                   .count()) +
           ahead_us;
  }

  void UpdateTitle() {
    if (window == nullptr) return;
    std::string title = kTitle;
    if (muted) title += " (sound off: Ctrl+F8)";
    if (!status.empty()) title += " - " + status;
    SDL_SetWindowTitle(window, title.c_str());
  }

  // A note in the title bar for three seconds, then the normal title again.
  void ShowStatus(const std::string& text) {
    status = text;
    status_until = Now() + kStatusUs;
    UpdateTitle();
  }
  void ExpireStatus() {
    if (status.empty() || Now() < status_until) return;
    status.clear();
    UpdateTitle();
  }

  // SDL's video, at the first video mode set. Returns what is wrong, or empty.
  std::string StartVideo() {
    // The desktop entry's name: the X11 window class and the Wayland app id.
    ::setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
    SDL_SetHint("SDL_APP_ID", kAppId);
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = asked != nullptr && *asked != 0;
#if defined(__linux__) || defined(__FreeBSD__)
    // Without an X or Wayland display only the console's (KMS/DRM) can show a window; SDL
    // would otherwise fall back to its invisible off-screen driver.
    if (!chosen && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      return std::string("cannot open a window (no display: ") + SDL_GetError() +
             "); run with --headless where there is no display";
    }
    video_started = true;
    // The drivers that show nothing count only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if (!chosen && (name == "offscreen" || name == "dummy" || name == "evdev")) {
      return "cannot open a window (no display found); run with --headless where there is no "
             "display";
    }
    return {};
  }

  // The first window: the largest whole factor of 640x480 that the screen's usable area
  // holds (or the asked one), placed on that area.
  void OpenWindow(platform::Pc& p) {
    if (window != nullptr || failed) return;
    if (const std::string e = StartVideo(); !e.empty()) {
      HostMessage(e);
      failed = true;
      p.RequestClose();
      return;
    }
    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // Room for the window's frame and title bar.
    const int room_w = usable.w - kFrameAllowance, room_h = usable.h - kTitleAllowance;
    int factor = options.scale;
    if (factor <= 0) {
      factor = FittingScale(room_w, room_h, 640, 480);
    } else if (!ScaleFitsScreen(factor, room_w, room_h, 640, 480)) {
      HostMessage("--scale " + std::to_string(factor) + ": a window of " +
                  std::to_string(640 * factor) + "x" + std::to_string(480 * factor) +
                  " does not fit the screen's usable " + std::to_string(usable.w) + "x" +
                  std::to_string(usable.h) + "; --scale fit fills any window");
    }
    const int w = 640 * factor, h = 480 * factor;
    const int x = usable.x + std::max(0, (usable.w - w) / 2);
    const int y =
        usable.y + std::max(std::min(kTitleAllowance / 2, usable.h / 8), (usable.h - h) / 2);
    // Hidden until the renderer is made: a renderer may make the window anew (with the
    // flags its drawing needs), and only the final window is to be shown.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(kTitle, x, y, w, h, flags);
    if (window != nullptr) {
      SDL_SetWindowMinimumSize(window, 320, 240);
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
      if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
      SetWindowIcon(window);
      SDL_ShowWindow(window);
    }
    if (window == nullptr || renderer == nullptr) {
      HostMessage(std::string("cannot open the window (") + SDL_GetError() +
                  "); --headless runs without one");
      failed = true;
      p.RequestClose();
      return;
    }
    UpdateTitle();
    SDL_StartTextInput();
    force_present = true;
  }

  // Where the picture lies in the drawable now (after a resize, a full-screen switch, a
  // mode of another size, a switch between fit and whole factors).
  void Relayout() {
    if (renderer == nullptr || texture_w == 0) return;
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    picture = fit ? LayoutFit(dw, dh, texture_w, texture_h)
                  : LayoutPicture(dw, dh, texture_w, texture_h, options.scale);
  }

  // Fit: the frame scaled up by whole factors into the target (nearest neighbour), which
  // is then drawn to the picture's rectangle with linear filtering. False when the
  // renderer cannot (no render targets): the frame is then drawn directly.
  bool UpdateTarget() {
    const int w = texture_w * picture.prescale_x, h = texture_h * picture.prescale_y;
    if (target == nullptr || target_w != w || target_h != h) {
      if (target != nullptr) SDL_DestroyTexture(target);
      target =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      target_w = w;
      target_h = h;
      target_current = false;
      if (target == nullptr) return false;
      SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
    }
    if (target_current) return true;
    if (SDL_SetRenderTarget(renderer, target) != 0) return false;
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    target_current = true;
    return true;
  }

  // Converts the frame through the DAC into the texture when what the screen shows has
  // changed, and draws the window when that or the window itself needs it.
  void Present(platform::Pc& p) {
    if (renderer == nullptr) return;
    const bool changed = state.Take(p.vga);
    if (changed) {
      p.vga.Render(*frame);
      const platform::Frame& f = *frame;
      if (texture == nullptr || texture_w != f.width || texture_h != f.height) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    f.width, f.height);
        if (texture != nullptr) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        texture_w = f.width;
        texture_h = f.height;
      }
      uint32_t lut[256];
      for (size_t i = 0; i < 256; ++i) {
        lut[i] = f.blank ? 0xFF000000u
                         : 0xFF000000u | (uint32_t{f.palette[3 * i]} << 16) |
                               (uint32_t{f.palette[3 * i + 1]} << 8) | f.palette[3 * i + 2];
      }
      const size_t n = static_cast<size_t>(f.width) * f.height;
      for (size_t i = 0; i < n; ++i) argb[i] = lut[f.pixels[i]];
      if (texture != nullptr) SDL_UpdateTexture(texture, nullptr, argb.data(), f.width * 4);
      have_picture = texture != nullptr;
      target_current = false;
    }
    if (!changed && !force_present) return;
    if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return;
    force_present = false;
    Relayout();
    SDL_Texture* shown = texture;
    if (have_picture && fit && UpdateTarget()) shown = target;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (have_picture) {
      const SDL_Rect dst{picture.x, picture.y, picture.w, picture.h};
      SDL_RenderCopy(renderer, shown, nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
  }

  // F12: the screen as an indexed PNG in the screenshots folder, numbered.
  void Screenshot(platform::Pc& p) {
    p.vga.Render(*frame);
    std::error_code ec;
    std::filesystem::create_directories(options.screenshot_dir, ec);
    for (int i = 1; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "mirlcd-%04d.png", i);
      const auto path = options.screenshot_dir / name;
      if (std::filesystem::exists(path, ec)) continue;
      const std::string e = WriteIndexedPng(*frame, path);
      ShowStatus(e.empty() ? "screenshot " + path.string() : e);
      HostMessage(e.empty() ? "screenshot saved: " + path.string() : e);
      return;
    }
    ShowStatus("no free screenshot number in " + options.screenshot_dir.string());
    HostMessage("no free screenshot number in " + options.screenshot_dir.string());
  }

  Point WindowPointToPixel(int x, int y) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    return PointToPixel({x, y}, ww, wh, dw, dh);
  }

  // The host pointer over the picture is the program's own (it draws one); over the
  // letterbox bars the host's shows.
  void MouseTo(platform::Pc& p, int window_x, int window_y) {
    if (picture.w <= 0) return;
    const Point pixel = WindowPointToPixel(window_x, window_y);
    const bool over = OnPicture(picture, pixel);
    if (over == cursor_shown) {
      cursor_shown = !over;
      SDL_ShowCursor(cursor_shown ? SDL_ENABLE : SDL_DISABLE);
    }
    const Point d = PixelToDriver(picture, pixel);
    p.mouse.HostMove(d.x, d.y);
  }

  // The driver's set-position call moves the host pointer to the same place.
  void FollowProgramMove(platform::Pc& p) {
    uint16_t mx = 0, my = 0;
    if (!p.mouse.TakeProgramMove(mx, my)) return;
    if (window == nullptr || picture.w <= 0 || SDL_GetMouseFocus() != window) return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    const Point point = PixelToPoint(DriverToPixel(picture, mx, my), ww, wh, dw, dh);
    SDL_WarpMouseInWindow(window, point.x, point.y);
  }

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    force_present = true;
  }

  void ToggleFit() {
    fit = !fit;
    force_present = true;
    Relayout();
    ShowStatus(fit ? "scale: fit" : "scale: " + std::to_string(picture.scale) + "x");
  }

  void Text(platform::Pc& p, const char* utf8) {
    const std::string_view text(utf8);
    size_t pos = 0;
    while (pos < text.size()) {
      const auto c = codepage::DecodeUtf8(text, pos);
      if (!c) continue;
      if (*c >= 0x20 && *c < 0x7F) {
        p.keyboard.Push(platform::KeyStrokeForCharacter(static_cast<uint8_t>(*c)));
      } else if (*c >= 0x80) {
        // Letters of the code page (the Hungarian accented ones) arrive as their byte.
        if (const auto b = codepage::UnicodeToCp852(*c); b && *b >= 0x80) p.keyboard.Push({0, *b});
      }
    }
  }

  // The window's own keys; true when the key was one (it never reaches the program).
  bool HandleHotKey(platform::Pc& p, const SDL_KeyboardEvent& key) {
    const SDL_Keycode k = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool first = key.repeat == 0;
    if (((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (mod & KMOD_ALT)) || k == SDLK_F11) {
      if (first) ToggleFullscreen();
      return true;
    }
    if (k == SDLK_F12) {
      if (first) Screenshot(p);
      return true;
    }
    if (k == SDLK_F8 && (mod & KMOD_CTRL)) {
      if (first) {
        muted = !muted;
        UpdateTitle();
      }
      return true;
    }
    if (k == SDLK_F9 && (mod & KMOD_CTRL)) {
      if (first) ToggleFit();
      return true;
    }
    if (k == SDLK_c && (mod & KMOD_CTRL)) {
      p.RequestClose();
      return true;
    }
    return false;
  }

  // A key for the program: the keys that give no text, by their PC scan codes.
  void HandleKey(platform::Pc& p, const SDL_KeyboardEvent& key) {
    const SDL_Keycode k = key.keysym.sym;
    // The keypad's digits are text while Num Lock is on.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_0 && (key.keysym.mod & KMOD_NUM)) return;
    uint8_t scan = 0, character = 0;
    if (SpecialKeyStroke(k, scan, character)) p.keyboard.Push({scan, character});
  }

  void HandleMouseButton(platform::Pc& p, const SDL_MouseButtonEvent& b) {
    MouseTo(p, b.x, b.y);
    const int index = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : -1;
    if (index < 0) return;
    const auto bit = static_cast<uint16_t>(1u << index);
    const uint64_t now = Now();
    if (b.type == SDL_MOUSEBUTTONDOWN) {
      buttons |= bit;
      pressed_at[index] = now;
      release_at[index] = 0;
    } else if (now < pressed_at[index] + kMinPressUs || !p.mouse.ReadDown(bit)) {
      // A click shorter than a few frames (a tap, injected input), or one the program has
      // not read yet: the program polls once a frame, and on a busy machine its frames come
      // late, so the button stays down until it has been read down, and for three frames.
      release_at[index] = std::max(now, pressed_at[index] + kMinPressUs);
    } else {
      buttons = static_cast<uint16_t>(buttons & ~bit);
    }
    p.mouse.HostButtons(buttons);
  }

  void HandleEvent(platform::Pc& p, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: p.RequestClose(); break;
      case SDL_WINDOWEVENT:
        force_present = true;
        Relayout();  // the pointer events that follow map through the new layout
        if (e.window.event == SDL_WINDOWEVENT_LEAVE && !cursor_shown) {
          cursor_shown = true;
          SDL_ShowCursor(SDL_ENABLE);
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        target_current = false;
        force_present = true;
        break;
      case SDL_KEYDOWN:
        if (!HandleHotKey(p, e.key)) HandleKey(p, e.key);
        break;
      case SDL_TEXTINPUT: Text(p, e.text.text); break;
      case SDL_MOUSEMOTION: MouseTo(p, e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: HandleMouseButton(p, e.button); break;
      default: break;
    }
  }

  void PumpEvents(platform::Pc& p) {
    const uint64_t now = Now();
    for (int i = 0; i < 2; ++i) {
      const auto bit = static_cast<uint16_t>(1u << i);
      if (release_at[i] != 0 && now >= release_at[i] &&
          (p.mouse.ReadDown(bit) || now >= pressed_at[i] + kMaxHoldUs)) {
        release_at[i] = 0;
        buttons = static_cast<uint16_t>(buttons & ~bit);
        p.mouse.HostButtons(buttons);
      }
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(p, e);
    ExpireStatus();
  }

  // The sound device is opened when the player first has a module and paused while it
  // has none, so a reader with the music off has no audio thread waking it; the sound
  // starts within a frame of the module's loading.
  void PauseAudioWhileIdle(platform::Pc& p) {
    const bool idle = !p.player.active();
    if (audio == 0) {
      if (idle || !audio_wanted) return;
      OpenAudio();
      audio_paused = false;
      return;
    }
    if (idle == audio_paused) return;
    SDL_PauseAudioDevice(audio, idle ? 1 : 0);
    audio_paused = idle;
  }

  void OpenAudio() {
    audio_wanted = false;  // one attempt: no sound device is not an error
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(std::clamp(options.audio_frames, 256, 4096));
    want.callback = &Impl::AudioCallback;
    want.userdata = this;
    // Exactly this format: the player renders 48 kHz 16-bit stereo; SDL converts if need be.
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio != 0) SDL_PauseAudioDevice(audio, 0);
  }

  static void AudioCallback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t frames = static_cast<size_t>(len) / 4;
    if (self->pc == nullptr) {
      std::memset(stream, 0, static_cast<size_t>(len));
    } else {
      // Rendered while muted too, so that the music goes on where it would be.
      self->pc->player.RenderAudio(out, frames, 48000);
      if (self->muted) std::memset(stream, 0, static_cast<size_t>(len));
    }
    ++self->audio_blocks;
  }
};

SdlHost::SdlHost(const SdlHostOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->fit = options.scale <= 0;
  impl_->muted = options.mute;
  // Ctrl-C and SIGTERM are main()'s: they become the host's close request.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that activates the window also reaches the program.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

SdlHost::~SdlHost() {
  Shutdown();
  if (impl_->target != nullptr) SDL_DestroyTexture(impl_->target);
  if (impl_->texture != nullptr) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer != nullptr) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  SDL_Quit();
}

void SdlHost::AttachAudio(platform::Pc& pc) {
  impl_->pc = &pc;
  impl_->audio_wanted = true;  // opened once the player has a module (PauseAudioWhileIdle)
}

void SdlHost::Shutdown() {
  Impl& s = *impl_;
  if (s.audio == 0) {
    s.pc = nullptr;
    return;
  }
  // The program has stopped the music: let the device play out what it holds and one
  // block of silence (at most a tenth of a second) so the sound does not end in a click.
  const uint64_t seen = s.audio_blocks.load();
  const auto give_up = Clock::now() + std::chrono::milliseconds(s.audio_paused ? 0 : 100);
  while (s.audio_blocks.load() < seen + 2 && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  SDL_CloseAudioDevice(s.audio);  // waits for a running callback
  s.audio = 0;
  s.pc = nullptr;
}

bool SdlHost::failed() const { return impl_->failed; }

uint64_t SdlHost::NowUs() { return impl_->Now(); }

void SdlHost::ConsoleOutput(std::string_view utf8) { WriteConsoleText(utf8); }

void SdlHost::VideoModeChanged(platform::Pc& pc) {
  impl_->OpenWindow(pc);
  impl_->force_present = true;
}

void SdlHost::WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) {
  Impl& s = *impl_;
  const bool was_empty = pc.keyboard.empty();
  for (;;) {
    const uint64_t now = NowUs();
    const uint64_t frame = platform::FrameOf(now);
    if (frame != s.last_frame) {
      // Once per frame: input, the program's pointer move, the picture if it changed.
      s.last_frame = frame;
      if (s.window != nullptr) {
        s.PumpEvents(pc);
        s.FollowProgramMove(pc);
        s.Present(pc);
      }
      s.PauseAudioWhileIdle(pc);
    }
    if (pc.close_requested()) return;
    if (reason == platform::WaitReason::kInput && was_empty && !pc.keyboard.empty()) return;
    if (now >= deadline_us) return;
    // Sleep to the deadline or the next frame boundary, whichever comes first.
    const uint64_t next = std::min(deadline_us, platform::FrameStartUs(frame + 1));
    if (next - now < kShortWaitUs && s.ahead_us + (next - now) <= kMaxAheadUs) {
      // A short wait (the end of the retrace, which the program waits for every frame
      // right after its start) is not slept: the clock moves on to it, and the next sleep
      // is longer by as much, so the program wakes once a frame instead of twice.
      s.ahead_us += next - now;
      continue;
    }
    // To the moment in real time: the clock then reads real time again, and no earlier
    // than `next`.
    std::this_thread::sleep_until(s.start + std::chrono::microseconds(next));
    s.ahead_us = 0;
  }
}

}  // namespace mirl::host
