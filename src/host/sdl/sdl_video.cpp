// The window host's window: opened at the first video mode set, the picture laid out in it
// (fit or whole factors), converted through the DAC and presented when it changed, the
// title bar's notes, F12's screenshots.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/console_output.h"
#include "host/png_writer.h"
#include "host/sdl/sdl_host_impl.h"
#include "host/sdl/window_icon.h"

namespace mirl::host {

namespace {

// The title of an issue without a name.
constexpr char kTitle[] = "Mirl CD Magazine";
// The desktop entry's name (mirlcd.desktop), which is also the window's class and app id.
constexpr char kAppId[] = "mirlcd";
// How long a note (a screenshot's file, the scale) stays in the title bar.
constexpr uint64_t kStatusUs = 3000000;
// What a desktop takes around a window: its frame, and the title bar above it.
constexpr int kFrameAllowance = 16;
constexpr int kTitleAllowance = 48;

}  // namespace

void SdlHost::Impl::UpdateTitle() {
  if (window == nullptr) return;
  std::string title = options.title.empty() ? kTitle : options.title;
  if (muted) title += " (sound off: Ctrl+F8)";
  if (!status.empty()) title += " - " + status;
  SDL_SetWindowTitle(window, title.c_str());
}

// A note in the title bar for three seconds, then the normal title again.
void SdlHost::Impl::ShowStatus(const std::string& text) {
  status = text;
  status_until = Now() + kStatusUs;
  UpdateTitle();
}
void SdlHost::Impl::ExpireStatus() {
  if (status.empty() || Now() < status_until) return;
  status.clear();
  UpdateTitle();
}

// SDL's video, at the first video mode set. Returns what is wrong, or empty.
std::string SdlHost::Impl::StartVideo() {
  // The desktop entry's name: the X11 window class and the Wayland app id.
#if !defined(_WIN32)
  ::setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
#endif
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
void SdlHost::Impl::OpenWindow(platform::Pc& p) {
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
  WatchDisplay();
  force_present = true;
}

// Where the picture lies in the drawable now (after a resize, a full-screen switch, a
// mode of another size, a switch between fit and whole factors).
void SdlHost::Impl::Relayout() {
  if (renderer == nullptr || texture_w == 0) return;
  int dw = 0, dh = 0;
  SDL_GetRendererOutputSize(renderer, &dw, &dh);
  picture = fit ? LayoutFit(dw, dh, texture_w, texture_h)
                : LayoutPicture(dw, dh, texture_w, texture_h, options.scale);
}

// Fit: the frame scaled up by whole factors into the target (nearest neighbour), which
// is then drawn to the picture's rectangle with linear filtering. False when the
// renderer cannot (no render targets): the frame is then drawn directly.
bool SdlHost::Impl::UpdateTarget() {
  const int w = texture_w * picture.prescale_x, h = texture_h * picture.prescale_y;
  if (target == nullptr || target_w != w || target_h != h) {
    if (target != nullptr) SDL_DestroyTexture(target);
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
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
void SdlHost::Impl::Present(platform::Pc& p) {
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
    ConvertFrame(f, PixelOrder::kArgbWord, argb.data());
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
void SdlHost::Impl::Screenshot(platform::Pc& p) {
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

void SdlHost::Impl::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  force_present = true;
}

void SdlHost::Impl::ToggleFit() {
  fit = !fit;
  force_present = true;
  Relayout();
  ShowStatus(fit ? "scale: fit" : "scale: " + std::to_string(picture.scale) + "x");
}

}  // namespace mirl::host
