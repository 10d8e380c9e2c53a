// The window host's sleep between frames. On X11 it sleeps on the X connection itself, so
// that input wakes it at once and a frame without input costs no event pump: SDL's pump
// reads the connection (four reads that find nothing, each frame) and takes its locks even
// when nothing came. Elsewhere (Wayland, the console) it sleeps to the moment and pumps
// every frame.

#include <time.h>

#include <cerrno>
#include <thread>

#include "host/sdl/sdl_host_impl.h"

// Last: SDL_syswm.h brings Xlib, whose macros (None, Bool, Status) would break the headers
// above.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <poll.h>
#endif

namespace mirl::host {

namespace {

// SDL's event pump runs at least this often however quiet the connection is: what SDL does
// there besides reading the connection (keeping the screen saver off) keeps its pace.
constexpr uint64_t kQuietPumpUs = 1000000;

}  // namespace

void SdlHost::Impl::WatchDisplay() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return;
  }
  x_display = info.info.x11.display;
  x_fd = ConnectionNumber(info.info.x11.display);
#endif
}

bool SdlHost::Impl::EventsWaiting(uint64_t now_us) {
  if (x_fd < 0 || now_us >= last_pump_us + kQuietPumpUs) return true;
  // Events SDL queued itself (a window change it made, a sound device gone).
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  // Events Xlib has read already (while drawing) wait in its queue, not on the connection.
  if (XEventsQueued(static_cast<Display*>(x_display), QueuedAlready) > 0) return true;
#endif
  // What comes on the connection ends the host's sleep (SleepUntil), which pumps then.
  return false;
}

bool SdlHost::Impl::SleepUntil(uint64_t real_us) {
  const auto until = start + std::chrono::microseconds(real_us);
  if (x_fd < 0) {
    std::this_thread::sleep_until(until);
    return false;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto left = until - SdlClock::now();
  if (left.count() <= 0) return false;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  pollfd ready{x_fd, POLLIN, 0};
  const int n = ::ppoll(&ready, 1, &timeout, nullptr);
  return n > 0 || (n < 0 && errno == EINTR);
#else
  return false;  // never reached: there is no connection to watch
#endif
}

}  // namespace mirl::host
