/*
 * Puts up a text menu of video adapters in mode 12h, waits for a key and stores the chosen index
 * with its mode word in the program's control state. The probes run before the list is shown and
 * only print what they recognise; the choice rests on the key alone. Text takes two routes:
 * WriteAtCursor needs a NUL-terminated string and a colour, while Print needs a '$' at the end, so
 * a string made for one does not suit the other.
 */
#include "display/adapter_menu.h"

#include <array>
#include <cstring>
#include <string>

#include "display/modes.h"
#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {

// The position is the adapter id: it must agree with the key at the start of the text and with the
// row of ModeTable.
constexpr std::array<const char*, 23> kEntries = {
    "0. WD PARADiSE",
    "1. VESA",
    "2. TRiDENT",
    "3. ET-4000 COMPATiBLES",
    "4. ViDEO 7",
    "5. ATi",
    "6. AHEAD A",
    "7. AHEAD B",
    "8. DiAMOND SPEEDSTAR 24",
    "9. STB",
    "A. NCR",
    "B. ET-3000 COMPATiBLES",
    "C. EVEREX",
    "D. OAK",
    "E. CHiPS & TECH OLD",
    "F. REALTEK",
    "G. S3 805/801/865/911",
    "H. CiRRUS LOGiC, AVGA",
    "i. MX-68010",
    "J. PRiMUS P-2000",
    "K. AVANCE AL-2101",
    "L. OLD COMPAQ",
    "M. MX-86010 v2.0",
};

constexpr char kHeader[] = "\n\r\n\rCHOOSE A VGA CARD:";
constexpr char kDetected[] = "\n\rDETECTED:          ";
constexpr char kVesaLine[] = "\n\r                   VESA COMPATiBLE SVGA\n\r$";
constexpr char kVesaWarning[] =
    "\n\rDON'T SELECT VESA NOW, BECAUSE UNABLE TO READ FROM THE WiNDOW A.\n\r"
    "PLEASE LOAD A BETTER VESA DRiVER, iF YOU WANNA SELECT VESA !";

// The fixed menu text, '$'-terminated: twelve rows of a lead-in, the left entry padded to
// 27 characters and the right one to 21, then the Esc line.
std::string MenuList() {
  std::string s;
  // resize also cuts, so an entry longer than its column loses its tail; the longest ones on the
  // right fill all 21.
  auto padded = [](const char* text, size_t width) {
    std::string t = text;
    t.resize(width, ' ');
    return t;
  };
  for (int k = 0; k < 12; ++k) {
    // Row 0 continues the 18-character header line, so one space brings it to column 19, where the
    // other rows start.
    s += k == 0 ? std::string(1, ' ') : std::string(19, ' ');
    s += padded(kEntries[static_cast<size_t>(k)], 27);
    s += k < 11 ? padded(kEntries[static_cast<size_t>(k + 12)], 21) : std::string(21, ' ');
    s += "\n\r";
  }
  s += "\n\r\n\r" + std::string(46, ' ') + "ESC. QUiTS NOW\n\r$";
  return s;
}

// The BIOS write-string call (function 13h, mode 1: the cursor moves along) at the cursor.
void WriteAtCursor(Program& p, const char* text, uint8_t colour) {
  auto& bios = p.pc.video_bios;
  bios.WriteString(1, colour, bios.GetCursor(), reinterpret_cast<const uint8_t*>(text),
                   static_cast<uint16_t>(std::strlen(text)));
}

void Print(Program& p, const char* dollar_text) {
  p.pc.dos.PrintString(reinterpret_cast<const uint8_t*>(dollar_text));
}

// Bit 0 of the miscellaneous output register tells whether the CRTC answers at the colour or the
// monochrome address.
uint16_t CrtcPort(Program& p) { return (p.pc.In8(0x3CC) & 0x01) != 0 ? 0x3D4 : 0x3B4; }

bool IsTrident(Program& p) {
  auto& pc = p.pc;
  pc.Out16(0x3C4, 0x000E);               // SC 0Eh <- 00h
  const uint16_t kept = pc.In16(0x3C5);  // 3C5h and 3C6h together
  // The word write also zeroes 3C6h, the DAC's pixel mask, which is why both bytes are kept and
  // put back.
  pc.Out16(0x3C5, 0x0000);
  const uint8_t second = pc.In8(0x3C5);
  pc.Out16(0x3C5, kept);
  return (second & 0x0F) == 2;
}

