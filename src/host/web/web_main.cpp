// main() of the browser edition. The page has, before it calls main: fetched the program
// file to /d/MIRL#CD.EXE (drive D:), or put there the file a reader chose on the page with no
// issue of its own once mirl_program_problem found nothing wrong with it; put the issue's own drive
// C: at /c from IndexedDB (the store mirl_drive_key names), checked the query string
// (mirl_query_problem) and passed it as the one argument. The issue's tables come from the program
// file, so one built reader serves every issue published for the web.

#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/export.h"
#include "control/startup.h"
#include "data/issue_format.h"
#include "host/command_line.h"
#include "host/input_policy.h"
#include "host/program_check.h"
#include "host/web/web_host.h"
#include "host/web/web_options.h"
#include "platform/pc.h"
#include "state/program.h"

namespace {

EM_JS(void, PageFailed, (const char* text), { Module.mirlFailed(UTF8ToString(text)); });
EM_JS(void, PageExited, (int code), { Module.mirlExited(code); });

constexpr char kDriveC[] = "/c", kProgram[] = "/d/MIRL#CD.EXE";

int Fail(const std::string& text) {
  PageFailed(text.c_str());
  return 2;
}

// The program file's bytes ("" when it cannot be read) and the tables found in them.
struct ProgramRead {
  std::vector<uint8_t> file;
  mirl::host::web::TablesResult tables;
};
ProgramRead ReadProgram() {
  ProgramRead out;
  std::ifstream in(kProgram, std::ios::binary);
  out.file.assign(std::istreambuf_iterator<char>(in), {});
  out.tables = mirl::host::web::TablesFromProgramFile(out.file);
  return out;
}

// The name of the issue's own drive C: in the page's IndexedDB (settings, module, exports):
// the issue's key, which a republished issue keeps.
std::string DriveCKey(const mirl::data::IssueTables& tables) {
  return mirl::data::IssueKey(tables);
}

}  // namespace

// What is wrong with the page's query string ("" when nothing): the page asks before it
// offers the start, and says it on its cover.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirl_query_problem(const char* query) {
  static std::string problem;
  problem = mirl::host::web::QueryToArguments(query).error;
  return problem.c_str();
}

// What is wrong with the file at /d/MIRL#CD.EXE as a program file ("" when nothing): the
// page with no issue of its own asks before it keeps a file a reader chose, and says it
// behind the file's name, as the desktop says it behind the file's path.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirl_program_problem() {
  static std::string problem;
  const ProgramRead program = ReadProgram();
  problem = program.tables.error;
  return problem.c_str();
}

// The name of the drive C: store of the issue in /d/MIRL#CD.EXE; "" for a file without
// its tables (main then says what is wrong).
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirl_drive_key() {
  static std::string key;
  const ProgramRead program = ReadProgram();
  key = program.tables.tables ? DriveCKey(*program.tables.tables) : "";
  return key.c_str();
}

// The issue's name and number ("Mirl CD Magazin 1995/3"; "" for an issue without a name):
// the page's title.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirl_issue_title() {
  static std::string title;
  const ProgramRead program = ReadProgram();
  title = program.tables.tables ? mirl::data::IssueTitle(program.tables.tables->identity) : "";
  return title.c_str();
}

// Drive C:'s names the page's store treats apart: the module (never taken over from another
// issue's store) and the extension of the program's temporary files (saved under the name
// they get, not their own).
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirl_module_file() {
  static const std::string name =
      std::string(mirl::data::kProgramFolder) + "/" + mirl::data::kModuleFileName;
  return name.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirl_temporary_suffix() {
  return mirl::platform::kUniqueFileSuffix;
}

// The size the page shows a screen of `w` x `h` pixels at before scaling (320x200 as
// 640x480), as the desktop window shows it.
extern "C" EMSCRIPTEN_KEEPALIVE int mirl_display_width(int w, int h) {
  int shown_w = 0, shown_h = 0;
  mirl::host::DisplaySize(w, h, shown_w, shown_h);
  return shown_w;
}
extern "C" EMSCRIPTEN_KEEPALIVE int mirl_display_height(int w, int h) {
  int shown_w = 0, shown_h = 0;
  mirl::host::DisplaySize(w, h, shown_w, shown_h);
  return shown_h;
}

// The names of every file an export can write in C:\MIRL#CD, one a line: each slot's
// article and picture. The page offers these as downloads once written.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirl_export_names() {
  static const std::string names = [] {
    std::string out;
    for (uint16_t slot = 0; slot < mirl::data::kMaxTocLines; ++slot) {
      out += mirl::ExportFileName(slot, false) + '\n';
      out += mirl::ExportFileName(slot, true) + '\n';
    }
    out.pop_back();
    return out;
  }();
  return names.c_str();
}

int main(int argc, char** argv) {
  const auto query = mirl::host::web::QueryToArguments(argc > 1 ? argv[1] : "");
  if (!query.error.empty()) return Fail(query.error);
  const auto parsed = mirl::host::ParseCommandLine(query.args);
  if (!parsed.error.empty()) return Fail(parsed.error);
  const mirl::host::HostOptions& o = parsed.options;

  ProgramRead read = ReadProgram();
  if (read.file.empty()) return Fail("the program file MIRL#CD.EXE could not be read");
  auto& tables = read.tables;
  if (!tables.error.empty()) return Fail("MIRL#CD.EXE: " + tables.error);
  // What the reading of a disc's program file made do with (standard error, which the page
  // shows).
  for (const std::string& note : tables.notes)
    std::fprintf(stderr, "MIRL#CD.EXE: %s\n", note.c_str());
  // As on the desktop, one line per item that cannot be unpacked (standard error, which the
  // page shows).
  mirl::host::ReportDamagedItems(*tables.tables, kProgram);

  static mirl::host::web::WebHost host;  // outlives main: the event handlers point at it
  auto config = mirl::host::MakePcConfig(o, kDriveC, kProgram);
  config.temporary_folder =
      mirl::kProgramDirectory;  // the program's temporaries, as on the desktop
  auto pc = std::make_unique<mirl::platform::Pc>(config, host);
  host.Attach(*pc);
  int code = 0;
  try {
    auto program = std::make_unique<mirl::Program>(*pc, *tables.tables);
    mirl::RunProgram(*program);
  } catch (const mirl::platform::ProgramExit& e) {
    code = e.code;
  }
  PageExited(code);
  return code;
}
