#include "display/modes.h"

#include <cstring>

#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {

// Register i of the sequencer, graphics controller and CRT controller.
void WriteIndexed(platform::Pc& pc, uint16_t index_port, uint8_t index, uint8_t value) {
  pc.Out16(index_port, static_cast<uint16_t>(index | (value << 8)));
}
uint8_t ReadIndexed(platform::Pc& pc, uint16_t index_port, uint8_t index) {
  pc.Out8(index_port, index);
  return pc.In8(static_cast<uint16_t>(index_port + 1));
}
constexpr uint16_t kSc = 0x3C4, kGc = 0x3CE, kCr = 0x3D4;

// AdapterId 0..22 is the family of the same number.
using F = platform::AdapterFamily;

// Misc bit 5 set or cleared (read at 3CCh, written at 3C2h).
void SetMiscBit5(platform::Pc& pc, bool set) {
  const uint8_t misc = pc.In8(0x3CC);
  pc.Out8(0x3C2, static_cast<uint8_t>(set ? (misc & 0xDF) | 0x20 : misc & 0xDF));
}

}  // namespace

void SetVideoMode(Program& p) {
  auto& bios = p.pc.video_bios;
  const uint16_t word = p.control.ModeWord;
  if (static_cast<F>(p.control.AdapterId) == F::kEverex) {
    // Everex: its own extended mode set, function 0070h.
    bios.EverexSetMode(kEverexMode);
  } else if (word == 0x4F02) {
    bios.VesaSetMode(0x101);  // 640x480, 256 colours, memory cleared
  } else if ((word >> 8) == 0) {
    bios.SetMode(static_cast<uint8_t>(word));
  }
  // A word of any other form is a BIOS function the system does not call: nothing happens.
}

uint8_t* SelectBankWindow(Program& p, uint8_t bank) {
  SelectBank(p, bank);
  return p.pc.vga.Window();
}

