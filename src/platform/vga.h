#pragma once
// VGA and SuperVGA card: 1 MB of video memory, the 64 KB window at A000h, the standard
// VGA registers (sequencer, graphics controller, CRT controller, Miscellaneous Output,
// DAC, input status) and the bank registers of one emulated SuperVGA family.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace mirl::platform {

class Pc;

// The SuperVGA families the card can emulate, in the reader's AdapterId order.
enum class AdapterFamily : uint8_t {
  kParadise = 0,
  kVesa,
  kTrident,
  kEt4000,
  kVideo7,
  kAti,
  kAheadA,
  kAheadB,
  kSpeedstar24,
  kStb,
  kNcr,
  kEt3000,
  kEverex,
  kOak,
  kChipsOld,
  kRealtek,
  kS3,
  kCirrus,
  kMx68010,
  kPrimus,
  kAvance,
  kCompaq,
  kMx86010,
};
inline constexpr int kAdapterFamilyCount = 23;

// Command-line names (`--adapter NAME`): paradise vesa trident et4000 video7 ati ahead-a
// ahead-b speedstar24 stb ncr et3000 everex oak ct-old realtek s3 cirrus mx68010 primus
// avance compaq mx86010.
std::optional<AdapterFamily> AdapterFamilyFromName(std::string_view name);
std::string_view AdapterFamilyName(AdapterFamily family);

// What the screen shows, as the hosts present it and the headless host writes it to PNG.
struct Frame {
  uint16_t width = 0;   // 640 (modes 12h and SuperVGA), 320 (13h), 640 (text: 80x8)
  uint16_t height = 0;  // 480, 200, 400 (text: 25x16)
  bool blank = false;   // refresh off: the screen shows black
  std::array<uint8_t, 640 * 480> pixels{};  // palette indices, row by row
  std::array<uint8_t, 768> palette{};       // 8-bit RGB per index: (v << 2) | (v >> 4)
};

enum class VideoMode : uint8_t {
  kText80x25 = 0x03,
  kVga640x480x16 = 0x12,
  kVga320x200x256 = 0x13,
  kSvga640x480x256 = 0xFF,  // the family's own 640x480x256 mode, whatever its number
};

class Vga {
 public:
  static constexpr uint32_t kVideoMemoryBytes = 1u << 20;
  static constexpr uint32_t kWindowBytes = 65536;

  explicit Vga(Pc& pc);

  // The 64 KB window at segment A000h: video memory from the bank the emulated chip's
  // registers select. The pointer changes when the bank changes; fetch it after every
  // bank switch. Reads and writes go to the same bank. A bank register may place the
  // window up to the last 4 KB of video memory; what lies beyond the end of video memory
  // there is scratch that is never shown.
  //
  // Write tracking: fetching the window counts as writing the 4 KB pages it covers, so a
  // pointer from Window() may be written until the next frame boundary (the hosts look at
  // what changed there); code that writes after a wait fetches it again.
  uint8_t* Window() {
    MarkWritten(window_base_, kWindowBytes);
    return window_;
  }
  uint32_t WindowBase() const { return window_base_; }  // video memory offset of window offset 0

  // Whole video memory (tests, screenshots); the writable view counts as writing all of it.
  uint8_t* video_memory() {
    MarkWritten(0, kVideoMemoryBytes);
    return vram_.get();
  }
  const uint8_t* video_memory() const { return vram_.get(); }

  // What may have changed on the screen since the host last asked, so that an unchanged
  // frame costs no comparison: every write to the card's ports, a mode set, a refresh
  // change or a writable view of the DAC advances `state_changes`; the written pages are
  // the 4 KB pages of video memory handed out for writing since the last
  // TakeWrittenPages, which returns one flag per page and clears them.
  static constexpr uint32_t kPageBytes = 4096;
  static constexpr uint32_t kPages = (kVideoMemoryBytes + kWindowBytes) / kPageBytes;
  uint64_t state_changes() const { return state_changes_; }
  // How often video memory has been handed out for writing (Window(), video_memory()):
  // while it and state_changes stay the same, nothing on the card has changed.
  uint64_t memory_handouts() const { return memory_handouts_; }
  std::array<bool, kPages> TakeWrittenPages() {
    std::array<bool, kPages> pages{};
    for (uint32_t page = 0; page < kPages; ++page)
      pages[page] = ((written_[page / 64] >> (page % 64)) & 1) != 0;
    written_.fill(0);
    return pages;
  }

  // The video BIOS ROM image at segment C000h (32 KB) with the emulated family's
  // signatures.
  const uint8_t* rom() const { return rom_.data(); }

