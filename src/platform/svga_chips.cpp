// The SuperVGA families' bank registers, mode numbers and ROM signatures.
//
// Each card decodes only its own family's registers; the same port or index written for
// another family is a plain (or absent) register to it. Window placement, by family:
//   Paradise, Cirrus Logic  GC 09h, 4 KB units
//   Compaq (older)          GC 45h, 4 KB units
//   Trident                 SC 0Eh of the new register set (selected by reading SC 0Bh,
//                           left by writing it); the chip inverts bit 1 of what is
//                           written, and reads back what it keeps; 64 KB units
//   ET4000, SpeedStar 24,   port 3CDh: write bank in bits 0-3, read bank in bits 4-7;
//   STB                     ports 3BFh and 3D8h (the key) are accepted; CR 33h and the
//                           other extended CRTC registers 30h-37h read and write
//   ET3000                  port 3CDh: write bank in bits 0-2, read bank in bits 3-5
//   Video 7                 SC F9h bit 0 (bank bit 0), Misc bit 5 (bit 1), SC F6h bits
//                           2-3 (bits 2-3); SC 80h-FFh need SC 06h = EAh (AEh locks)
//   ATI                     extended register B2h (index 1CEh, data 1CFh), bits 1-4
//   Ahead A                 Misc bit 5 (bank bit 0), port 3D0h bits 0-2 (bits 1-3)
//   Ahead B                 GC 0Dh, write bank in bits 0-3; writable while GC 0Fh = 20h
//   NCR                     SC 18h, 16 KB units
//   Everex                  SC 08h bit 7 (bank bit 0), Misc bit 5 clear (bank bit 1)
//   Oak                     extended register 11h (index 3DEh, data 3DFh; the index is
//                           11h after a mode set), write bank in bits 0-3
//   Chips & Tech (older)    extended register 10h (index 3D6h, data 3D7h), 16 KB units;
//                           3D6h/3D7h answer once port 103h bit 7 has been set while port
//                           46E8h bit 4 (setup) was set
//   Realtek                 port 3D7h (3D6h is kept but places nothing); CR 1Fh reads 2Ah
//   S3                      CR 35h bits 0-3; CR 30h-3Fh other than 38h are written only
//                           while CR 38h = 48h
//   MX-68010                SC C5h
//   MX-86010                SC C5h, written only while SC A7h = 87h
//   Primus                  port 3D6h
//   Avance                  port 3D7h
//   VESA                    no bank register of its own: only the VESA BIOS window
//                           control places the window

#include "platform/svga_chips.h"

#include <cstring>

