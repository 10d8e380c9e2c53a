// The headless script language: any text is parsed into commands or refused with a line
// number; commands point only into the script's text store and at the 640x480 screen; and
// played by the headless host on a virtual PC (shots left out: they would write files),
// every script ends with the host's close request after at most the frames it asks for.
// A `hold` waits in real time until something outside ends the run, so a script is
// played up to its first `hold` (the host runs no command after one).
// Input: the script's text.

#include <string_view>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "host/headless/headless_host.h"
#include "platform/pc.h"

namespace mirl::fuzz::script {

void FuzzOne(const uint8_t* data, size_t size) {
  using Kind = host::ScriptCommand::Kind;
  host::ParsedScript parsed =
      host::ParseScriptText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.error.empty()) {
    if (!parsed.commands.empty()) Broken("a refused script kept commands");
    if (parsed.error.rfind("script line ", 0) != 0) Broken("a refusal without its line");
    return;
  }
  uint64_t frames = 0;
  std::vector<host::ScriptCommand> played;
  bool held = false;
  for (const host::ScriptCommand& c : parsed.commands) {
    if (c.kind == Kind::kHold && c.text_length != 0) Broken("a hold with a text");
    if (uint64_t{c.text_at} + c.text_length > parsed.texts.size())
      Broken("a text outside the store");
    if ((c.kind == Kind::kType || c.kind == Kind::kShot) && c.text_length == 0)
      Broken("an empty text");
    if ((c.kind == Kind::kMove || c.kind == Kind::kClick) &&
        (c.x < 0 || c.x > 639 || c.y < 0 || c.y > 479)) {
      Broken("a position off the screen");
    }
    held = held || c.kind == Kind::kHold;
    if (c.kind == Kind::kShot || held) continue;  // the rest is checked, not played
    frames += c.kind == Kind::kFrames  ? c.frames
              : c.kind == Kind::kType  ? c.text_length
              : c.kind == Kind::kClick ? 4
                                       : 0;
    played.push_back(c);
  }
  if (frames > 100000) return;  // long waits: parsed and checked, not played
  parsed.commands = std::move(played);
  host::HeadlessHost headless(std::move(parsed));
  auto pc = std::make_unique<platform::Pc>(platform::PcConfig{}, headless);
  headless.Start(*pc);
  // The program's waits: a frame's worth at a time, as a retrace wait would.
  for (uint64_t wait = 0; !pc->close_requested(); ++wait) {
    if (wait > frames + 3) Broken("the script did not end within its frames");
    headless.WaitUntil(*pc, platform::FrameStartUs(headless.frame() + 1),
                       platform::WaitReason::kRetrace);
  }
}

}  // namespace mirl::fuzz::script

MIRL_FUZZ_ENTRY(script)
