#pragma once
// One table of click timings that every interactive host passes: a press of a given length,
// a program that reads the buttons once a frame from a given moment on, and what the
// program must see. The window host hands its events over at its frame boundaries (it takes
// them once a frame), the browser host as they come (its event handlers run while the
// program sleeps); both through ClickHold.

#include <cstdint>

namespace mirl::test {

struct ClickTiming {
  const char* what;
  int button;              // 0 left, 1 right
  uint64_t press_us;       // when the button goes down
  uint64_t hold_us;        // how long the user holds it
  uint64_t reads_from_us;  // the program reads the buttons once a frame from then on
  int clicks_seen;         // presses the program reads down and then up
  uint64_t up_no_sooner;   // the driver lets go no sooner than this
  uint64_t up_no_later;    // and no later than this (plus one frame of the host's)
};

inline constexpr ClickTiming kClickTimings[] = {
    {"a 10 ms tap", 0, 100000, 10000, 0, 1, 150000, 150000},
    {"a 100 ms click", 0, 100000, 100000, 0, 1, 200000, 200000},
    {"a 300 ms press", 0, 100000, 300000, 0, 1, 400000, 400000},
    {"a right-button tap", 1, 100000, 10000, 0, 1, 150000, 150000},
    // The program is busy (a page being unpacked) and reads the buttons late: the click
    // waits for it.
    {"a tap while the program is busy for 400 ms", 0, 100000, 10000, 500000, 1, 500000, 500000},
    {"a 300 ms press while the program is busy", 0, 100000, 300000, 700000, 1, 700000, 700000},
    // A screen that does not read the mouse: after a second the click is let go, and no
    // stale click reaches the next screen.
    {"a tap that no screen reads", 0, 100000, 10000, 1500000, 0, 1100000, 1100000},
};

}  // namespace mirl::test