  // Port access, dispatched here by the Pc for every port; the card answers 3B0h-3DFh
  // (the monochrome or colour half by Miscellaneous Output bit 0) and its family's extra
  // ports (46E8h, 103h, 1CEh/1CFh, ...). Returns false when the port is not the card's;
  // `value` is then FFh.
  bool In(uint16_t port, uint8_t& value);
  bool Out(uint16_t port, uint8_t value);

  // Used by the video BIOS.
  void SetMode(VideoMode mode, bool clear);  // resets registers to the mode's defaults
  VideoMode mode() const { return mode_; }
  // Video refresh: sequencer register 01h bit 5 (screen off), as BIOS function 12h/36h
  // sets it.
  void SetRefresh(bool on);
  bool refresh_on() const { return (seq_[1] & 0x20) == 0; }
  std::array<uint8_t, 768>& dac() {  // 6-bit values
    ++state_changes_;
    return dac_;
  }
  const std::array<uint8_t, 768>& dac() const { return dac_; }
  // Sets the window base directly to a video memory offset (VESA window control). The
  // window stays there until the next mode set or bank register write.
  void SetWindowBase(uint32_t offset);

  // Register files, for the video BIOS and tests.
  uint8_t sequencer(uint8_t index) const { return seq_[index]; }
  uint8_t graphics(uint8_t index) const { return gc_[index]; }
  uint8_t crtc(uint8_t index) const { return crtc_[index]; }
  uint8_t misc_output() const { return misc_; }
  uint8_t attribute(uint8_t index) const { return attr_[index & 0x1F]; }
  uint8_t pixel_mask() const { return pixel_mask_; }

  // What the screen shows now.
  void Render(Frame& out) const;

  AdapterFamily family() const { return family_; }

 private:
  void UpdateWindow();  // window base from the family's bank registers
  void PlaceWindow(uint32_t base);
  uint8_t InputStatus();  // port 3DAh / 3BAh
  bool CrtcPort(uint16_t port) const;
  void RenderText(Frame& out) const;
  // Sets the flags of the pages [offset, offset + bytes) touches, a word of flags at a time.
  void MarkWritten(uint32_t offset, uint32_t bytes) {
    ++memory_handouts_;
    uint32_t page = offset / kPageBytes;
    const uint32_t end = (offset + bytes + kPageBytes - 1) / kPageBytes;
    while (page < end) {
      const uint32_t in_word = std::min<uint32_t>(64 - page % 64, end - page);
      const uint64_t bits =
          in_word == 64 ? ~uint64_t{0} : ((uint64_t{1} << in_word) - 1) << (page % 64);
      written_[page / 64] |= bits;
      page += in_word;
    }
  }

  Pc& pc_;
  // The emulated family and its ROM, from the Pc's configuration (which the Pc holds
  // before it builds its devices).
  const AdapterFamily family_;
  const std::array<uint8_t, 32768> rom_;
  std::unique_ptr<uint8_t[]> vram_;  // video memory and a window's worth of scratch
  uint8_t* window_ = nullptr;
  std::array<uint8_t, 768> dac_{};
  std::array<uint8_t, 256> seq_{};
  std::array<uint8_t, 256> gc_{};
  std::array<uint8_t, 256> crtc_{};
  std::array<uint8_t, 32> attr_{};
  std::array<uint8_t, 256> ext_{};  // indexed extended registers (ATI 1CEh/1CFh, Oak 3DEh/3DFh)
  uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, ext_index_ = 0, attr_index_ = 0;
  bool attr_expect_data_ = false;
  uint8_t misc_ = 0x67;
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0, dac_component_ = 0;
  uint8_t dac_read_component_ = 0;
  bool dac_reading_ = false;  // 3C7h: the last index written was the read index
  uint8_t pixel_mask_ = 0xFF;
  uint32_t window_base_ = 0;
  uint64_t state_changes_ = 0;
  uint64_t memory_handouts_ = 0;
  std::array<uint64_t, (kPages + 63) / 64> written_{};  // one bit per page
  VideoMode mode_ = VideoMode::kText80x25;
  // Retrace polling: a read of 3DAh that would return the same retrace bit as the read
  // before lets time run on to the bit's next change, so WaitRetrace never spins.
  int last_retrace_bit_ = -1;
  // Chip state that is not a plain indexed register lives with the family code.
  struct ChipState {
    uint8_t port_3cd = 0, port_3bf = 0, port_3d8 = 0, port_3d6 = 0, port_3d7 = 0, port_3d0 = 0,
            port_46e8 = 0, port_103 = 0;
    bool trident_new_mode = true;  // SC 0Bh read: new register set; write: old
    uint8_t trident_bank = 0;      // SC 0Eh of the new register set, as decoded
    uint8_t trident_old_0e = 0;    // SC 0Eh of the old register set
    uint8_t ct_index = 0;
    std::array<uint8_t, 256> ct_regs{};
  } chip_;
  friend struct SvgaChips;
};

}  // namespace mirl::platform
