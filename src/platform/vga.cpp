// VGA card: video memory, the window at A000h, the standard registers and what the
// screen shows. Ports:
//   3C0h       attribute controller index/data (flip-flop reset by reading 3DAh), 3C1h read
//   3C2h       Miscellaneous Output write (3CCh read); 3C2h read: input status 0
//   3C4h/3C5h  sequencer index/data
//   3C6h       DAC pixel mask
//   3C7h       DAC read index (write); DAC state (read: 03h after a read index, 00h after a
//              write index)
//   3C8h       DAC write index
//   3C9h       DAC data: red, green, blue of one entry (6 bits each), then the next entry
//   3CEh/3CFh  graphics controller index/data
//   3D4h/3D5h  CRT controller index/data (3B4h/3B5h while Misc bit 0 is clear)
//   3DAh       input status 1 (3BAh while Misc bit 0 is clear): bit 3 vertical retrace,
//              bit 0 display disabled (set during the retrace)
// The family's own ports and registers are in svga_chips.cpp.

#include "platform/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/pc.h"
#include "platform/svga_chips.h"
#include "platform/video_bios.h"

namespace mirl::platform {

namespace {

constexpr std::array<std::string_view, kAdapterFamilyCount> kFamilyNames = {
    "paradise",    "vesa",   "trident", "et4000", "video7", "ati",    "ahead-a", "ahead-b",
    "speedstar24", "stb",    "ncr",     "et3000", "everex", "oak",    "ct-old",  "realtek",
    "s3",          "cirrus", "mx68010", "primus", "avance", "compaq", "mx86010",
};

// The standard register files after a mode set: sequencer 00h-04h, graphics controller
// 00h-08h, CRT controller 00h-18h, Miscellaneous Output.
struct ModeRegisters {
  std::array<uint8_t, 5> seq;
  std::array<uint8_t, 9> gc;
  std::array<uint8_t, 25> crtc;
  uint8_t misc;
};

constexpr ModeRegisters kText = {
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    0x67};
constexpr ModeRegisters kPlanar640 = {
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    0xE3};
constexpr ModeRegisters kChained320 = {
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    0x63};
constexpr ModeRegisters kPacked640 = {
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x50, 0x40, 0xE7, 0x04, 0xE3, 0xFF},
    0xE3};

// Attribute controller palette registers 00h-0Fh after a mode set in the 16-colour
// modes: colour c shows DAC entry kAttributePalette[c].
constexpr std::array<uint8_t, 16> kAttributePalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// DAC contents the BIOS loads for the 16-colour modes: the 64 colours of the rgbRGB
// scheme, bit 0/1/2 adding 2/3 of blue/green/red and bit 3/4/5 1/3.
void LoadEgaPalette(std::array<uint8_t, 768>& dac) {
  dac.fill(0);
  for (int i = 0; i < 64; ++i) {
    const int red = ((i >> 2) & 1) * 0x2A + ((i >> 5) & 1) * 0x15;
    const int green = ((i >> 1) & 1) * 0x2A + ((i >> 4) & 1) * 0x15;
    const int blue = (i & 1) * 0x2A + ((i >> 3) & 1) * 0x15;
    dac[3 * i] = static_cast<uint8_t>(red);
    dac[3 * i + 1] = static_cast<uint8_t>(green);
    dac[3 * i + 2] = static_cast<uint8_t>(blue);
  }
}

// DAC contents the BIOS loads for the 256-colour modes: the 16 standard colours, 16
// greys, then three brightnesses x three saturations of a 24-hue circle (blue, magenta,
// red, yellow, green, cyan, back to blue), and 8 blacks.
void LoadDefault256Palette(std::array<uint8_t, 768>& dac) {
  static constexpr uint8_t kEga16[16][3] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
      {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
      {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
      {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
  static constexpr uint8_t kGreys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                         0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  // Levels from the low to the high component of each brightness/saturation block.
  static constexpr uint8_t kLevels[9][5] = {
      {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
      {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
      {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
      {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  dac.fill(0);
  for (int i = 0; i < 16; ++i) {
    std::memcpy(&dac[3 * i], kEga16[i], 3);
    dac[3 * (16 + i)] = dac[3 * (16 + i) + 1] = dac[3 * (16 + i) + 2] = kGreys[i];
  }
  int entry = 32;
  for (const auto& level : kLevels) {
    for (int hue = 0; hue < 24; ++hue) {
      const int step = hue % 4;
      // The channels of each of the six hue segments, as picks from {lo, hi, up, down}:
      // blue to magenta, magenta to red, red to yellow, yellow to green, green to cyan,
      // cyan to blue.
      static constexpr uint8_t kSegments[6][3] = {{2, 0, 1}, {1, 0, 3}, {1, 2, 0},
                                                  {3, 1, 0}, {0, 1, 2}, {0, 3, 1}};
      const uint8_t values[4] = {level[0], level[4], level[step], level[4 - step]};
      const uint8_t* pick = kSegments[hue / 4];
      const uint8_t r = values[pick[0]], g = values[pick[1]], b = values[pick[2]];
      dac[3 * entry] = r;
      dac[3 * entry + 1] = g;
      dac[3 * entry + 2] = b;
      ++entry;
    }
  }
}

void Apply(const ModeRegisters& regs, std::array<uint8_t, 256>& seq, std::array<uint8_t, 256>& gc,
           std::array<uint8_t, 256>& crtc, uint8_t& misc) {
  seq.fill(0);
  gc.fill(0);
  crtc.fill(0);
  std::copy(regs.seq.begin(), regs.seq.end(), seq.begin());
  std::copy(regs.gc.begin(), regs.gc.end(), gc.begin());
  std::copy(regs.crtc.begin(), regs.crtc.end(), crtc.begin());
  misc = regs.misc;
}

}  // namespace

std::optional<AdapterFamily> AdapterFamilyFromName(std::string_view name) {
  for (int i = 0; i < kAdapterFamilyCount; ++i) {
    if (kFamilyNames[static_cast<size_t>(i)] == name) return static_cast<AdapterFamily>(i);
  }
  return std::nullopt;
}

std::string_view AdapterFamilyName(AdapterFamily family) {
  const auto index = static_cast<size_t>(family);
  return index < kFamilyNames.size() ? kFamilyNames[index] : std::string_view{};
}

Vga::Vga(Pc& pc)
    : pc_(pc),
      family_(pc.config().adapter),
      rom_(SvgaChips::BuildRom(family_)),
      vram_(new uint8_t[kVideoMemoryBytes + kWindowBytes]()),
      window_(vram_.get()) {
  Apply(kText, seq_, gc_, crtc_, misc_);
  std::copy(kAttributePalette.begin(), kAttributePalette.end(), attr_.begin());
  LoadEgaPalette(dac_);
}

void Vga::PlaceWindow(uint32_t base) {
  window_base_ = base & (kVideoMemoryBytes - 1);
  window_ = vram_.get() + window_base_;
}

void Vga::UpdateWindow() { PlaceWindow(SvgaChips::WindowBase(*this)); }

void Vga::SetWindowBase(uint32_t offset) { PlaceWindow(offset); }

void Vga::SetRefresh(bool on) {
  ++state_changes_;
  if (on) {
    seq_[1] &= 0xDF;
  } else {
    seq_[1] |= 0x20;
  }
}

void Vga::SetMode(VideoMode mode, bool clear) {
  ++state_changes_;
  MarkWritten(0, kVideoMemoryBytes + kWindowBytes);
  mode_ = mode;
  switch (mode) {
    case VideoMode::kText80x25: Apply(kText, seq_, gc_, crtc_, misc_); break;
    case VideoMode::kVga640x480x16: Apply(kPlanar640, seq_, gc_, crtc_, misc_); break;
    case VideoMode::kVga320x200x256: Apply(kChained320, seq_, gc_, crtc_, misc_); break;
    case VideoMode::kSvga640x480x256: Apply(kPacked640, seq_, gc_, crtc_, misc_); break;
  }
  seq_index_ = gc_index_ = crtc_index_ = 0;
  attr_index_ = 0;
  attr_expect_data_ = false;
  attr_.fill(0);
  if (mode == VideoMode::kText80x25 || mode == VideoMode::kVga640x480x16) {
    std::copy(kAttributePalette.begin(), kAttributePalette.end(), attr_.begin());
    LoadEgaPalette(dac_);
  } else {
    for (uint8_t i = 0; i < 16; ++i) attr_[i] = i;
    LoadDefault256Palette(dac_);
  }
  dac_write_index_ = dac_read_index_ = 0;
  dac_component_ = dac_read_component_ = 0;
  dac_reading_ = false;
  pixel_mask_ = 0xFF;
  SvgaChips::Reset(*this, mode);
  PlaceWindow(0);
  if (clear) {
    std::memset(vram_.get(), 0, kVideoMemoryBytes + kWindowBytes);
    if (mode == VideoMode::kText80x25) {
      for (uint32_t cell = 0; cell < 80u * 25u; ++cell) {
        vram_[2 * cell] = 0x20;
        vram_[2 * cell + 1] = 0x07;
      }
    }
  }
}

bool Vga::CrtcPort(uint16_t port) const {
  // The CRT controller and input status 1 answer at 3Dxh in colour and 3Bxh in
  // monochrome addressing (Misc bit 0).
  return ((port & 0xFFF0) == 0x3D0) == ((misc_ & 0x01) != 0);
}

uint8_t Vga::InputStatus() {
  attr_expect_data_ = false;
  uint64_t now = pc_.NowUs();
  uint64_t frame = FrameOf(now);
  int bit = now - FrameStartUs(frame) < kRetraceUs ? 1 : 0;
  if (bit == last_retrace_bit_) {
    // Polled again with no change: let time run to the bit's next change.
    const uint64_t change = bit ? FrameStartUs(frame) + kRetraceUs : FrameStartUs(frame + 1);
    pc_.NoteFrameWait();
    pc_.WaitUntil(change, WaitReason::kRetrace);
    now = pc_.NowUs();
    frame = FrameOf(now);
    bit = now - FrameStartUs(frame) < kRetraceUs ? 1 : 0;
  }
  last_retrace_bit_ = bit;
  return bit ? 0x09 : 0x00;
}

bool Vga::In(uint16_t port, uint8_t& value) {
  value = 0xFF;
  switch (port) {
    case 0x3C0: value = attr_index_; return true;
    case 0x3C1: value = attr_[attr_index_ & 0x1F]; return true;
    case 0x3C2: value = 0x00; return true;
    case 0x3C3: value = 0x01; return true;
    case 0x3C4: value = seq_index_; return true;
    case 0x3C5: value = SvgaChips::SequencerRead(*this, seq_index_); return true;
    case 0x3C6: value = pixel_mask_; return true;
    case 0x3C7: value = dac_reading_ ? 0x03 : 0x00; return true;
    case 0x3C8: value = dac_write_index_; return true;
    case 0x3C9: {
      value = dac_[3 * dac_read_index_ + dac_read_component_];
      if (++dac_read_component_ == 3) {
        dac_read_component_ = 0;
        ++dac_read_index_;
      }
      return true;
    }
    case 0x3CC: value = misc_; return true;
    case 0x3CE: value = gc_index_; return true;
    case 0x3CF: value = gc_[gc_index_]; return true;
    case 0x3B4:
    case 0x3D4:
      if (!CrtcPort(port)) return false;
      value = crtc_index_;
      return true;
    case 0x3B5:
    case 0x3D5:
      if (!CrtcPort(port)) return false;
      value = SvgaChips::CrtcRead(*this, crtc_index_);
      return true;
    case 0x3BA:
    case 0x3DA:
      if (!CrtcPort(port)) return false;
      value = InputStatus();
      return true;
    default: break;
  }
  if (SvgaChips::ExtraIn(*this, port, value)) return true;
  value = 0xFF;
  return false;
}

bool Vga::Out(uint16_t port, uint8_t value) {
  ++state_changes_;
  switch (port) {
    case 0x3C0:
      if (attr_expect_data_) {
        attr_[attr_index_ & 0x1F] = value;
      } else {
        attr_index_ = value;
      }
      attr_expect_data_ = !attr_expect_data_;
      return true;
    case 0x3C2:
      misc_ = value;
      if (SvgaChips::MiscWritesBank(family_)) UpdateWindow();
      return true;
    case 0x3C3: return true;
    case 0x3C4: seq_index_ = value; return true;
    case 0x3C5:
      if (SvgaChips::SequencerWrite(*this, seq_index_, value)) UpdateWindow();
      return true;
    case 0x3C6: pixel_mask_ = value; return true;
    case 0x3C7:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      dac_reading_ = true;
      return true;
    case 0x3C8:
      dac_write_index_ = value;
      dac_component_ = 0;
      dac_reading_ = false;
      return true;
    case 0x3C9:
      dac_[3 * dac_write_index_ + dac_component_] = value & 0x3F;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_write_index_;
      }
      return true;
    case 0x3CE: gc_index_ = value; return true;
    case 0x3CF:
      if (SvgaChips::GraphicsWrite(*this, gc_index_, value)) UpdateWindow();
      return true;
    case 0x3B4:
    case 0x3D4:
      if (!CrtcPort(port)) return false;
      crtc_index_ = value;
      return true;
    case 0x3B5:
    case 0x3D5:
      if (!CrtcPort(port)) return false;
      if (SvgaChips::CrtcWrite(*this, crtc_index_, value)) UpdateWindow();
      return true;
    default: break;
  }
  bool bank_changed = false;
  if (!SvgaChips::ExtraOut(*this, port, value, bank_changed)) return false;
  if (bank_changed) UpdateWindow();
  return true;
}

void Vga::Render(Frame& out) const {
  switch (mode_) {
    case VideoMode::kText80x25:
      out.width = 640;
      out.height = 400;
      break;
    case VideoMode::kVga320x200x256:
      out.width = 320;
      out.height = 200;
      break;
    case VideoMode::kVga640x480x16:
    case VideoMode::kSvga640x480x256:
      out.width = 640;
      out.height = 480;
      break;
  }
  for (size_t i = 0; i < dac_.size(); ++i) {
    const uint8_t v = dac_[i] & 0x3F;
    out.palette[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
  }
  const size_t count = size_t{out.width} * out.height;
  out.blank = !refresh_on();
  if (out.blank) {
    std::fill(out.pixels.begin(), out.pixels.end(), uint8_t{0});
    return;
  }
  const uint8_t* vram = vram_.get();
  switch (mode_) {
    case VideoMode::kText80x25: RenderText(out); break;
    case VideoMode::kVga640x480x16:
      for (size_t i = 0; i < count; ++i) {
        out.pixels[i] = attr_[vram[i] & 0x0F] & pixel_mask_;
      }
      break;
    case VideoMode::kVga320x200x256:
    case VideoMode::kSvga640x480x256:
      if (pixel_mask_ == 0xFF) {
        std::memcpy(out.pixels.data(), vram, count);
      } else {
        for (size_t i = 0; i < count; ++i) out.pixels[i] = vram[i] & pixel_mask_;
      }
      break;
  }
  std::fill(out.pixels.begin() + static_cast<std::ptrdiff_t>(count), out.pixels.end(), uint8_t{0});
}

void Vga::RenderText(Frame& out) const {
  // 80x25 cells of (character, attribute) from video memory offset 0; attribute bits 0-3
  // foreground, 4-6 background (bit 7 blinks and is not shown).
  const auto& font = VideoBios::Font();
  const uint8_t* vram = vram_.get();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const size_t cell = static_cast<size_t>(row * 80 + column) * 2;
      const uint8_t character = vram[cell];
      const uint8_t attribute = vram[cell + 1];
      const uint8_t fg = attr_[attribute & 0x0F] & pixel_mask_;
      const uint8_t bg = attr_[(attribute >> 4) & 0x07] & pixel_mask_;
      for (int y = 0; y < 16; ++y) {
        const uint8_t bits = font[static_cast<size_t>(character) * 16 + static_cast<size_t>(y)];
        uint8_t* line = &out.pixels[static_cast<size_t>((row * 16 + y) * 640 + column * 8)];
        for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace mirl::platform
