#include "content/screen_store.h"

#include "content/pcx_pictures.h"
#include "display/modes.h"
#include "display/palette.h"
#include "platform/pc.h"
#include "state/program.h"
#include "xms/xms.h"

#include "forbidden.h"

namespace mirl {

namespace {

constexpr uint32_t kVideoWindow = 0xA0000000;  // A000h:0000h as a real-mode address
constexpr uint32_t kPiece = 65536;

// Copies the store's pieces 0 to 3 whole and `last_piece_bytes` of piece 4 to the screen.
void CopyStoreToScreen(Program& p, uint32_t last_piece_bytes) {
  const uint16_t handle = p.display.ScreenStoreHandle;
  for (uint8_t k = 0; k < 4; ++k) {
    SelectBank(p, k);
    FillXmsMoveRecord(p, kPiece, handle, uint32_t{k} << 16, 0, kVideoWindow);
    XmsMove(p);
  }
  SelectBank(p, 4);
  FillXmsMoveRecord(p, last_piece_bytes, handle, uint32_t{4} << 16, 0, kVideoWindow);
  XmsMove(p);
}

}  // namespace

void BuildScreenStore(Program& p) {
  // 1. The result is kept without a test: FFFFh makes every later move fail quietly.
  p.display.ScreenStoreHandle = XmsAllocate(p, 320);
  ScreenOff(p);
  ShowPcxItem(p, p.issue.archive_index.menuPictureOffset);
  const uint16_t handle = p.display.ScreenStoreHandle;
  for (uint8_t k = 0; k < 4; ++k) {
    SelectBank(p, k);
    FillXmsMoveRecord(p, kPiece, 0, kVideoWindow, handle, uint32_t{k} << 16);
    XmsMove(p);
  }
  SelectBank(p, 4);
  FillXmsMoveRecord(p, 45100, 0, kVideoWindow, handle, uint32_t{4} << 16);  // B02Ch
  XmsMove(p);
  ClearScreen(p);
  ScreenOn(p);
}

void RestoreScreen(Program& p) {
  LoadPalette(p, p.issue.menu_palette);
  CopyStoreToScreen(p, 45100);
}

void RestoreScreenBand(Program& p) { CopyStoreToScreen(p, 4000); }  // FA0h

}  // namespace mirl
