#pragma once
// The one interface between the virtual PC and the front end that runs it.
//
// The virtual PC never blocks on its own: whenever the program has to wait (for the
// retrace, for a key, for time to pass while it polls the clock or the mouse) the PC calls
// WaitUntil, and the host presents frames, delivers input and sleeps (the window host),
// waits for the page's next animation frame or timer (the browser host) or moves virtual
// time on (the headless host). Every host implements this interface completely.

#include <cstdint>
#include <string_view>

namespace mirl::platform {

class Pc;

enum class WaitReason : uint8_t {
  kRetrace,  // the program waits for the vertical retrace (port 3DAh)
  kInput,    // a blocking key read (int 16h 00h, DOS 08h) or the end of a poll burst
  kTime,     // the program polls the clock
};

class HostPort {
 public:
  virtual ~HostPort() = default;

  // Machine time in microseconds since the PC was switched on. Virtual in the headless
  // host, real time in the window host. Never goes backwards.
  virtual uint64_t NowUs() = 0;

  // Lets machine time run up to `deadline_us` (or less when input arrives first and
  // `reason` is kInput). The host presents each frame whose boundary it passes, delivers
  // pending input to the PC's devices, and may call pc.RequestClose().
  virtual void WaitUntil(Pc& pc, uint64_t deadline_us, WaitReason reason) = 0;

  // Text the program printed (DOS console output, BIOS teletype and write string),
  // already converted from code page 852 to UTF-8.
  virtual void ConsoleOutput(std::string_view utf8) = 0;

  // A video mode was set (the window host opens its window lazily here).
  virtual void VideoModeChanged(Pc& /*pc*/) {}
};

}  // namespace mirl::platform
