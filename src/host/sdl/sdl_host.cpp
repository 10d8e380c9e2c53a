#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/headless/png_writer.h"
#include "platform/pc.h"

namespace mirl::host {

namespace {

using Clock = std::chrono::steady_clock;

// PC scan codes of the keys that are not text (text arrives through SDL_TEXTINPUT).
struct SpecialKey {
  SDL_Keycode key;
  uint8_t scan;
  uint8_t character;
};
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_ESCAPE, 0x01, 0x1B}, {SDLK_RETURN, 0x1C, 0x0D}, {SDLK_KP_ENTER, 0x1C, 0x0D},
    {SDLK_BACKSPACE, 0x0E, 0x08}, {SDLK_TAB, 0x0F, 0x09}, {SDLK_UP, 0x48, 0},
    {SDLK_DOWN, 0x50, 0}, {SDLK_LEFT, 0x4B, 0}, {SDLK_RIGHT, 0x4D, 0}, {SDLK_HOME, 0x47, 0},
    {SDLK_END, 0x4F, 0}, {SDLK_PAGEUP, 0x49, 0}, {SDLK_PAGEDOWN, 0x51, 0},
    {SDLK_INSERT, 0x52, 0}, {SDLK_DELETE, 0x53, 0}, {SDLK_F1, 0x3B, 0}, {SDLK_F2, 0x3C, 0},
    {SDLK_F3, 0x3D, 0}, {SDLK_F4, 0x3E, 0}, {SDLK_F5, 0x3F, 0}, {SDLK_F6, 0x40, 0},
    {SDLK_F7, 0x41, 0}, {SDLK_F8, 0x42, 0}, {SDLK_F9, 0x43, 0}, {SDLK_F10, 0x44, 0},
};

}  // namespace

struct SdlHost::Impl {
  SdlHostOptions options;
  Clock::time_point start = Clock::now();
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_w = 0, texture_h = 0;
  SDL_AudioDeviceID audio = 0;
  bool muted = false;
  platform::Pc* pc = nullptr;
  std::unique_ptr<platform::Frame> frame = std::make_unique<platform::Frame>();
  std::unique_ptr<platform::Frame> shown = std::make_unique<platform::Frame>();
  std::vector<uint32_t> argb = std::vector<uint32_t>(640 * 480);
  uint64_t last_frame = ~0ull;
  bool force_present = true;
  SDL_Rect picture{0, 0, 640, 480};   // where the picture lies in the window, in pixels

