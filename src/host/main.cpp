// main(): the command line, the drives, the choice of host, and the run.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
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

// The options in effect: the command line over the settings file. Gives the exit status
// when the run ends here (a mistake, --help, --version).
std::optional<int> ReadOptions(const std::vector<std::string>& args,
                               std::filesystem::path& settings_file,
                               mirl::host::ParseResult& parsed) {
  using mirl::host::HostMessage;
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
  settings_file = mirl::host::SettingsFile();
  HostOptions base;
  if (const std::string e = mirl::host::ApplySettingsFile(base, settings_file); !e.empty()) {
    HostMessage(e);
    return 2;
  }
  parsed = mirl::host::ParseCommandLine(args, base);
  if (!parsed.error.empty()) {
    HostMessage(parsed.error);
    return 2;
  }
  return std::nullopt;
}

// The issue: the running program file's own (`issue_tables` stays empty), or the file
// --issue names (a program file of ours, or the DOS program of the disc with its tables
// found in its image). 0 when it can be run; else what is wrong is said and the exit status
// given: 1 for a file that is refused as it is read (nothing is written), 2 for options
// that do not go together.
int ReadIssue(const HostOptions& o, std::unique_ptr<mirl::data::IssueTables>& issue_tables) {
  if (!o.issue) {
    if (!o.issue_name.empty() || !o.issue_number.empty()) {
      mirl::host::HostMessage("--issue-name and --issue-number name the issue of --issue FILE");
      return 2;
    }
    return 0;
  }
  mirl::host::IssueSource source = mirl::host::IssueFromFile(*o.issue);
  if (!source.error.empty()) {
    mirl::host::HostMessage(source.error);
    return 1;
  }
  for (const std::string& note : source.notes) mirl::host::HostMessage(note);
  issue_tables = std::move(source.tables);
  if (!o.issue_name.empty() || !o.issue_number.empty()) {
    if (const std::string e = mirl::host::NameIssue(*issue_tables, o.issue_name, o.issue_number);
        !e.empty()) {
      mirl::host::HostMessage("--issue-name, --issue-number: " + e);
      return 2;
    }
  }
  return 0;
}

// The issue's file checked and drive C: made ready for it: the tables checked, the damaged
// items named, the drive earlier versions gave the issue taken over, a stale module
// removed. "" when the run can go on, else what stops it.
std::string PrepareDrives(const HostOptions& o, const mirl::data::IssueTables& tables,
                          const std::filesystem::path& program,
                          const std::filesystem::path& own_drive_c,
                          const std::filesystem::path& drive_c) {
  using mirl::host::HostMessage;
  // The reader trusts its tables: they are checked once here, before any window opens (the
  // tables of --issue's file were checked against that file as they were read).
  if (std::string e = o.issue ? "" : mirl::host::CheckIssueTables(tables, program); !e.empty()) {
    return e;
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
      const auto adopted = mirl::host::AdoptEarlierDriveC(drive, own_drive_c, issue_module);
      if (adopted.step != mirl::host::DriveAdoption::Step::kNone) {
        HostMessage(mirl::host::DescribeAdoption(adopted, drive, own_drive_c));
        break;
      }
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(drive_c, ec);
  if (!std::filesystem::is_directory(drive_c, ec)) {  // a path too long for the host, too
    return "drive C: folder " + drive_c.string() + " cannot be made";
  }
  // A module left on the drive by another issue (or an earlier build of this one) goes, so
  // that the program unpacks and plays its own.
  mirl::host::RemoveStaleModule(drive_c, issue_module);
  // The module-only run (the argument M) finds the program's folder a first start makes.
  if (mirl::host::AsksForModuleOnly(o.command_tail)) {
    if (const std::string e = mirl::host::MakeProgramFolder(drive_c); !e.empty()) HostMessage(e);
  }
  return {};
}

// The virtual PC over a host, the reader on it with the issue's tables, and the keeper of
// its place when --place names one: what both hosts set up alike.
struct Machine {
  std::unique_ptr<mirl::platform::Pc> pc;
  std::unique_ptr<mirl::Program> reader;
  std::unique_ptr<mirl::host::PlaceKeeper> keeper;
};

Machine MakeMachine(const mirl::platform::PcConfig& config, mirl::platform::HostPort& host,
                    const mirl::data::IssueTables& tables, const std::filesystem::path& place) {
  Machine m;
  m.pc = std::make_unique<mirl::platform::Pc>(config, host);
  m.reader = std::make_unique<mirl::Program>(*m.pc, tables);
  if (!place.empty()) m.keeper = std::make_unique<mirl::host::PlaceKeeper>(place, *m.reader);
  return m;
}

int RunHeadless(const HostOptions& o, const mirl::platform::PcConfig& config,
                const mirl::data::IssueTables& tables) {
  using mirl::host::HostMessage;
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
    if (const std::string e = host.CaptureAudio(o.audio_wav); !e.empty()) {
      HostMessage(e);
      return 2;
    }
  }
  SignalAwareHost guarded(host);
  Machine m = MakeMachine(config, guarded, tables, o.place);
  if (m.keeper != nullptr) host.ResumeAfterLine(m.keeper->resume_line());
  // A signal ends a `hold` too: it is looked at in every frame, not only between waits.
  host.SetFrameHook([&m](mirl::platform::Pc& machine, int line) {
    if (g_close_signal) machine.RequestClose();
    return m.keeper != nullptr && m.keeper->Step(machine, line);
  });
  host.Start(*m.pc);
  const int code = RunOnPc(*m.pc, *m.reader, o.demo);
  std::string e = host.Finish();
  if (e.empty() && m.keeper != nullptr) e = m.keeper->error();
  if (!e.empty()) {
    HostMessage(e);
    return 2;
  }
  return code;
}

