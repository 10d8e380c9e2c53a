// The module player: the card found through its ports, the module read through DOS and
// played by the build's module engine (libopenmpt into the host's audio).

#include "platform/module_player.h"

#include <cstring>
#include <vector>

#include "platform/pc.h"

namespace mirl::platform {

namespace {

constexpr uint16_t kSelect = 0x103, kDataLow = 0x104, kDataHigh = 0x105, kDram = 0x107;
constexpr uint8_t kRegAddressLow = 0x43, kRegAddressHigh = 0x44, kRegReset = 0x4C;

void WriteRegister8(Pc& pc, uint16_t base, uint8_t reg, uint8_t value) {
  pc.Out8(static_cast<uint16_t>(base + kSelect), reg);
  pc.Out8(static_cast<uint16_t>(base + kDataHigh), value);
}

void SelectDram(Pc& pc, uint16_t base, uint32_t address) {
  pc.Out8(static_cast<uint16_t>(base + kSelect), kRegAddressLow);
  pc.Out16(static_cast<uint16_t>(base + kDataLow), static_cast<uint16_t>(address));
  WriteRegister8(pc, base, kRegAddressHigh, static_cast<uint8_t>(address >> 16));
}

void BusDelay(Pc& pc) {
  for (int i = 0; i < 14; ++i) (void)pc.In8(0x300);
}

}  // namespace

ModulePlayer::ModulePlayer(Pc& pc) : pc_(pc), engine_(MakeModuleEngine()) {}
ModulePlayer::~ModulePlayer() = default;

// The card answers at `base` when a byte written to its memory at address 0 survives a
// second write at 100h (a port nobody decodes reads FFh; memory that is not there does not
// keep the first byte).
bool ModulePlayer::Probe(uint16_t base) {
  WriteRegister8(pc_, base, kRegReset, 0);
  BusDelay(pc_);
  WriteRegister8(pc_, base, kRegReset, 1);
  SelectDram(pc_, base, 0);
  pc_.Out8(static_cast<uint16_t>(base + kDram), 0xAA);
  SelectDram(pc_, base, 0x100);
  pc_.Out8(static_cast<uint16_t>(base + kDram), 0x55);
  SelectDram(pc_, base, 0);
  const uint8_t value = pc_.In8(static_cast<uint16_t>(base + kDram));
  WriteRegister8(pc_, base, kRegReset, 0);
  return value == 0xAA;
}

bool ModulePlayer::Detect() {
  port_ = 0;
  for (uint16_t base = kFirstPort; base <= kLastPort; base = static_cast<uint16_t>(base + 0x10)) {
    if (!Probe(base)) continue;
    port_ = base;
    // Reset and release: the synthesizer runs, its voices ready for the samples.
    WriteRegister8(pc_, base, kRegReset, 0);
    BusDelay(pc_);
    WriteRegister8(pc_, base, kRegReset, 1);
    return true;
  }
  return false;
}

bool ModulePlayer::Load(const char* dos_path) {
  if (port_ == 0) return false;  // the samples have no card to go to
  const DosResult opened = pc_.dos.Open(dos_path, 0);
  if (!opened.ok()) return false;
  const auto handle = static_cast<uint16_t>(opened.value);
  std::vector<uint8_t> file;
  bool read_ok = true;
  for (;;) {
    const size_t at = file.size();
    if (at > kMaxModuleBytes) {
      read_ok = false;
      break;
    }
    file.resize(at + 0x8000);
    const DosResult got = pc_.dos.Read(handle, file.data() + at, 0x8000);
    if (!got.ok()) {
      read_ok = false;
      break;
    }
    file.resize(at + got.value);
    if (got.value == 0) break;
  }
  pc_.dos.Close(handle);
  if (!read_ok || file.empty()) return false;

  return engine_->Load(std::move(file));
}

void ModulePlayer::Start() { engine_->Start(); }

void ModulePlayer::Stop() {
  ++stop_calls_;
  engine_->Stop();
  if (port_ != 0) WriteRegister8(pc_, port_, kRegReset, 0);  // all voices silent
}

bool ModulePlayer::active() const { return engine_->active(); }

int ModulePlayer::channels() const { return engine_->channels(); }

void ModulePlayer::RenderAudio(int16_t* interleaved, size_t frames, int rate) {
  const size_t done = engine_->Render(interleaved, frames, rate);
  if (done < frames) std::memset(interleaved + 2 * done, 0, (frames - done) * 2 * sizeof(int16_t));
}

}  // namespace mirl::platform
