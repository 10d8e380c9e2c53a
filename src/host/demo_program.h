#pragma once

namespace mirl::platform {
class Pc;
}

namespace mirl::host {

// The host's own demonstration program, run with --demo: prints a line through DOS, sets
// the 640x480x256 mode of an ET4000, draws a gradient through the banked window, loads a
// grey palette and waits for a key. Esc ends it with exit code 0, any other key with 1.
// It exercises the whole path from the platform to the hosts' pictures.
[[noreturn]] void RunDemoProgram(platform::Pc& pc);

}  // namespace mirl::host