namespace mirl::platform {

namespace {

using F = AdapterFamily;

constexpr uint32_t kMemoryMask = Vga::kVideoMemoryBytes - 1;

bool IsEt4000Class(F family) {
  return family == F::kEt4000 || family == F::kSpeedstar24 || family == F::kStb;
}
bool IsTseng(F family) { return IsEt4000Class(family) || family == F::kEt3000; }

constexpr uint32_t Units64k(uint32_t bank) { return (bank << 16) & kMemoryMask; }

}  // namespace

uint8_t SvgaChips::ModeNumber(AdapterFamily family) {
  switch (family) {
    case F::kParadise: return 0x5F;
    case F::kVesa: return 0;
    case F::kTrident: return 0x5D;
    case F::kEt4000: return 0x2E;
    case F::kVideo7: return 0x67;
    case F::kAti: return 0x62;
    case F::kAheadA: return 0x61;
    case F::kAheadB: return 0x61;
    case F::kSpeedstar24: return 0x2E;
    case F::kStb: return 0x2E;
    case F::kNcr: return 0x5F;
    case F::kEt3000: return 0x2E;
    case F::kEverex: return 0;
    case F::kOak: return 0x53;
    case F::kChipsOld: return 0x79;
    case F::kRealtek: return 0x26;
    case F::kS3: return 0x69;
    case F::kCirrus: return 0x5F;
    case F::kMx68010: return 0x59;
    case F::kPrimus: return 0x2D;
    case F::kAvance: return 0x2A;
    case F::kCompaq: return 0x2E;
    case F::kMx86010: return 0x5E;
  }
  return 0;
}

std::array<uint8_t, 32768> SvgaChips::BuildRom(AdapterFamily family) {
  std::array<uint8_t, 32768> rom;
  rom.fill(0xFF);
  rom[0] = 0x55;
  rom[1] = 0xAA;
  rom[2] = 0x40;  // 64 blocks of 512 bytes
  static constexpr char kTitle[] = "mirl virtual VGA BIOS";
  std::memcpy(rom.data() + 0x100, kTitle, sizeof kTitle - 1);
  auto put = [&rom](size_t at, const char* text) {
    std::memcpy(rom.data() + at, text, std::strlen(text));
  };
  switch (family) {
    case F::kParadise: put(0x7D, "VGA="); break;
    case F::kAheadA:
    case F::kAheadB: put(0x25, "AHEAD"); break;
    case F::kAti:
      rom[0x10] = 0xCE;  // extended register index port 01CEh
      rom[0x11] = 0x01;
      break;
    default: break;
  }
  return rom;
}

void SvgaChips::Reset(Vga& vga, VideoMode mode) {
  vga.chip_ = Vga::ChipState{};
  vga.ext_.fill(0);
  vga.ext_index_ = vga.family_ == F::kOak ? 0x11 : 0;
  if (mode == VideoMode::kSvga640x480x256) {
    // The BIOS leaves bank 0 selected: the families that take a bank bit from Misc bit 5
    // get it accordingly.
    if (vga.family_ == F::kVideo7 || vga.family_ == F::kAheadA) vga.misc_ &= 0xDF;
    if (vga.family_ == F::kEverex) vga.misc_ |= 0x20;
  }
}

uint32_t SvgaChips::WindowBase(const Vga& vga) {
  const auto& c = vga.chip_;
  const uint8_t misc_bit5 = (vga.misc_ >> 5) & 1;
  switch (vga.family_) {
    case F::kParadise:
    case F::kCirrus: return (uint32_t{vga.gc_[0x09]} << 12) & kMemoryMask;
    case F::kCompaq: return (uint32_t{vga.gc_[0x45]} << 12) & kMemoryMask;
    case F::kVesa: return vga.window_base_;
    case F::kTrident: return Units64k(c.trident_bank & 0x0F);
    case F::kEt4000:
    case F::kSpeedstar24:
    case F::kStb: return Units64k(c.port_3cd & 0x0F);
    case F::kEt3000: return Units64k(c.port_3cd & 0x07);
    case F::kVideo7:
      return Units64k((vga.seq_[0xF9] & 0x01) | (misc_bit5 << 1) | (vga.seq_[0xF6] & 0x0C));
    case F::kAti: return Units64k((vga.ext_[0xB2] >> 1) & 0x0F);
    case F::kAheadA: return Units64k(misc_bit5 | ((c.port_3d0 & 0x07) << 1));
    case F::kAheadB: return Units64k(vga.gc_[0x0D] & 0x0F);
    case F::kNcr: return (uint32_t{vga.seq_[0x18]} << 14) & kMemoryMask;
    case F::kEverex: return Units64k(((vga.seq_[0x08] >> 7) & 1) | ((misc_bit5 ^ 1) << 1));
    case F::kOak: return Units64k(vga.ext_[0x11] & 0x0F);
    case F::kChipsOld: return (uint32_t{c.ct_regs[0x10]} << 14) & kMemoryMask;
    case F::kRealtek:
    case F::kAvance: return Units64k(c.port_3d7 & 0x0F);
    case F::kS3: return Units64k(vga.crtc_[0x35] & 0x0F);
    case F::kMx68010:
    case F::kMx86010: return Units64k(vga.seq_[0xC5] & 0x0F);
    case F::kPrimus: return Units64k(c.port_3d6 & 0x0F);
  }
  return 0;
}

bool SvgaChips::SequencerWrite(Vga& vga, uint8_t index, uint8_t value) {
  switch (vga.family_) {
    case F::kTrident:
      if (index == 0x0B) {
        vga.chip_.trident_new_mode = false;  // a write selects the old register set
        vga.seq_[index] = value;
        return false;
      }
      if (index == 0x0E) {
        if (!vga.chip_.trident_new_mode) {
          vga.chip_.trident_old_0e = value;
          return false;
        }
        vga.chip_.trident_bank = value ^ 0x02;
        return true;
      }
      break;
    case F::kVideo7:
      if (index == 0x06) {
        if (value == 0xEA) vga.seq_[0x06] = 1;
        if (value == 0xAE) vga.seq_[0x06] = 0;
        return false;
      }
      if (index >= 0x80) {
        if (vga.seq_[0x06] != 1) return false;
        vga.seq_[index] = value;
        return index == 0xF9 || index == 0xF6;
      }
      break;
    case F::kNcr: vga.seq_[index] = value; return index == 0x18;
    case F::kEverex: vga.seq_[index] = value; return index == 0x08;
    case F::kMx68010: vga.seq_[index] = value; return index == 0xC5;
    case F::kMx86010:
      if (index == 0xC5) {
        if (vga.seq_[0xA7] != 0x87) return false;
        vga.seq_[index] = value;
        return true;
      }
      break;
    default: break;
  }
  vga.seq_[index] = value;
  return false;
}

uint8_t SvgaChips::SequencerRead(Vga& vga, uint8_t index) {
  if (vga.family_ == F::kTrident) {
    if (index == 0x0B) {
      vga.chip_.trident_new_mode = true;  // a read selects the new register set
      return 0x33;                        // chip version
    }
    if (index == 0x0E) {
      return vga.chip_.trident_new_mode ? vga.chip_.trident_bank : vga.chip_.trident_old_0e;
    }
  }
  return vga.seq_[index];
}

bool SvgaChips::GraphicsWrite(Vga& vga, uint8_t index, uint8_t value) {
  switch (vga.family_) {
    case F::kParadise:
    case F::kCirrus: vga.gc_[index] = value; return index == 0x09;
    case F::kCompaq: vga.gc_[index] = value; return index == 0x45;
    case F::kAheadB:
      if (index == 0x0D) {
        if (vga.gc_[0x0F] != 0x20) return false;
        vga.gc_[index] = value;
        return true;
      }
      break;
    default: break;
  }
  vga.gc_[index] = value;
  return false;
}

bool SvgaChips::CrtcWrite(Vga& vga, uint8_t index, uint8_t value) {
  if (index <= 0x18) {
    vga.crtc_[index] = value;
    return false;
  }
  if (IsEt4000Class(vga.family_) && index >= 0x30 && index <= 0x37) {
    vga.crtc_[index] = value;
    return false;
  }
  if (vga.family_ == F::kS3 && index >= 0x30 && index <= 0x3F) {
    if (index != 0x38 && vga.crtc_[0x38] != 0x48) return false;
    vga.crtc_[index] = value;
    return index == 0x35;
  }
  return false;  // no such register on this card
}

uint8_t SvgaChips::CrtcRead(const Vga& vga, uint8_t index) {
  if (index <= 0x18) return vga.crtc_[index];
  if (IsEt4000Class(vga.family_) && index >= 0x30 && index <= 0x37) return vga.crtc_[index];
  if (vga.family_ == F::kS3 && index >= 0x30 && index <= 0x3F) return vga.crtc_[index];
  if (vga.family_ == F::kRealtek && index == 0x1F) return 0x2A;  // chip identification
  return 0xFF;
}

bool SvgaChips::MiscWritesBank(AdapterFamily family) {
  return family == F::kVideo7 || family == F::kAheadA || family == F::kEverex;
}

bool SvgaChips::ExtraOut(Vga& vga, uint16_t port, uint8_t value, bool& bank_changed) {
  auto& c = vga.chip_;
  const F family = vga.family_;
  bank_changed = false;
  switch (port) {
    case 0x3CD:
      if (!IsTseng(family)) return false;
      c.port_3cd = value;
      bank_changed = true;
      return true;
    case 0x3BF:
      if (!IsEt4000Class(family)) return false;
      c.port_3bf = value;
      return true;
    case 0x3D8:
      if (!IsEt4000Class(family)) return false;
      c.port_3d8 = value;
      return true;
    case 0x3D0:
      if (family != F::kAheadA) return false;
      c.port_3d0 = value;
      bank_changed = true;
      return true;
    case 0x3D6:
      if (family == F::kChipsOld) {
        if (!(c.port_103 & 0x80)) return false;
        c.ct_index = value;
        return true;
      }
      if (family == F::kPrimus) {
        c.port_3d6 = value;
        bank_changed = true;
        return true;
      }
      if (family == F::kRealtek || family == F::kAvance) {
        c.port_3d6 = value;  // read bank: the window follows the write bank
        return true;
      }
      return false;
    case 0x3D7:
      if (family == F::kChipsOld) {
        if (!(c.port_103 & 0x80)) return false;
        c.ct_regs[c.ct_index] = value;
        bank_changed = c.ct_index == 0x10;
        return true;
      }
      if (family == F::kRealtek || family == F::kAvance) {
        c.port_3d7 = value;
        bank_changed = true;
        return true;
      }
      return false;
    case 0x3DE:
      if (family != F::kOak) return false;
      vga.ext_index_ = value;
      return true;
    case 0x3DF:
      if (family != F::kOak) return false;
      vga.ext_[vga.ext_index_] = value;
      bank_changed = vga.ext_index_ == 0x11;
      return true;
    case 0x1CE:
      if (family != F::kAti) return false;
      vga.ext_index_ = value;
      return true;
    case 0x1CF:
      if (family != F::kAti) return false;
      vga.ext_[vga.ext_index_] = value;
      bank_changed = vga.ext_index_ == 0xB2;
      return true;
    case 0x46E8:
      if (family != F::kChipsOld) return false;
      c.port_46e8 = value;
      return true;
    case 0x46E9: return family == F::kChipsOld;
    case 0x103:
      if (family != F::kChipsOld) return false;
      if (c.port_46e8 & 0x10) c.port_103 = value;  // writable in setup mode only
      return true;
    case 0x104: return family == F::kChipsOld;
    default: return false;
  }
}

bool SvgaChips::ExtraIn(Vga& vga, uint16_t port, uint8_t& value) {
  auto& c = vga.chip_;
  const F family = vga.family_;
  switch (port) {
    case 0x3CD:
      if (!IsTseng(family)) return false;
      value = c.port_3cd;
      return true;
    case 0x3D0:
      if (family != F::kAheadA) return false;
      value = c.port_3d0;
      return true;
    case 0x3D6:
      if (family == F::kChipsOld && (c.port_103 & 0x80)) {
        value = c.ct_index;
        return true;
      }
      if (family == F::kPrimus || family == F::kRealtek || family == F::kAvance) {
        value = c.port_3d6;
        return true;
      }
      return false;
    case 0x3D7:
      if (family == F::kChipsOld && (c.port_103 & 0x80)) {
        value = c.ct_regs[c.ct_index];
        return true;
      }
      if (family == F::kRealtek || family == F::kAvance) {
        value = c.port_3d7;
        return true;
      }
      return false;
    case 0x3DE:
    case 0x1CE:
      if (family != (port == 0x3DE ? F::kOak : F::kAti)) return false;
      value = vga.ext_index_;
      return true;
    case 0x3DF:
    case 0x1CF:
      if (family != (port == 0x3DF ? F::kOak : F::kAti)) return false;
      value = vga.ext_[vga.ext_index_];
      return true;
    case 0x46E8:
      if (family != F::kChipsOld) return false;
      value = c.port_46e8;
      return true;
    case 0x103:
      if (family != F::kChipsOld) return false;
      value = c.port_103;
      return true;
    default: return false;
  }
}

}  // namespace mirl::platform
