/*
 * Each call goes straight to the XMS driver, and a move takes its arguments from the one record in
 * Program, so FillXmsMoveRecord must run before XmsMove.
 */
#include "xms/xms.h"

#include "platform/pc.h"
#include "state/program.h"

#include "forbidden.h"

namespace mirl {

namespace {
// Low byte first whatever the host's byte order: 0x00012C00 is stored as 00 2C 01 00.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

uint16_t XmsDetect(Program& p) {
  // Multiplex interrupt 2Fh, 4300h: installation check; 4310h: the driver's entry.
  if (p.pc.xms.InstallationCheck() != 0x80) return 0xFFFF;
  // Without a driver this is not reached and XmsEntry keeps its earlier value.
  p.xms.XmsEntry = p.pc.xms.EntryPoint();
  return p.pc.xms.GetVersion().ax;  // function 00h
}

uint16_t XmsAllocate(Program& p, uint16_t size_kb) {
  const auto r = p.pc.xms.Allocate(size_kb);  // function 09h
  return r.ax == 1 ? r.dx : 0xFFFF;
}

uint16_t XmsMove(Program& p) { return p.pc.xms.Move(p.xms.XmsMoveRecord.data()).ax; }  // 0Bh

uint16_t XmsFree(Program& p, uint16_t handle) { return p.pc.xms.Free(handle).ax; }  // 0Ah

void FillXmsMoveRecord(Program& p, uint32_t length, uint16_t source_handle, uint32_t source_offset,
                       uint16_t destination_handle, uint32_t destination_offset) {
  // Packed without padding, 4 + 2 + 4 + 2 + 4 bytes fill the record's 16 exactly; with handle 0,
  // XMS reads the offset as a real-mode segment:offset pointer.
  uint8_t* r = p.xms.XmsMoveRecord.data();
  Put32(r, length);
  Put16(r + 4, source_handle);
  Put32(r + 6, source_offset);
  Put16(r + 10, destination_handle);
  Put32(r + 12, destination_offset);
}

}  // namespace mirl