  void OpenWindow() {
    if (window != nullptr) return;
    const int scale = options.scale > 0 ? options.scale : 2;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Mirl CD Magazine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              640 * scale, 480 * scale, flags);
    if (window == nullptr) return;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    force_present = true;
  }

  // The picture's rectangle inside the window's drawable: the largest integer scale that
  // fits (or the forced one), centred; 320x200 is shown at 4:3.
  void Layout(int w, int h, int* out_w, int* out_h) {
    int dw = 0, dh = 0;
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    const int display_w = w == 320 ? 640 : w;
    const int display_h = w == 320 ? 480 : h;
    int scale = std::max(1, std::min(dw / display_w, dh / display_h));
    if (options.scale > 0) scale = options.scale;
    *out_w = display_w * scale;
    *out_h = display_h * scale;
    picture = {(dw - *out_w) / 2, (dh - *out_h) / 2, *out_w, *out_h};
  }

  void Present(platform::Pc& p) {
    if (renderer == nullptr) return;
    p.vga.Render(*frame);
    const bool changed = force_present || frame->blank != shown->blank ||
                         frame->width != shown->width || frame->height != shown->height ||
                         frame->palette != shown->palette ||
                         std::memcmp(frame->pixels.data(), shown->pixels.data(),
                                     static_cast<size_t>(frame->width) * frame->height) != 0;
    if (!changed) return;
    force_present = false;
    std::swap(frame, shown);
    const platform::Frame& f = *shown;
    if (texture == nullptr || texture_w != f.width || texture_h != f.height) {
      if (texture != nullptr) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  f.width, f.height);
      texture_w = f.width;
      texture_h = f.height;
    }
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
      lut[i] = f.blank ? 0xFF000000u
                       : 0xFF000000u | (uint32_t{f.palette[3 * i]} << 16) |
                             (uint32_t{f.palette[3 * i + 1]} << 8) | f.palette[3 * i + 2];
    }
    const size_t n = static_cast<size_t>(f.width) * f.height;
    for (size_t i = 0; i < n; ++i) argb[i] = lut[f.pixels[i]];
    SDL_UpdateTexture(texture, nullptr, argb.data(), f.width * 4);
    int w = 0, h = 0;
    Layout(f.width, f.height, &w, &h);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
    SDL_RenderPresent(renderer);
  }

  void Screenshot(platform::Pc& p) {
    p.vga.Render(*frame);
    std::error_code ec;
    std::filesystem::create_directories(options.screenshot_dir, ec);
    for (int i = 1; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "mirlcd-%04d.png", i);
      const auto path = options.screenshot_dir / name;
      if (std::filesystem::exists(path)) continue;
      const std::string e = WriteIndexedPng(*frame, path);
      const std::string msg = e.empty() ? "screenshot saved: " + path.string() : e;
      std::fprintf(stderr, "%s\n", msg.c_str());
      if (window != nullptr) SDL_SetWindowTitle(window, ("Mirl CD Magazine - " + msg).c_str());
      return;
    }
  }

  // Mouse position in the driver's coordinates (twice the 640x480 screen pixels).
  void MouseTo(platform::Pc& p, int window_x, int window_y) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &dw, &dh);
    if (ww <= 0 || wh <= 0 || picture.w <= 0 || picture.h <= 0) return;
    const double px = window_x * static_cast<double>(dw) / ww;
    const double py = window_y * static_cast<double>(dh) / wh;
    const double sx = (px - picture.x) * 640.0 / picture.w;
    const double sy = (py - picture.y) * 480.0 / picture.h;
    p.mouse.HostMove(static_cast<int>(sx * 2), static_cast<int>(sy * 2));
  }

  void HandleEvent(platform::Pc& p, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        p.RequestClose();
        break;
      case SDL_WINDOWEVENT:
        force_present = true;
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode k = e.key.keysym.sym;
        const Uint16 mod = e.key.keysym.mod;
        if ((k == SDLK_RETURN && (mod & KMOD_ALT)) || k == SDLK_F11) {
          const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          force_present = true;
          break;
        }
        if (k == SDLK_F12) {
          Screenshot(p);
          break;
        }
        if (k == SDLK_F8 && (mod & KMOD_CTRL)) {
          muted = !muted;
          break;
        }
        if (k == SDLK_c && (mod & KMOD_CTRL)) {
          p.RequestClose();
          break;
        }
        for (const auto& s : kSpecialKeys) {
          if (s.key == k) {
            p.keyboard.Push({s.scan, s.character});
            break;
          }
        }
        break;
      }
      case SDL_TEXTINPUT:
        for (const char* c = e.text.text; *c != 0; ++c) {
          const auto ch = static_cast<unsigned char>(*c);
          if (ch >= 0x20 && ch < 0x7F) p.keyboard.Push(platform::KeyStrokeForCharacter(ch));
        }
        break;
      case SDL_MOUSEMOTION:
        MouseTo(p, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        MouseTo(p, e.button.x, e.button.y);
        const Uint32 state = SDL_GetMouseState(nullptr, nullptr);
        uint16_t buttons = 0;
        if (state & SDL_BUTTON(SDL_BUTTON_LEFT)) buttons |= 1;
        if (state & SDL_BUTTON(SDL_BUTTON_RIGHT)) buttons |= 2;
        p.mouse.HostButtons(buttons);
        break;
      }
      default:
        break;
    }
  }

  static void AudioCallback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t frames = static_cast<size_t>(len) / 4;
    if (self->pc == nullptr) {
      std::memset(stream, 0, static_cast<size_t>(len));
      return;
    }
    self->pc->player.RenderAudio(out, frames, 48000);
    if (self->muted) std::memset(stream, 0, static_cast<size_t>(len));
  }
};

SdlHost::SdlHost(const SdlHostOptions& options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
}

SdlHost::~SdlHost() {
  if (impl_->audio != 0) SDL_CloseAudioDevice(impl_->audio);
  if (impl_->texture != nullptr) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer != nullptr) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  SDL_Quit();
}

std::string SdlHost::Init() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return std::string("cannot open a window (") + SDL_GetError() +
           "); run with --headless where there is no display";
  }
  return {};
}

void SdlHost::AttachAudio(platform::Pc& pc) {
  impl_->pc = &pc;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;   // no sound device is not an error
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Impl::AudioCallback;
  want.userdata = impl_.get();
  impl_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (impl_->audio != 0) SDL_PauseAudioDevice(impl_->audio, 0);
}

uint64_t SdlHost::NowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - impl_->start).count());
}

void SdlHost::ConsoleOutput(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void SdlHost::VideoModeChanged(platform::Pc&) {
  impl_->OpenWindow();
  impl_->force_present = true;
}

void SdlHost::WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) {
  Impl& s = *impl_;
  const bool was_empty = pc.keyboard.empty();
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) s.HandleEvent(pc, e);
    uint16_t mx = 0, my = 0;
    if (s.window != nullptr && pc.mouse.TakeProgramMove(mx, my)) {
      const int x = s.picture.x + mx / 2 * s.picture.w / 640;
      const int y = s.picture.y + my / 2 * s.picture.h / 480;
      SDL_WarpMouseInWindow(s.window, x, y);
    }
    const uint64_t now = NowUs();
    const uint64_t frame = platform::FrameOf(now);
    if (frame != s.last_frame) {
      s.last_frame = frame;
      s.Present(pc);
    }
    if (pc.close_requested()) return;
    if (reason == platform::WaitReason::kInput && was_empty && !pc.keyboard.empty()) return;
    if (now >= deadline_us) return;
    const uint64_t next = std::min(deadline_us, platform::FrameStartUs(frame + 1));
    const uint64_t wait_ms = (next - now + 999) / 1000;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::max<uint64_t>(wait_ms, 1))) == 1)
      s.HandleEvent(pc, e);
  }
}

}  // namespace mirl::host
