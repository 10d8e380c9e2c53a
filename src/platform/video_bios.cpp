// Video BIOS, interrupt 10h, and the VESA BIOS extension. Functions:
//   00h     set video mode (03h, 12h, 13h, the family's 640x480x256 number; bit 7 keeps
//           video memory)
//   0070h   Everex extended mode set (Everex cards), BL = 30h or 31h: 640x480x256
//   02h/03h set / read the cursor position of page 0
//   0Eh     teletype output
//   13h     write string
//   1012h   set a block of DAC registers; 1017h read a block
//   12h     BL = 36h: video refresh control
//   1A00h   read display combination
//   4F01h   VESA mode information (100h, 101h); 4F02h set VESA mode 101h; 4F03h current
//           mode; 4F05h window control (window A, 4 KB granularity)
// Text output works in modes 03h (character cells) and 12h (the 8x16 font drawn into
// video memory, one byte per pixel); everything written also goes to the host console.

#include "platform/video_bios.h"

#include <cstring>

#include "platform/pc.h"
#include "platform/svga_chips.h"

namespace mirl::platform {

namespace {

constexpr uint16_t kVesaOk = 0x004F;
constexpr uint16_t kVesaFailed = 0x014F;
constexpr uint32_t kVesaGranularity = 4096;
constexpr uint8_t kEverexModeNumbers[] = {0x30, 0x31};

}  // namespace

VideoBios::VideoBios(Pc& pc) : pc_(pc) {}

void VideoBios::EnterMode(VideoMode mode, uint8_t number, bool clear) {
  pc_.vga.SetMode(mode, clear);
  cursor_ = {};
  bios_mode_ = number;
  vesa_mode_ = 0;
  pc_.host().VideoModeChanged(pc_);
}

bool VideoBios::SetStandardOrFamilyMode(uint8_t number, bool clear) {
  switch (number) {
    case 0x03: EnterMode(VideoMode::kText80x25, number, clear); return true;
    case 0x12: EnterMode(VideoMode::kVga640x480x16, number, clear); return true;
    case 0x13: EnterMode(VideoMode::kVga320x200x256, number, clear); return true;
    default: break;
  }
  const uint8_t own = SvgaChips::ModeNumber(pc_.vga.family());
  if (own == 0 || number != own) return false;  // another family's number: unknown here
  EnterMode(VideoMode::kSvga640x480x256, number, clear);
  return true;
}

void VideoBios::SetMode(uint8_t mode) { SetStandardOrFamilyMode(mode & 0x7F, (mode & 0x80) == 0); }

void VideoBios::EverexSetMode(uint8_t mode) {
  if (pc_.vga.family() != AdapterFamily::kEverex) {
    SetMode(0x70);  // other BIOSes see function 00h with mode 70h
    return;
  }
  for (uint8_t number : kEverexModeNumbers) {
    if ((mode & 0x7F) == number) {
      EnterMode(VideoMode::kSvga640x480x256, number, (mode & 0x80) == 0);
      return;
    }
  }
}

void VideoBios::SetCursor(CursorPosition position) { cursor_ = position; }

CursorPosition VideoBios::GetCursor() const { return cursor_; }

uint8_t VideoBios::Rows() const { return pc_.vga.mode() == VideoMode::kVga640x480x16 ? 30 : 25; }

void VideoBios::DrawCell(uint8_t row, uint8_t column, uint8_t character, int attribute) {
  uint8_t* vram = pc_.vga.video_memory();
  switch (pc_.vga.mode()) {
    case VideoMode::kText80x25: {
      uint8_t* cell = vram + (row * 80u + column) * 2u;
      cell[0] = character;
      if (attribute >= 0) cell[1] = static_cast<uint8_t>(attribute);
      break;
    }
    case VideoMode::kVga640x480x16: {
      // Set bits in the colour, clear bits in colour 0; colour bit 7 XORs instead.
      const uint8_t colour = static_cast<uint8_t>(attribute < 0 ? 0x07 : attribute);
      const bool exclusive_or = (colour & 0x80) != 0;
      const uint8_t* glyph = &Font()[character * 16u];
      for (uint32_t y = 0; y < 16; ++y) {
        uint8_t* line = vram + (row * 16u + y) * 640u + column * 8u;
        for (uint32_t x = 0; x < 8; ++x) {
          const bool set = (glyph[y] & (0x80u >> x)) != 0;
          if (exclusive_or) {
            if (set) line[x] = static_cast<uint8_t>((line[x] ^ colour) & 0x0F);
          } else {
            line[x] = set ? (colour & 0x0F) : 0;
          }
        }
      }
      break;
    }
    default: break;  // no BIOS text in the 256-colour modes
  }
}

void VideoBios::ScrollUp() {
  uint8_t* vram = pc_.vga.video_memory();
  switch (pc_.vga.mode()) {
    case VideoMode::kText80x25:
      std::memmove(vram, vram + 160, 160u * 24u);
      for (uint32_t i = 0; i < 80; ++i) {
        vram[160u * 24u + 2 * i] = 0x20;
        vram[160u * 24u + 2 * i + 1] = 0x07;
      }
      break;
    case VideoMode::kVga640x480x16:
      std::memmove(vram, vram + 640u * 16u, 640u * (480u - 16u));
      std::memset(vram + 640u * (480u - 16u), 0, 640u * 16u);
      break;
    default: break;
  }
}

void VideoBios::PutCharacter(uint8_t character, int attribute) {
  const uint8_t rows = Rows();
  switch (character) {
    case 0x07: return;  // BEL
    case 0x08:          // BS
      if (cursor_.column > 0) --cursor_.column;
      return;
    case 0x0D: cursor_.column = 0; return;
    case 0x0A: break;
    default:
      DrawCell(cursor_.row, cursor_.column, character, attribute);
      if (++cursor_.column < 80) return;
      cursor_.column = 0;
      break;
  }
  // Line feed, or a wrap past column 79.
  if (cursor_.row + 1 < rows) {
    ++cursor_.row;
  } else {
    ScrollUp();
  }
}

void VideoBios::Teletype(uint8_t character, uint8_t colour) {
  // In text mode the character takes the cell's attribute; in mode 12h `colour`.
  PutCharacter(character, pc_.vga.mode() == VideoMode::kText80x25 ? -1 : colour);
  pc_.ConsoleBytes(&character, 1);
}

void VideoBios::WriteString(uint8_t mode, uint8_t attribute, CursorPosition at, const uint8_t* text,
                            uint16_t length) {
  const CursorPosition saved = cursor_;
  const bool with_attributes = (mode & 0x02) != 0;
  cursor_ = at;
  uint8_t console[256];
  size_t pending = 0;
  // `length` counts characters; with attributes the text holds 2 * length bytes.
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t character = with_attributes ? text[2 * i] : text[i];
    const uint8_t cell_attribute = with_attributes ? text[2 * i + 1] : attribute;
    PutCharacter(character, cell_attribute);
    console[pending++] = character;
    if (pending == sizeof console) {
      pc_.ConsoleBytes(console, pending);
      pending = 0;
    }
  }
  pc_.ConsoleBytes(console, pending);
  if ((mode & 0x01) == 0) cursor_ = saved;
}

