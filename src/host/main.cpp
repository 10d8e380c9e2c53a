// main(): the command line, the drives, the choice of host, and the run.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>

#include "control/program.h"
#include "files/host_files.h"
#include "host/command_line.h"
#include "host/demo_program.h"
#include "host/program_check.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "host/user_folders.h"
#include "platform/pc.h"

namespace {

using mirl::host::HostOptions;

int RunOnPc(mirl::platform::Pc& pc, bool demo) {
  try {
    if (demo) mirl::host::RunDemoProgram(pc);
    mirl::RunProgram(pc);
  } catch (const mirl::platform::ProgramExit& e) {
    return e.code;
  }
}

mirl::platform::PcConfig MakeConfig(const HostOptions& o, const std::filesystem::path& drive_c,
                                    const std::filesystem::path& program) {
  mirl::platform::PcConfig c;
  c.adapter = *mirl::platform::AdapterFamilyFromName(o.adapter);
  c.vesa = o.vesa;
  c.gus_port = o.gus_port;
  c.mouse = o.mouse;
  c.xms = o.xms;
  c.xms_free_kb = o.xms_kb;
  c.clock_start_hundredths = o.clock_hundredths;
  c.drive_c = drive_c;
  c.program_file = program;
  c.command_tail = o.command_tail;
  return c;
}

// Ctrl-C and SIGTERM reach the program as the host's close request at its next wait.
volatile std::sig_atomic_t g_close_signal = 0;
extern "C" void OnCloseSignal(int) { g_close_signal = 1; }

// Wraps a host so that a signal becomes a close request.
class SignalAwareHost : public mirl::platform::HostPort {
 public:
  explicit SignalAwareHost(mirl::platform::HostPort& inner) : inner_(inner) {}
  uint64_t NowUs() override { return inner_.NowUs(); }
  void WaitUntil(mirl::platform::Pc& pc, uint64_t deadline_us, mirl::platform::WaitReason r) override {
    if (g_close_signal) pc.RequestClose();
    inner_.WaitUntil(pc, deadline_us, r);
    if (g_close_signal) pc.RequestClose();
  }
  void ConsoleOutput(std::string_view utf8) override { inner_.ConsoleOutput(utf8); }
  void VideoModeChanged(mirl::platform::Pc& pc) override { inner_.VideoModeChanged(pc); }

 private:
  mirl::platform::HostPort& inner_;
};

}  // namespace

// An allocation that fails anywhere (a script near its size limit on a small machine, a
// memory limit) ends the run with a message and status 2, not an abort.
int main(int argc, char** argv) try {
  mirl::files::IgnoreFileSizeSignal();   // a file-size limit reads as a full disk
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = mirl::host::ParseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "MIRL#CD.EXE: %s\n", parsed.error.c_str());
    return 2;
  }
  const HostOptions& o = parsed.options;
  if (o.help) {
    std::fputs(mirl::host::UsageText().c_str(), stdout);
    return 0;
  }

  // The running program file is D:\MIRL#CD.EXE, whatever it is called and wherever it lies.
  const std::filesystem::path program = mirl::host::ProgramFile(argc > 0 ? argv[0] : "");
  // The reader trusts its tables: they are checked once here, before any window opens.
  if (const std::string e = mirl::host::CheckIssueTables(mirl::data::kIssueTables, program); !e.empty()) {
    std::fprintf(stderr, "MIRL#CD.EXE: %s\n", e.c_str());
    return 2;
  }
  mirl::host::ReportDamagedItems(mirl::data::kIssueTables, program);
  std::filesystem::path drive_c = o.drive_c ? *o.drive_c : mirl::host::DefaultDriveC();
  std::error_code ec;
  std::filesystem::create_directories(drive_c, ec);
  if (!std::filesystem::is_directory(drive_c)) {
    std::fprintf(stderr, "MIRL#CD.EXE: drive C: folder %s cannot be made\n", drive_c.string().c_str());
    return 2;
  }

  std::signal(SIGINT, OnCloseSignal);
  std::signal(SIGTERM, OnCloseSignal);
  const auto config = MakeConfig(o, drive_c, program);

  if (o.headless) {
    mirl::host::ParsedScript script;
    if (!o.script.empty()) {
      script = mirl::host::LoadScript(o.script);
      if (!script.error.empty()) {
        std::fprintf(stderr, "MIRL#CD.EXE: %s\n", script.error.c_str());
        return 2;
      }
    }
    mirl::host::HeadlessHost host(std::move(script));
    if (!o.audio_wav.empty()) {
      const std::string e = host.CaptureAudio(o.audio_wav);
      if (!e.empty()) {
        std::fprintf(stderr, "MIRL#CD.EXE: %s\n", e.c_str());
        return 2;
      }
    }
    SignalAwareHost guarded(host);
    auto pc = std::make_unique<mirl::platform::Pc>(config, guarded);
    host.Start(*pc);
    const int code = RunOnPc(*pc, o.demo);
    const std::string e = host.Finish();
    if (!e.empty()) {
      std::fprintf(stderr, "MIRL#CD.EXE: %s\n", e.c_str());
      return 2;
    }
    return code;
  }

  mirl::host::SdlHostOptions sdl_options;
  sdl_options.scale = o.scale;
  sdl_options.fullscreen = o.fullscreen;
  // Screenshots go beside drive C:'s folder ("C/" names the same folder as "C").
  std::filesystem::path c_folder = std::filesystem::absolute(drive_c, ec).lexically_normal();
  if (c_folder.empty()) c_folder = drive_c;
  if (c_folder.filename().empty()) c_folder = c_folder.parent_path();
  sdl_options.screenshot_dir = c_folder.parent_path() / "screenshots";
  mirl::host::SdlHost host(sdl_options);
  if (const std::string e = host.Init(); !e.empty()) {
    std::fprintf(stderr, "MIRL#CD.EXE: %s\n", e.c_str());
    return 2;
  }
  SignalAwareHost guarded(host);
  auto pc = std::make_unique<mirl::platform::Pc>(config, guarded);
  host.AttachAudio(*pc);
  const int code = RunOnPc(*pc, o.demo);
  host.Shutdown();   // the sound device renders from the PC: closed before the PC goes
  return host.failed() ? 2 : code;
} catch (const std::bad_alloc&) {
  std::fputs("MIRL#CD.EXE: out of memory\n", stderr);
  return 2;
}
