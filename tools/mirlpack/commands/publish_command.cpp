// `mirlpack publish ISSUE_DIR OUT_FILE [--reader FILE] [--compare OLD.EXE]`: checks and packs the
// issue and writes a runnable program file, from a built reader, with no compiler involved.
// `mirlpack publish --web [SOURCE...] OUT_DIR [--site DIR]`: the browser edition instead
// (several sources: a run, with a shelf; none: the page where readers open the issues they
// own).

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/io.h"
#include "commands/commands.h"
#include "editions/publish_web.h"
#include "files/shown_text.h"
#include "program/build.h"
#include "program/program_file.h"
#include "program/publish.h"
#include "program/summary.h"
#include "source/toc_shift.h"

namespace mirl::pack {

namespace {

// Progress on standard error, only when it is a terminal: one line per stage; the
// "packing" lines of the items overwrite each other.
class TerminalProgress {
 public:
  // Descriptor 2 is standard error; it is tested once, and the answer holds for the object's life.
  TerminalProgress() : on_(files::IsTerminal(2)) {}
  // When a build throws in the middle of packing, unwinding erases the open line before `main`
  // prints the error.
  ~TerminalProgress() { Finish(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void operator()(const std::string& stage_text) {
    if (!on_) return;
    // Written past the escaping console streams: names in it are escaped here.
    const std::string stage = files::ShownText(stage_text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // `packing X` is an item, `writing out.exe` is not.
    const bool item = stage.rfind("packing ", 0) == 0;
    if (item) {
      // The return and the erase sequence clear the line first, so a short name leaves no tail of
      // a longer one before it. No newline follows, which leaves the line open for the next item.
      std::fprintf(stderr, "\r\033[K%s", stage.c_str());
      open_line_ = true;
    } else {
      // Erases the last item's line, so that the stage text takes its place instead of being
      // appended to it.
      Finish();
      std::fprintf(stderr, "%s\n", stage.c_str());
    }
    std::fflush(stderr);
  }

  // May be called repeatedly: the second call, from the destructor for instance, finds no open
  // line and writes nothing. Off a terminal the flag is never set, so nothing is written there
  // either.
  void Finish() {
    if (open_line_) std::fputs("\r\033[K", stderr);
    open_line_ = false;
  }

 private:
  bool on_;
  // True only while a packing line stands on the terminal without its newline.
  bool open_line_ = false;
};

}  // namespace

void AddPublishCommand(CLI::App& app, int& status) {
  struct Options {
    std::vector<std::string> arguments;  // ISSUE_DIR OUT_FILE; with --web SOURCE... OUT_DIR
    std::string issue_dir, out, reader, site, compare, title;
    bool web = false;
    unsigned jobs = 0;
  };
  // Shared with the callback, which runs during the parse, when this function's locals are gone.
  auto options = std::make_shared<Options>();
  auto* publish = app.add_subcommand(
      "publish",
      "issue folder -> a runnable program file (any name, any folder); with --web "
      "the browser edition in a folder");
  // The minimum is one, since `--web OUT_DIR` alone is valid. The form without `--web` needs
  // exactly two, which the parser cannot express here, so the callback checks it.
  publish
      ->add_option("ISSUE_DIR OUT_FILE", options->arguments,
                   "the issue folder (holding issue.txt) and the program file to write; with "
                   "--web issue folders or program files, then the folder of the browser edition "
                   "(several issues: a shelf, each issue in a folder of its own; none: the page "
                   "where readers open the issues they own)")
      ->required()
      ->expected(1, -1);
  auto* reader_option = publish->add_option(
      "--reader", options->reader,
      "the reader program file to start from (default: MIRL#CD.EXE beside mirlpack, in "
      "../lib/mirlcd or in ../share/mirlcd)");
  // Declared ahead of the options that need or exclude it, as they take this pointer.
  auto* web = publish->add_flag(
      "--web", options->web,
      "the browser edition: the page's assets and MIRL#CD.EXE in OUT_FILE, a folder");
  publish
      ->add_option("--site", options->site,
                   "with --web: where the page's assets are (default: beside mirlpack)")
      ->needs(web);
  // CLI11 applies an exclusion in both directions, so giving both options is a usage error
  // whatever their order.
  reader_option->excludes(web);
  publish
      ->add_option("--title", options->title,
                   "with --web and several issues: the shelf's name (default: the newest "
                   "issue's name)")
      ->needs(web);
  publish
      ->add_option("-j,--jobs", options->jobs,
                   "with --web: issues made at once (default 0: one per core); the site is the "
                   "same whatever the number")
      ->needs(web);
  publish
      ->add_option("--compare", options->compare,
                   "an earlier program file of the issue: warn when the entries of the table "
                   "of contents have moved against it (a line inserted or removed)")
      ->excludes(web);
  publish->callback([options, &status] {
    // The output comes last in both forms; the minimum of one argument guarantees that `back()`
    // exists.
    options->out = options->arguments.back();
    if (options->web) {
      // All but the last argument: `a b out` gives two sources, `out` alone gives an empty list,
      // which selects the page without issues.
      const std::vector<std::filesystem::path> sources(options->arguments.begin(),
                                                       options->arguments.end() - 1);
      std::vector<WebSite> sites;
      WebSet shared;
      PublishWebRun(sources, options->out, FindWebAssets(options->site, "mirlpack"), &sites,
                    options->title, options->jobs, &shared);
      // Handled apart because there is no issue to summarise; the totals are read from the first
      // entry, so PublishWebRun must supply one even for an empty source list.
      if (sources.empty()) {
        std::cout << options->out << ": the page with no issue of its own (readers open there "
                  << "the program files of the issues they own)\n  site " << sites.front().bytes
                  << " bytes in " << sites.front().files << " files\n";
        status = 0;
        return;
      }
      for (const WebSite& site : sites) {
        PrintSummary(std::cout, (std::filesystem::path(options->out) / site.folder).string(),
                     site.issue, site.program_bytes, "tables record");
        std::cout << "  site " << site.bytes << " bytes in " << site.files << " files\n";
      }
      std::cout << files::ShownText((std::filesystem::path(options->out) / shared.folder).string())
                << ": the assets, " << shared.bytes << " bytes in " << shared.files
                << " files (one set for every issue)\n";
      if (sites.size() > 1) {
        std::cout << options->out << ": index.html, the shelf of " << sites.size()
                  << " issues, newest first\n";
      }
      status = 0;
      return;
    }
    // A ValidationError is a CLI::ParseError, so `main` ends with status 2 as for other usage
    // mistakes; a PackError would end with 1.
    if (options->arguments.size() != 2) {
      throw CLI::ValidationError(
          "publish", "takes one ISSUE_DIR and OUT_FILE (several issues only with --web)");
    }
    options->issue_dir = options->arguments.front();
    CheckOutputName(options->out);  // before the work, not after it
    // Lives until the callback ends, so its destructor also covers a throw from any later step.
    TerminalProgress progress;
    const std::filesystem::path reader_path =
        options->reader.empty() ? DefaultReader() : std::filesystem::path(options->reader);
    // Read before the build, so that a missing reader is reported without waiting for the packing.
    // The default limit applies: 256 << 20, or 268435456 bytes.
    const Bytes reader = ReadFileBytes(reader_path, reader_path.string());
    // The earlier program file is read first: a bad one is said before the build.
    std::unique_ptr<ProgramFile> earlier;
    if (!options->compare.empty()) {
      earlier = std::make_unique<ProgramFile>(LoadProgram(options->compare));
    }
    // Passed by reference because TerminalProgress cannot be copied, and because the open-line
    // state must be the one that the calls below use. The issue is not const, since a warning may
    // be added.
    BuiltIssue issue = BuildIssue(options->issue_dir, std::ref(progress));
    if (earlier) {
      if (auto shift =
              TocShiftWarning(*earlier->tables, *issue.tables, options->compare, issue.toc_file)) {
        // Added at the end, so it is printed after the warnings from the build.
        issue.warnings.push_back(std::move(*shift));
      }
    }
    progress("writing " + options->out + " (reader " + reader_path.string() + ")");
    // The whole program is put together in memory first, so a failure here leaves the output file
    // untouched.
    const Bytes program = PublishProgram(issue, reader, reader_path.string());
    WriteProgramFile(options->out, program);
    progress.Finish();
    // Printed once the progress display is finished, so that no item line overwrites a warning.
    for (const auto& warning : issue.warnings) std::cerr << warning << '\n';
    PrintSummary(std::cout, options->out, SummaryOf(issue), program.size(), "reader");
    status = 0;
  });
}

}  // namespace mirl::pack
