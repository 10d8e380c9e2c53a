#pragma once
// The thin layer over the XMS driver: find it, allocate one block, move between the block
// and the video window, free it. Results pass through as the driver gives them.

#include <cstdint>

namespace mirl {

struct Program;

// FFFFh when no driver is installed; otherwise the driver's version.
uint16_t XmsDetect(Program& p);
// A handle, or FFFFh when the block cannot be had.
uint16_t XmsAllocate(Program& p, uint16_t size_kb);
// Moves as the filled XmsMoveRecord says; 1 done, 0 refused.
uint16_t XmsMove(Program& p);
uint16_t XmsFree(Program& p, uint16_t handle);

// Fills XmsMoveRecord: length, source handle and offset, destination handle and offset.
void FillXmsMoveRecord(Program& p, uint32_t length, uint16_t source_handle, uint32_t source_offset,
                       uint16_t destination_handle, uint32_t destination_offset);

}  // namespace mirl
