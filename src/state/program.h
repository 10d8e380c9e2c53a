#pragma once
// The reader's program object: the whole state of the DOS program as fixed-size members
// with the names of its data model, grouped per subsystem, and the machine it runs on.
// Every routine receives it; a test builds a fresh one on a fresh virtual PC.

#include <array>
#include <cstdint>

#include "data/issue_tables.h"
#include "state/content_state.h"
#include "state/control_state.h"
#include "state/display_state.h"
#include "state/music_state.h"
#include "state/text_state.h"
#include "state/xms_state.h"

namespace mirl::platform {
class Pc;
}

namespace mirl {

struct Program {
  Program(platform::Pc& machine, const data::IssueTables& tables) : pc(machine), issue(tables) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Pc& pc;
  const data::IssueTables& issue;

  ControlState control;  // start-up, settings, menu selection
  DisplayState display;  // adapter, pointer, screen store, palette scratch
  ContentState content;  // archive unpacking, article buffer, sinks
  TextState text;        // colours, table-of-contents index, reader page
  MusicState music;
  XmsState xms;
};

}  // namespace mirl