// The array type admits only four-character literals; their NUL is not compared.
bool RomHas(Program& p, uint16_t offset, const char (&signature)[5]) {
  return std::memcmp(p.pc.vga.rom() + offset, signature, 4) == 0;
}

}  // namespace

void ChooseAdapter(Program& p) {
  p.pc.video_bios.SetMode(0x12);
  DetectAdapter(p);
  WriteAtCursor(p, kHeader, 3);
  static const std::string list = MenuList();
  Print(p, list.c_str());
  int id = -1;
  while (id < 0) {
    const uint8_t key = p.pc.dos.ReadKeyNoEcho();  // DOS function 08h, no echo
    if (key == platform::ascii::kEsc) {
      p.pc.video_bios.SetMode(0x03);
      p.pc.dos.Exit(0);
    }
    // Digits give 0 to 9 and letters 10 to 22, so 'M' (4Dh - 37h) is 22, the last entry. Other
    // keys leave id at -1 and the loop reads again.
    if (key >= '0' && key <= '9') id = key - 0x30;
    else if (key >= 'A' && key <= 'M') id = key - 0x37;
    else if (key >= 'a' && key <= 'm') id = key - 0x57;
  }
  p.control.AdapterId = static_cast<uint8_t>(id);
  p.control.ModeWord = ModeTable[static_cast<size_t>(id)];
}

void DetectAdapter(Program& p) {
  auto& pc = p.pc;
  WriteAtCursor(p, kDetected, 3);
  if (IsTrident(p)) {
    Print(p, "TRiDENT SVGA$");
  } else if (RomHas(p, 0x007D, "VGA=")) {
    Print(p, "PARADiSE SVGA$");
  } else if (RomHas(p, 0x0025, "AHEA")) {
    Print(p, "AHEAD SVGA$");
  } else {
    // Tests whether 3CDh holds a written value; the old one returns before anything is printed.
    const uint8_t kept = pc.In8(0x3CD);
    pc.Out8(0x3CD, 0x55);
    const uint8_t back = pc.In8(0x3CD);
    pc.Out8(0x3CD, kept);
    const uint16_t crtc = CrtcPort(p);
    if (back == 0x55) {
      pc.Out8(crtc, 0x33);
      const uint8_t noted = pc.In8(static_cast<uint16_t>(crtc + 1));
      // Flipping the low four bits guarantees a value unlike the old one, such as 00h to 0Fh, so a
      // match shows that the register stores writes.
      const uint8_t written = static_cast<uint8_t>(noted ^ 0x0F);
      pc.Out8(static_cast<uint16_t>(crtc + 1), written);
      const uint8_t read = pc.In8(static_cast<uint16_t>(crtc + 1));
      pc.Out8(static_cast<uint16_t>(crtc + 1), noted);
      Print(p, read == written ? "TSENG ET-4000 SVGA$" : "TSENG ET-3000 SVGA$");
    } else {
      pc.Out8(crtc, 0x1F);
      const uint8_t value = pc.In8(static_cast<uint16_t>(crtc + 1));
      pc.Out8(static_cast<uint16_t>(crtc + 1), value);
      if (pc.In8(static_cast<uint16_t>(crtc + 1)) == 0x2A) Print(p, "REALTEK SVGA$");
    }
  }
  uint16_t mode = 0;
  // AL = 4Fh means the VESA function is supported.
  if ((pc.video_bios.VesaCurrentMode(mode) & 0xFF) == 0x4F) {
    Print(p, kVesaLine);
    std::array<uint8_t, 256> info{};
    pc.video_bios.VesaModeInformation(0x100, info.data());
    // Byte 2 holds window A's attributes: 07h is present, readable and writable. A buffer left
    // zeroed also brings the warning.
    if (info[2] != 0x07) WriteAtCursor(p, kVesaWarning, 4);
  } else {
    Print(p, "UNKNOWN SVGA$");
  }
}

}  // namespace mirl
