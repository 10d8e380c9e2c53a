#include "control/startup.h"

#include <cstring>
#include <memory>

#include "content/archive.h"
#include "content/export.h"
#include "content/screen_store.h"
#include "control/menu.h"
#include "control/title_screen.h"
#include "display/adapter_menu.h"
#include "display/modes.h"
#include "display/pointer.h"
#include "music/music.h"
#include "platform/pc.h"
#include "state/program.h"
#include "xms/xms.h"

#include "forbidden.h"

namespace mirl {

namespace {

constexpr uint8_t kDecompressing[] = "Decompressing modul$";
constexpr uint8_t kNoXmsDriver[] =
    "Nincs XMS Driver a mem\xA2ri\xA0"
    "ban!\r\n$";

// A close request of the host (window close, Ctrl-C, the end of a headless script) takes
// the way out of the quit button, the music stopped first.
void OnBreak(void* program) { QuitProgram(*static_cast<Program*>(program)); }

}  // namespace

void CheckCommandLine(Program& p) {
  const auto& psp = p.pc.dos.psp();
  if (psp[0x80] != 2 || psp[0x82] != 'M') return;
  p.pc.dos.PrintString(kDecompressing);
  UnpackModuleToDisk(p);
  p.pc.dos.Exit(0);
}

void CheckExtendedMemory(Program& p) {
  if (XmsDetect(p) != 0xFFFF) return;
  p.pc.dos.PrintString(kNoXmsDriver);
  p.pc.dos.Exit(0);
}

void PrepareSettings(Program& p) {
  auto& dos = p.pc.dos;
  auto& c = p.control;
  // 1. Mode 12h: what this step prints is shown there.
  p.pc.video_bios.SetMode(0x12);
  // 2. The program's directory, tested by changing into it.
  auto& saved = c.SavedDirectory;
  saved.fill(0);
  saved[0] = static_cast<char>('A' + dos.CurrentDrive());
  saved[1] = ':';
  saved[2] = '\\';
  char current[64] = {};
  dos.GetCurrentDirectory(0, current);
  std::memcpy(saved.data() + 3, current, std::min<size_t>(std::strlen(current), saved.size() - 4));
  if (dos.ChangeDirectory(kProgramDirectory) != platform::DosError::kNone)
    dos.MakeDirectory(kProgramDirectory);
  dos.ChangeDirectory(saved.data());
  // 3. The settings file.
  auto& buffer = c.SettingsBuffer;
  buffer.fill(0);
  const auto opened = dos.Open(kSettingsFile, 0);
  if (opened.ok()) {
    const auto handle = static_cast<uint16_t>(opened.value);
    dos.Read(handle, buffer.data(), 4);  // a short file leaves the missing bytes 0
    dos.Close(handle);
    c.AdapterId = buffer[0];
    p.music.MusicEnabled = buffer[1] != 0 ? 1 : 0;
    c.ModeWord = static_cast<uint16_t>(buffer[2] | (buffer[3] << 8));
  } else {
    // 4. The first run: the music question, the adapter menu, the settings written.
    AskForMusic(p);
    ChooseAdapter(p);
    buffer = {c.AdapterId, p.music.MusicEnabled, static_cast<uint8_t>(c.ModeWord),
              static_cast<uint8_t>(c.ModeWord >> 8)};
    // The record is written under the temporary name and renamed (see FinishTemporaryFile).
    const auto created = CreateTemporaryFile(p);
    if (created.ok()) {
      const auto handle = static_cast<uint16_t>(created.value);
      const auto written = dos.Write(handle, buffer.data(), 4);
      const bool closed = dos.Close(handle) == platform::DosError::kNone;
      FinishTemporaryFile(p, kSettingsFile, written.ok() && written.value == 4 && closed);
    }
  }
  // 5. With music wanted, the module on the hard disk.
  if (p.music.MusicEnabled != 0) {
    const auto module = dos.Open(kModuleFile, 0);
    if (module.ok()) {
      dos.Close(static_cast<uint16_t>(module.value));
    } else {
      p.pc.video_bios.SetMode(0x12);
      dos.PrintString(kDecompressing);
      UnpackModuleToDisk(p);
    }
  }
  // 6. The 640x480x256 mode.
  SetVideoMode(p);
}

void QuitProgram(Program& p) {
  StopMusic(p);
  MouseRestoreSpeed(p);
  XmsFree(p, p.display.ScreenStoreHandle);
  p.pc.video_bios.SetMode(0x03);
  p.pc.dos.Exit(0);
}

void RunProgram(Program& p) {
  p.pc.SetBreakHandler(&OnBreak, &p);
  p.control.PspSegment = p.pc.dos.GetPspSegment();
  CheckCommandLine(p);
  CheckExtendedMemory(p);
  PrepareSettings(p);
  BuildScreenStore(p);
  MouseSetup(p);
  ShowTitleScreen(p);
  StartMusic(p);
  RestoreScreen(p);
  MenuLoop(p);
}

}  // namespace mirl
