// main(): the command line, the drives, the choice of host, and the run.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include "control/startup.h"
#include "data/issue_identity.h"
#include "files/host_files.h"
#include "files/shown_text.h"
#include "host/command_line.h"
#include "host/console_output.h"
#include "host/demo_program.h"
#include "host/headless/headless_host.h"
#include "host/issue_drive.h"
#include "host/issue_source.h"
#include "host/program_check.h"
#include "host/reader_place.h"
#include "host/sdl/sdl_host.h"
#include "host/user_folders.h"
#if defined(_WIN32)
#include "host/windows_messages.h"
#endif
#include "platform/pc.h"
#include "state/program.h"

namespace {

using mirl::host::HostOptions;

int RunOnPc(mirl::platform::Pc& pc, mirl::Program& program, bool demo) {
  try {
    if (demo) mirl::host::RunDemoProgram(pc);
    mirl::RunProgram(program);
  } catch (const mirl::platform::ProgramExit& e) {
    return e.code;
  }
}

// Ctrl-C and SIGTERM reach the program as the host's close request at its next wait.
volatile std::sig_atomic_t g_close_signal = 0;
extern "C" void OnCloseSignal(int) { g_close_signal = 1; }

// Wraps a host so that a signal becomes a close request; with a place keeper (--place)
// the place is kept at every wait (the headless host keeps it at every frame instead).
class SignalAwareHost : public mirl::platform::HostPort {
 public:
  explicit SignalAwareHost(mirl::platform::HostPort& inner) : inner_(inner) {}
  void KeepPlace(mirl::host::PlaceKeeper* keeper) { keeper_ = keeper; }
  uint64_t NowUs() override { return inner_.NowUs(); }
  void WaitUntil(mirl::platform::Pc& pc, uint64_t deadline_us,
                 mirl::platform::WaitReason r) override {
    if (g_close_signal) pc.RequestClose();
    if (keeper_ != nullptr) keeper_->Step(pc, 0);
    inner_.WaitUntil(pc, deadline_us, r);
    if (g_close_signal) pc.RequestClose();
    if (keeper_ != nullptr) keeper_->Step(pc, 0);
  }
  void ConsoleOutput(std::string_view utf8) override { inner_.ConsoleOutput(utf8); }
  void VideoModeChanged(mirl::platform::Pc& pc) override { inner_.VideoModeChanged(pc); }