void SelectBank(Program& p, uint8_t b) {
  auto& pc = p.pc;
  const uint8_t c = b & 0x0F;
  switch (static_cast<F>(p.control.AdapterId)) {
    case F::kParadise:  // Paradise: GC 09h in 4 KB units
      WriteIndexed(pc, kGc, 0x09, static_cast<uint8_t>(b * 16));
      break;
    case F::kVesa:  // VESA: window A in 4 KB granularity units
      pc.video_bios.VesaWindowControl(0, static_cast<uint16_t>(b * 16));
      break;
    case F::kTrident: {
      const uint8_t gc6 = ReadIndexed(pc, kGc, 0x06);
      WriteIndexed(pc, kGc, 0x06, static_cast<uint8_t>(gc6 | 0x04));
      pc.Out8(kSc, 0x0B);
      (void)pc.In8(kSc + 1);  // the read switches the chip to its new-mode registers
      WriteIndexed(pc, kSc, 0x0E, static_cast<uint8_t>(b ^ 0x02));
      break;
    }
    case F::kEt4000:       // ET4000 compatibles
    case F::kSpeedstar24:  // Diamond SpeedStar 24
    case F::kStb:
      pc.Out8(0x3BF, 0x03);
      pc.Out8(0x3D8, 0xA0);
      pc.Out8(0x3CD, static_cast<uint8_t>(c * 16 + c));
      break;
    case F::kVideo7: {
      WriteIndexed(pc, kSc, 0x06, 0xEA);
      WriteIndexed(pc, kSc, 0xF9, static_cast<uint8_t>(c & 0x01));
      const uint8_t f6 = ReadIndexed(pc, kSc, 0xF6);
      WriteIndexed(pc, kSc, 0xF6,
                   static_cast<uint8_t>((f6 & 0xF0) | (c & 0x0C) | ((c & 0x0C) / 4)));
      SetMiscBit5(pc, (c & 0x02) != 0);
      break;
    }
    case F::kAti: {  // ATI: extended register B2h at 1CEh/1CFh
      const uint8_t old = ReadIndexed(pc, 0x1CE, 0xB2);
      WriteIndexed(pc, 0x1CE, 0xB2, static_cast<uint8_t>((old & 0xE1) | (b * 2)));
      break;
    }
    case F::kAheadA: {
      WriteIndexed(pc, kGc, 0x0F, 0x20);
      SetMiscBit5(pc, (b & 0x01) != 0);
      pc.Out8(0x3CF, 0x00);
      const uint8_t v = pc.In8(0x3D0);
      pc.Out16(0x3CF, static_cast<uint16_t>(((v & 0xF8) | (b / 2)) << 8));
      break;
    }
    case F::kAheadB:
      WriteIndexed(pc, kGc, 0x0F, 0x20);
      WriteIndexed(pc, kGc, 0x0D, static_cast<uint8_t>(b * 16 + b));
      break;
    case F::kNcr:  // NCR: SC 18h in 16 KB units
      WriteIndexed(pc, kSc, 0x18, static_cast<uint8_t>(b * 4));
      break;
    case F::kEt3000: {  // ET3000 compatibles
      const uint8_t c3 = b & 0x07;
      pc.Out8(0x3CD, static_cast<uint8_t>(0x40 | (c3 * 8) | c3));
      break;
    }
    case F::kEverex: {
      // Two bank bits only, so bank 4 is bank 0 again: kept as the card behaves.
      const uint8_t s8 = ReadIndexed(pc, kSc, 0x08);
      WriteIndexed(pc, kSc, 0x08,
                   static_cast<uint8_t>((b & 0x01) ? (s8 & 0x7F) | 0x80 : s8 & 0x7F));
      SetMiscBit5(pc, (b & 0x02) == 0);
      break;
    }
    case F::kOak:  // Oak: 3DFh only, the index port 3DEh is not written
      pc.Out8(0x3DF, static_cast<uint8_t>(c * 16 + c));
      break;
    case F::kChipsOld:  // Chips & Tech, older chips: 16 KB units
      pc.Out16(0x46E8, 0x001E);
      pc.Out16(0x103, 0x0080);
      pc.Out16(0x46E8, 0x000E);
      pc.Out8(0x3D6, 0x10);
      pc.Out8(0x3D7, static_cast<uint8_t>(b * 4));
      break;
    case F::kRealtek:
    case F::kAvance:  // Avance AL-2101
      pc.Out8(0x3D7, b);
      break;
    case F::kS3: {  // S3: unlock with CR 38h
      WriteIndexed(pc, kCr, 0x38, 0x48);
      const uint8_t cr31 = ReadIndexed(pc, kCr, 0x31);
      WriteIndexed(pc, kCr, 0x31, static_cast<uint8_t>(cr31 | 0x09));
      WriteIndexed(pc, kCr, 0x35, b);
      WriteIndexed(pc, kCr, 0x38, 0x00);
      break;
    }
    case F::kCirrus:  // Cirrus Logic, AVGA: GC 09h in 4 KB units
      WriteIndexed(pc, kGc, 0x09, static_cast<uint8_t>(b * 16));
      break;
    case F::kMx68010:  // MX-68010
      WriteIndexed(pc, kSc, 0xC5, b);
      break;
    case F::kPrimus:  // Primus P-2000
      pc.Out8(0x3D6, b);
      break;
    case F::kCompaq:  // Compaq, older adapters: GC 45h in 4 KB units
      WriteIndexed(pc, kGc, 0x45, static_cast<uint8_t>(b * 16));
      break;
    case F::kMx86010:  // MX-86010 version 2.0
      WriteIndexed(pc, kSc, 0xA7, 0x87);
      WriteIndexed(pc, kSc, 0xC5, b);
      WriteIndexed(pc, kSc, 0xA7, 0x00);
      break;
    default:  // kAdapterFamilyCount or more (a damaged settings file): nothing is touched
      break;
  }
}

void ClearScreen(Program& p) {
  for (uint8_t b = 0; b <= 4; ++b) {
    SelectBank(p, b);
    std::memset(p.pc.vga.Window(), 0, 65536);
  }
}

}  // namespace mirl