void VideoBios::SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) {
  auto& dac = pc_.vga.dac();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = (first + i) & 0xFF;
    for (uint32_t c = 0; c < 3; ++c) dac[3 * entry + c] = rgb[3 * i + c] & 0x3F;
  }
}

void VideoBios::GetDacBlock(uint16_t first, uint16_t count, uint8_t* rgb) const {
  const auto& dac = pc_.vga.dac();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = (first + i) & 0xFF;
    for (uint32_t c = 0; c < 3; ++c) rgb[3 * i + c] = dac[3 * entry + c];
  }
}

uint8_t VideoBios::RefreshControl(uint8_t off) {
  if (off == 0) pc_.vga.SetRefresh(true);
  if (off == 1) pc_.vga.SetRefresh(false);
  return 0x12;
}

uint8_t VideoBios::DisplayCombination(uint8_t& active_display) const {
  active_display = 0x08;  // VGA with a colour display
  return 0x1A;
}

uint16_t VideoBios::VesaModeInformation(uint16_t mode, uint8_t* info_256_bytes) {
  const VesaSupport vesa = pc_.config().vesa;
  if (vesa == VesaSupport::kAbsent) return 0x4F01;
  const uint16_t number = mode & 0x1FF;
  if (number != 0x100 && number != 0x101) return kVesaFailed;
  uint8_t* info = info_256_bytes;
  std::memset(info, 0, 256);
  auto word = [info](size_t at, uint16_t value) {
    info[at] = static_cast<uint8_t>(value);
    info[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  const uint16_t height = number == 0x100 ? 400 : 480;
  word(0x00, 0x001B);  // supported, extended information, colour, graphics
  // Window A: present, writable, and readable unless the BIOS says otherwise.
  info[0x02] = vesa == VesaSupport::kWindowNotReadable ? 0x05 : 0x07;
  info[0x03] = 0x00;  // no window B
  word(0x04, kVesaGranularity / 1024);
  word(0x06, 64);  // window size in KB
  word(0x08, 0xA000);
  word(0x0A, 0x0000);
  word(0x10, 640);  // bytes per scan line
  word(0x12, 640);
  word(0x14, height);
  info[0x16] = 8;
  info[0x17] = 16;
  info[0x18] = 1;  // planes
  info[0x19] = 8;  // bits per pixel
  info[0x1A] = 1;  // banks
  info[0x1B] = 4;  // packed pixel
  info[0x1C] = 0;
  info[0x1D] = static_cast<uint8_t>(Vga::kVideoMemoryBytes / (640u * height) - 1);
  info[0x1E] = 1;
  return kVesaOk;
}

uint16_t VideoBios::VesaSetMode(uint16_t mode) {
  if (pc_.config().vesa == VesaSupport::kAbsent) return 0x4F02;
  if ((mode & 0x3FFF) != 0x101) return kVesaFailed;
  // No BIOS mode number stands for VESA mode 101h; 4F03h reports it as 101h.
  EnterMode(VideoMode::kSvga640x480x256, 0x7F, (mode & 0x8000) == 0);
  vesa_mode_ = 0x101;
  return kVesaOk;
}

uint16_t VideoBios::VesaCurrentMode(uint16_t& mode) {
  if (pc_.config().vesa == VesaSupport::kAbsent) return 0x4F03;
  mode = vesa_mode_ != 0 ? vesa_mode_ : bios_mode_;
  return kVesaOk;
}

uint16_t VideoBios::VesaWindowControl(uint8_t window, uint16_t position) {
  if (pc_.config().vesa == VesaSupport::kAbsent) return 0x4F05;
  if (window != 0) return kVesaFailed;  // window A only
  const uint32_t base = uint32_t{position} * kVesaGranularity;
  if (base >= Vga::kVideoMemoryBytes) return kVesaFailed;
  pc_.vga.SetWindowBase(base);
  return kVesaOk;
}

}  // namespace mirl::platform