 private:
  mirl::platform::HostPort& inner_;
  mirl::host::PlaceKeeper* keeper_ = nullptr;
};

int Run(int argc, char** argv) {
  using mirl::host::HostMessage;
  mirl::files::IgnoreFileSizeSignal();  // a file-size limit reads as a full disk
#if defined(_WIN32)
  mirl::host::RouteWindowsMessages(mirl::host::SettingsFile().parent_path() / "mirlcd.log");
#endif
  mirl::files::Utf8Arguments utf8(argc, argv);
  argc = utf8.argc();
  argv = utf8.argv();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The command line alone first: its mistakes, --help and --version do not depend on the
  // settings file.
  const auto first = mirl::host::ParseCommandLine(args);
  if (!first.error.empty()) {
    HostMessage(first.error);
    return 2;
  }
  if (first.help) {
    std::fputs(mirl::host::UsageText().c_str(), stdout);
    return 0;
  }
  if (first.version) {
    std::fputs(mirl::host::VersionText().c_str(), stdout);
    return 0;
  }
  // The settings file, then the command line over it.
  const std::filesystem::path settings_file = mirl::host::SettingsFile();
  HostOptions base;
  if (const std::string e = mirl::host::ApplySettingsFile(base, settings_file); !e.empty()) {
    HostMessage(e);
    return 2;
  }
  const auto parsed = mirl::host::ParseCommandLine(args, base);
  if (!parsed.error.empty()) {
    HostMessage(parsed.error);
    return 2;
  }
  const HostOptions& o = parsed.options;
  // The issue: the running program file's own, or the file --issue names (a program file
  // of ours, or the DOS program of the disc with its tables found in its image).
  std::unique_ptr<mirl::data::IssueTables> issue_tables;
  if (o.issue) {
    mirl::host::IssueSource source = mirl::host::IssueFromFile(*o.issue);
    if (!source.error.empty()) {
      HostMessage(source.error);
      return 2;
    }
    for (const std::string& note : source.notes) HostMessage(note);
    issue_tables = std::move(source.tables);
    if (!o.issue_name.empty() || !o.issue_number.empty()) {
      if (const std::string e = mirl::host::NameIssue(*issue_tables, o.issue_name, o.issue_number);
          !e.empty()) {
        HostMessage("--issue-name, --issue-number: " + e);
        return 2;
      }
    }
  } else if (!o.issue_name.empty() || !o.issue_number.empty()) {
    HostMessage("--issue-name and --issue-number name the issue of --issue FILE");
    return 2;
  }
  const mirl::data::IssueTables& tables = issue_tables ? *issue_tables : mirl::data::kIssueTables;
  // Each issue has its own drive C: by default, named by the issue's key.
  const std::filesystem::path own_drive_c = mirl::host::DefaultDriveC(mirl::data::IssueKey(tables));
  if (parsed.print_config) {
    std::printf("# the settings in effect; the settings file is %s\n%s",
                settings_file.string().c_str(), mirl::host::FormatSettings(o, own_drive_c).c_str());
    return 0;
  }

  // The issue's file is D:\MIRL#CD.EXE, whatever it is called and wherever it lies: the
  // running program file, or the one --issue names.
  const std::filesystem::path program =
      o.issue ? *o.issue : mirl::host::ProgramFile(argc > 0 ? argv[0] : "");
  // The reader trusts its tables: they are checked once here, before any window opens (the
  // tables of --issue's file were checked against that file as they were read).
  if (const std::string e = o.issue ? "" : mirl::host::CheckIssueTables(tables, program);
      !e.empty()) {
    HostMessage(e);
    return 2;
  }
  mirl::host::ReportDamagedItems(tables, program);
  // The issue's module, unpacked from the program file only when a copy on the drive is to
  // be compared with it.
  std::vector<uint8_t> module;
  bool module_read = false, module_ok = false;
  const mirl::host::ModuleSource issue_module = [&]() -> const std::vector<uint8_t>* {
    if (!module_read) {
      module_ok = mirl::host::ReadIssueModule(tables, program, module);
      module_read = true;
    }
    return module_ok ? &module : nullptr;
  };
  const std::filesystem::path drive_c = o.drive_c ? *o.drive_c : own_drive_c;
  if (!o.drive_c) {
    // The first run of an issue on its own drive takes over the drive earlier versions gave
    // it: its folder under the key they made (when that differs), else the one drive all
    // issues shared.
    std::vector<std::filesystem::path> earlier;
    const std::string earlier_key = mirl::data::EarlierIssueKey(mirl::data::kIssueTables);
    if (earlier_key != mirl::data::IssueKey(mirl::data::kIssueTables))
      earlier.push_back(mirl::host::DefaultDriveC(earlier_key));
    earlier.push_back(mirl::host::SharedDriveC());
    for (const std::filesystem::path& drive : earlier) {
      const std::string adopted = mirl::host::AdoptEarlierDriveC(drive, own_drive_c, issue_module);
      if (!adopted.empty()) {
        HostMessage(adopted);
        break;
      }
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(drive_c, ec);
  if (!std::filesystem::is_directory(drive_c)) {
    HostMessage("drive C: folder " + drive_c.string() + " cannot be made");
    return 2;
  }
  // A module left on the drive by another issue (or an earlier build of this one) goes, so
  // that the program unpacks and plays its own.
  mirl::host::RemoveStaleModule(drive_c, issue_module);
  // The module-only run (the argument M) finds the program's folder a first start makes.
  if (mirl::host::AsksForModuleOnly(o.command_tail)) {
    if (const std::string e = mirl::host::MakeProgramFolder(drive_c); !e.empty()) HostMessage(e);
  }

  std::signal(SIGINT, OnCloseSignal);
  std::signal(SIGTERM, OnCloseSignal);
  auto config = mirl::host::MakePcConfig(o, drive_c, program);
  // --setup has the reader's settings file read as absent until the first run's questions
  // have written a complete new one.
  if (o.setup) config.fresh_file = mirl::kSettingsFile;
  // Temporaries of the program's naming left by a killed run go from its own folder alone.
  config.temporary_folder = mirl::kProgramDirectory;

  if (o.headless) {
    mirl::host::ParsedScript script;
    if (!o.script.empty()) {
      script = mirl::host::LoadScript(o.script);
      if (!script.error.empty()) {
        HostMessage(script.error);
        return 2;
      }
    }
    mirl::host::HeadlessHost host(std::move(script));
    if (!o.audio_wav.empty()) {
      const std::string e = host.CaptureAudio(o.audio_wav);
      if (!e.empty()) {
        HostMessage(e);
        return 2;
      }
    }
    SignalAwareHost guarded(host);
    auto pc = std::make_unique<mirl::platform::Pc>(config, guarded);
    auto reader = std::make_unique<mirl::Program>(*pc, tables);
    std::unique_ptr<mirl::host::PlaceKeeper> keeper;
    if (!o.place.empty()) {
      keeper = std::make_unique<mirl::host::PlaceKeeper>(o.place, *reader);
      host.ResumeAfterLine(keeper->resume_line());
    }
    // A signal ends a `hold` too: it is looked at in every frame, not only between waits.
    host.SetFrameHook([&keeper](mirl::platform::Pc& machine, int line) {
      if (g_close_signal) machine.RequestClose();
      return keeper != nullptr && keeper->Step(machine, line);
    });
    host.Start(*pc);
    const int code = RunOnPc(*pc, *reader, o.demo);
    std::string e = host.Finish();
    if (e.empty() && keeper != nullptr) e = keeper->error();
    if (!e.empty()) {
      HostMessage(e);
      return 2;
    }
    return code;
  }

  mirl::host::SdlHostOptions sdl_options;
  sdl_options.scale = o.scale;
  sdl_options.fullscreen = o.fullscreen;
  sdl_options.mute = o.mute;
  sdl_options.screenshot_dir = mirl::host::ScreenshotFolder();
  // The issue's name and number, its control bytes shown escaped.
  sdl_options.title =
      mirl::files::ShownText(mirl::data::IssueTitle(mirl::data::kIssueTables.identity));
  mirl::host::SdlHost host(sdl_options);
  SignalAwareHost guarded(host);
  auto pc = std::make_unique<mirl::platform::Pc>(config, guarded);
  auto reader = std::make_unique<mirl::Program>(*pc, tables);
  std::unique_ptr<mirl::host::PlaceKeeper> keeper;
  if (!o.place.empty()) {
    keeper = std::make_unique<mirl::host::PlaceKeeper>(o.place, *reader);
    guarded.KeepPlace(keeper.get());
  }
  host.AttachAudio(*pc);
  const int code = RunOnPc(*pc, *reader, o.demo);
  host.Shutdown();  // the sound device renders from the PC: closed before the PC goes
  return host.failed() ? 2 : code;
}

}  // namespace

// An allocation that fails anywhere (a script near its size limit on a small machine, a
// memory limit) ends the run with a message and status 2, not an abort.
int main(int argc, char** argv) {
  int code = 2;
  try {
    code = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    mirl::host::EndConsoleLine();
    std::fputs("MIRL#CD.EXE: out of memory\n", stderr);
    return 2;
  }
  mirl::host::EndConsoleLine();
  return code;
}
