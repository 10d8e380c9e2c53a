/*
 * Finds the sound card by a memory test, asks the user about music and drives the module player.
 * AskForMusic settles MusicEnabled, which StartMusic and ToggleMusic obey, while MusicPlaying
 * records whether the player runs. StartMusic first shrinks the program's memory block; a later
 * toggle only restarts the player.
 */
#include "music/music.h"

#include <array>

#include "content/export.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {

// Code page 852 texts, '$'-terminated for DOS function 09h.
constexpr uint8_t kFoundMessage[] = "Gravis Ultrasound-ot tal\xA0ltam a 2x0h porton!\r\n$";
constexpr uint8_t kNotFoundMessage[] = "Gravis Ultrasound-ot sajnos nem tal\xA0ltam!\r\n$";
constexpr uint8_t kQuestion[] = "Akarsz zen\x82t? (I/N)\r\n$";
// Index of the 'x' in "2x0h" of kFoundMessage; it must move with any change to the text before it.
constexpr size_t kPortDigit = 33;

void SelectRegister(platform::Pc& pc, uint16_t base, uint8_t reg) {
  pc.Out8(static_cast<uint16_t>(base + 0x103), reg);
}

// The address goes out in two parts, the low 16 bits and then the bits above them: 0x100 is sent
// as 0x0100 and 0x00.
void SetDramAddress(platform::Pc& pc, uint16_t base, uint32_t address) {
  SelectRegister(pc, base, 0x43);
  pc.Out16(static_cast<uint16_t>(base + 0x104), static_cast<uint16_t>(address));
  SelectRegister(pc, base, 0x44);
  pc.Out8(static_cast<uint16_t>(base + 0x105), static_cast<uint8_t>(address >> 16));
}

void Reset(platform::Pc& pc, uint16_t base, uint8_t value) {
  SelectRegister(pc, base, 0x4C);
  pc.Out8(static_cast<uint16_t>(base + 0x105), value);
}

void StartPlayer(Program& p) {
  p.pc.player.Detect();
  p.pc.player.Load(kModuleFile);
  p.pc.player.Start();
  p.music.MusicPlaying = 1;
}

}  // namespace

// Two different bytes go to two addresses and the first is read back. The 0x55 written last keeps
// a mere echo of the latest write from passing as memory. The card is left in reset, and its bytes
// at 0 and 0x100 are overwritten.
bool ProbeGus(Program& p, uint16_t base) {
  auto& pc = p.pc;
  Reset(pc, base, 0);
  for (int i = 0; i < 14; ++i) (void)pc.In8(0x300);  // a bus delay
  Reset(pc, base, 1);
  SetDramAddress(pc, base, 0);
  pc.Out8(static_cast<uint16_t>(base + 0x107), 0xAA);
  SetDramAddress(pc, base, 0x100);
  pc.Out8(static_cast<uint16_t>(base + 0x107), 0x55);
  SetDramAddress(pc, base, 0);
  const uint8_t value = pc.In8(static_cast<uint16_t>(base + 0x107));
  Reset(pc, base, 0);
  return value == 0xAA;
}

uint8_t FindGusPort(Program& p) {
  uint8_t tried = 0;
  for (uint16_t base = 0x210; base <= 0x260; base = static_cast<uint16_t>(base + 0x10)) {
    ++tried;
    if (ProbeGus(p, base)) break;
  }
  // The count of ports tried is the middle digit of the port: a card at 240h answers on the fourth
  // try and gives '4'.
  return static_cast<uint8_t>('0' + tried);
}

void AskForMusic(Program& p) {
  auto& dos = p.pc.dos;
  if (!p.pc.player.Detect()) {
    dos.PrintString(kNotFoundMessage);
    p.pc.keyboard.Read();  // any key
    return;
  }
  // The message is constant, so the digit is put into a copy, which keeps the '$' that PrintString
  // stops at.
  std::array<uint8_t, sizeof kFoundMessage> found{};
  for (size_t i = 0; i < found.size(); ++i) found[i] = kFoundMessage[i];
  found[kPortDigit] = FindGusPort(p);
  dos.PrintString(found.data());
  dos.PrintString(kQuestion);
  // Keys typed before the question must not answer it.
  dos.FlushTypeAhead();
  for (;;) {
    const uint8_t c = p.pc.keyboard.Read().character;
    if (c == 'i' || c == 'I') {
      p.music.MusicEnabled = 1;
      return;
    }
    if (c == 'n' || c == 'N') {
      p.music.MusicEnabled = 0;
      return;
    }
  }
}

void StartMusic(Program& p) {
  if (p.music.MusicEnabled == 0) return;
  // The program's memory block, less PlayerReserve paragraphs (its size from the PSP).
  const auto& psp = p.pc.dos.psp();
  // The PSP holds this segment low byte first: 00h, A0h reads as A000h. Less the PSP's segment, it
  // gives the size in paragraphs.
  const uint16_t top = static_cast<uint16_t>(psp[2] | (psp[3] << 8));
  const uint16_t size = static_cast<uint16_t>(top - p.control.PspSegment);
  uint16_t available = 0;
  const auto error = p.pc.dos.ResizeMemoryBlock(
      p.control.PspSegment, static_cast<uint16_t>(size - PlayerReserve), available);
  if (error != platform::DosError::kNone) p.pc.dos.Exit(static_cast<uint8_t>(error));
  StartPlayer(p);
}

void ToggleMusic(Program& p) {
  if (p.music.MusicEnabled == 0) return;
  if (p.music.MusicPlaying == 1) {
    p.pc.player.Stop();
    p.music.MusicPlaying = 0;
    return;
  }
  // Goes through detection and loading again rather than resuming where Stop left off.
  StartPlayer(p);
}

void StopMusic(Program& p) {
  // Makes a repeated call harmless. MusicEnabled stays as it is, so ToggleMusic can start the
  // music again.
  if (p.music.MusicPlaying != 1) return;
  p.pc.player.Stop();
  p.music.MusicPlaying = 0;
}

}  // namespace mirl
