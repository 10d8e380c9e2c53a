// The window host's input: keys (the window's own, and the program's by their PC scan
// codes), typed text, the pointer over the picture and its buttons, the program's pointer
// moves followed by the host's pointer.

#include "host/sdl/sdl_host_impl.h"
#include "platform/keyboard.h"

namespace mirl::host {

namespace {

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

Point SdlHost::Impl::WindowPointToPixel(int x, int y) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GetRendererOutputSize(renderer, &dw, &dh);
  return PointToPixel({x, y}, ww, wh, dw, dh);
}

// The host pointer over the picture is the program's own (it draws one); over the
// letterbox bars the host's shows.
void SdlHost::Impl::MouseTo(platform::Pc& p, int window_x, int window_y) {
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
void SdlHost::Impl::FollowProgramMove(platform::Pc& p) {
  uint16_t mx = 0, my = 0;
  if (!p.mouse.TakeProgramMove(mx, my)) return;
  if (window == nullptr || picture.w <= 0 || SDL_GetMouseFocus() != window) return;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GetRendererOutputSize(renderer, &dw, &dh);
  const Point point = PixelToPoint(DriverToPixel(picture, mx, my), ww, wh, dw, dh);
  SDL_WarpMouseInWindow(window, point.x, point.y);
}

// The window's own keys; true when the key was one (it never reaches the program).
bool SdlHost::Impl::HandleHotKey(platform::Pc& p, const SDL_KeyboardEvent& key) {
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
void SdlHost::Impl::HandleKey(platform::Pc& p, const SDL_KeyboardEvent& key) {
  const SDL_Keycode k = key.keysym.sym;
  // The keypad's digits are text while Num Lock is on.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_0 && (key.keysym.mod & KMOD_NUM)) return;
  uint8_t scan = 0, character = 0;
  if (SpecialKeyStroke(k, scan, character)) p.keyboard.Push({scan, character});
}

void SdlHost::Impl::HandleMouseButton(platform::Pc& p, const SDL_MouseButtonEvent& b) {
  MouseTo(p, b.x, b.y);
  const int index = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : -1;
  buttons.Button(p.mouse, index, b.type == SDL_MOUSEBUTTONDOWN, Now());
}

void SdlHost::Impl::HandleEvent(platform::Pc& p, const SDL_Event& e) {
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
    case SDL_TEXTINPUT:
      for (const auto& k : TextToKeyStrokes(e.text.text)) p.keyboard.Push(k);
      break;
    case SDL_MOUSEMOTION: MouseTo(p, e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleMouseButton(p, e.button); break;
    default: break;
  }
}

void SdlHost::Impl::PumpEvents(platform::Pc& p) {
  last_pump_us = Now();
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(p, e);
}

void SdlHost::Impl::FrameInput(platform::Pc& p) {
  const uint64_t now = Now();
  buttons.Frame(p.mouse, now);
  if (EventsWaiting(now)) PumpEvents(p);
  ExpireStatus();
}

}  // namespace mirl::host
