// The virtual PC: port dispatch, the poll burst that lets time run, the close request and
// the exit.

#include "platform/pc.h"

#include "codepage/cp852.h"

namespace mirl::platform {

namespace {
// A loop that polls the keyboard, the mouse or the clock without waiting for the retrace
// gets this many polls before machine time moves on to the next frame. The menu's pass
// (one key poll, one mouse poll, one retrace wait) never reaches it; the title screen's
// clock loop and the button-release waits do, and then cost one wake-up per frame.
constexpr uint32_t kPollsPerFrame = 8;
}  // namespace

Pc::Pc(const PcConfig& config, HostPort& host)
    : config_(config),
      host_(host),
      vga(*this),
      video_bios(*this),
      keyboard(*this),
      mouse(*this),
      xms(*this),
      gus(config.gus_port),
      dos(*this),
      player(*this) {}

uint8_t Pc::In8(uint16_t port) {
  uint8_t value = 0xFF;
  if (vga.In(port, value)) return value;
  if (gus.In(port, value)) return value;
  return 0xFF;  // nothing on the bus there
}

void Pc::Out8(uint16_t port, uint8_t value) {
  if (vga.Out(port, value)) return;
  gus.Out(port, value);
}

uint16_t Pc::In16(uint16_t port) {
  const uint8_t low = In8(port);
  const uint8_t high = In8(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(low | (high << 8));
}

void Pc::Out16(uint16_t port, uint16_t value) {
  Out8(port, static_cast<uint8_t>(value & 0xFF));
  Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Pc::WaitUntil(uint64_t deadline_us, WaitReason reason) {
  host_.WaitUntil(*this, deadline_us, reason);
  if (close_requested_ && !close_delivered_) {
    close_delivered_ = true;
    if (break_handler_ != nullptr) break_handler_(break_context_);
    Exit(0);
  }
}

void Pc::NotePoll(WaitReason reason) {
  if (++polls_in_burst_ < kPollsPerFrame && !close_requested_) return;
  polls_in_burst_ = 0;
  const uint64_t now = NowUs();
  WaitUntil(FrameStartUs(FrameOf(now) + 1), reason);
}

void Pc::SetBreakHandler(BreakHandler handler, void* context) {
  break_handler_ = handler;
  break_context_ = context;
}

void Pc::Exit(uint8_t code) {
  // Whichever way the program ends, the player is silent first; a player the program has
  // stopped already is not stopped again.
  if (player.active()) player.Stop();
  throw ProgramExit{code};
}

void Pc::ConsoleBytes(const uint8_t* text, size_t length) {
  if (length == 0) return;
  host_.ConsoleOutput(codepage::Cp852ToUtf8(text, length));
}

}  // namespace mirl::platform