int RunWindow(const HostOptions& o, const mirl::platform::PcConfig& config,
              const mirl::data::IssueTables& tables) {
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
  Machine m = MakeMachine(config, guarded, tables, o.place);
  guarded.KeepPlace(m.keeper.get());
  host.AttachAudio(*m.pc);
  const int code = RunOnPc(*m.pc, *m.reader, o.demo);
  host.Shutdown();  // the sound device renders from the PC: closed before the PC goes
  return host.failed() ? 2 : code;
}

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
  std::filesystem::path settings_file;
  mirl::host::ParseResult parsed;
  if (const auto done = ReadOptions(args, settings_file, parsed)) return *done;
  const HostOptions& o = parsed.options;
  std::unique_ptr<mirl::data::IssueTables> issue_tables;
  if (const int status = ReadIssue(o, issue_tables); status != 0) return status;
  const mirl::data::IssueTables& tables = issue_tables ? *issue_tables : mirl::data::kIssueTables;
  // Each issue has its own drive C: by default, named by the issue's key.
  const std::filesystem::path own_drive_c = mirl::host::DefaultDriveC(mirl::data::IssueKey(tables));
  if (parsed.print_config) {
    std::printf("# the settings in effect; the settings file is %s\n%s",
                mirl::files::ShownText(settings_file.string()).c_str(),
                mirl::host::FormatSettings(o, own_drive_c).c_str());
    return 0;
  }

  // The issue's file is D:\MIRL#CD.EXE, whatever it is called and wherever it lies: the
  // running program file, or the one --issue names.
  const std::filesystem::path program =
      o.issue ? *o.issue : mirl::host::ProgramFile(argc > 0 ? argv[0] : "");
  const std::filesystem::path drive_c = o.drive_c ? *o.drive_c : own_drive_c;
  if (const std::string e = PrepareDrives(o, tables, program, own_drive_c, drive_c); !e.empty()) {
    HostMessage(e);
    return 2;
  }

  std::signal(SIGINT, OnCloseSignal);
  std::signal(SIGTERM, OnCloseSignal);
  auto config = mirl::host::MakePcConfig(o, drive_c, program);
  // --setup has the reader's settings file read as absent until the first run's questions
  // have written a complete new one.
  if (o.setup) config.fresh_file = mirl::kSettingsFile;
  // Temporaries of the program's naming left by a killed run go from its own folder alone.
  config.temporary_folder = mirl::kProgramDirectory;
  return o.headless ? RunHeadless(o, config, tables) : RunWindow(o, config, tables);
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
