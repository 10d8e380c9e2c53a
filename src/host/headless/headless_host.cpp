#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "host/console_output.h"
#include "host/png_writer.h"
#include "platform/pc.h"

namespace mirl::host {

using platform::FrameStartUs;
using Kind = ScriptCommand::Kind;

HeadlessHost::HeadlessHost(ParsedScript script)
    : script_(std::move(script)), shot_(std::make_unique<platform::Frame>()) {}

std::string HeadlessHost::CaptureAudio(const std::filesystem::path& wav) { return wav_.Open(wav); }

void HeadlessHost::ResumeAfterLine(int line) {
  while (next_ < script_.commands.size() && script_.commands[next_].line <= line) ++next_;
  line_ = line;
}

void HeadlessHost::Start(platform::Pc& pc) { RunDueCommands(pc); }

void HeadlessHost::PaceHold() {
  const auto now = std::chrono::steady_clock::now();
  if (!holding_) return;
  if (!hold_started_) {
    hold_started_ = true;
    hold_frame_ = frame_;
    hold_start_ = now;
    return;
  }
  const auto due = hold_start_ + std::chrono::microseconds(FrameStartUs(frame_ - hold_frame_));
  if (due > now) std::this_thread::sleep_until(due);
}

std::string HeadlessHost::Finish() {
  const std::string wav_error = wav_.Close();
  return error_.empty() ? wav_error : error_;
}

void HeadlessHost::ConsoleOutput(std::string_view utf8) { WriteConsoleText(utf8); }

void HeadlessHost::WaitUntil(platform::Pc& pc, uint64_t deadline_us, platform::WaitReason reason) {
  const bool was_empty = pc.keyboard.empty();
  while (!pc.close_requested()) {
    const uint64_t boundary = FrameStartUs(frame_ + 1);
    if (boundary > deadline_us) {
      AdvanceTo(pc, deadline_us);
      return;
    }
    AdvanceTo(pc, boundary);
    ++frame_;
    PaceHold();
    RunDueCommands(pc);
    // A blocking key read returns as soon as a key arrived.
    if (reason == platform::WaitReason::kInput && was_empty && !pc.keyboard.empty()) return;
  }
}

void HeadlessHost::AdvanceTo(platform::Pc& pc, uint64_t t_us) {
  if (t_us <= now_us_) return;
  now_us_ = t_us;
  if (!wav_.is_open()) return;
  const uint64_t target = now_us_ * WavWriter::kRate / 1000000ull;
  int16_t block[2 * 1024];
  while (wav_.frames_written() < target) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(1024, target - wav_.frames_written()));
    pc.player.RenderAudio(block, n, WavWriter::kRate);
    wav_.Append(block, n);
  }
}

void HeadlessHost::RunDueCommands(platform::Pc& pc) {
  if (hook_ && hook_(pc, line_)) {
    resume_frame_ = std::max(resume_frame_, frame_ + 1);
    return;
  }
  const std::vector<ScriptCommand>& commands = script_.commands;
  while (next_ < commands.size() && frame_ >= resume_frame_ && !holding_) {
    const ScriptCommand& c = commands[next_++];
    line_ = c.line;
    switch (c.kind) {
      case Kind::kFrames: resume_frame_ = frame_ + c.frames; break;
      case Kind::kKey: pc.keyboard.Push(c.key); break;
      case Kind::kType:
        // One character now; the command comes again at the next frame for the next one.
        pc.keyboard.Push(
            platform::KeyStrokeForCharacter(static_cast<uint8_t>(script_.Text(c)[step_])));
        if (++step_ < c.text_length) {
          --next_;
          resume_frame_ = frame_ + 1;
        } else {
          step_ = 0;
        }
        break;
      case Kind::kMove:
        // The driver's coordinates are twice the screen's, as the reader's ranges make them.
        pc.mouse.HostMove(2 * c.x, 2 * c.y);
        break;
      case Kind::kClick:
        // Move and press, 2 frames, release, 2 frames: the command comes again for the
        // release.
        if (step_ == 0) {
          pc.mouse.HostMove(2 * c.x, 2 * c.y);
          pc.mouse.HostButtons(c.buttons);
          step_ = 1;
          --next_;
        } else {
          pc.mouse.HostButtons(0);
          step_ = 0;
        }
        resume_frame_ = frame_ + 2;
        break;
      case Kind::kButtons: pc.mouse.HostButtons(c.buttons); break;
      case Kind::kShot: {
        pc.vga.Render(*shot_);
        const std::string e = WriteIndexedPng(*shot_, std::string(script_.Text(c)));
        // The first failed shot is reported once, with its script line, when the run ends
        // (exit status 2); the run itself goes on.
        if (!e.empty() && error_.empty())
          error_ = "script line " + std::to_string(c.line) + ": " + e;
        break;
      }
      case Kind::kQuit: pc.RequestClose(); break;
      case Kind::kHold:
        // Never done: the run goes on in real time until something ends it.
        --next_;
        holding_ = true;
        break;
    }
  }
  // The script has ended (its last wait has passed): one frame later, so that the program
  // can take the last input, the host closes it as a window close would.
  if (next_ >= commands.size() && frame_ >= resume_frame_ && !script_done_) {
    script_done_ = true;
    done_frame_ = frame_;
  }
  if (script_done_ && !close_sent_ && frame_ > done_frame_) {
    close_sent_ = true;
    pc.RequestClose();
  }
}

}  // namespace mirl::host
