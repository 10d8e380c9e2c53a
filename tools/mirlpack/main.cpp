// mirlpack: builds an issue into the reader's archive and data tables, and lists,
// verifies and extracts the items of a built program file.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "build.h"
#include "error.h"
#include "files/host_files.h"
#include "html_command.h"
#include "program_file.h"
#include "publish_web.h"

namespace {

using namespace mirl::pack;

// Warnings go to stderr and leave the exit status at 0. An exception from BuildIssue passes
// straight to main, so WriteBuiltIssue is not reached and the exit status is 1.
int RunBuild(const std::string& issue_dir, const std::string& out_dir) {
  const BuiltIssue issue = BuildIssue(issue_dir);
  for (const auto& warning : issue.warnings) std::cerr << warning << '\n';
  WriteBuiltIssue(issue, out_dir);
  return 0;
}

// Stdout carries nothing but the tab-separated rows, so it can be piped; name notes and damaged
// items go to stderr.
int RunList(const std::string& path) {
  const ProgramFile program = LoadProgram(path);
  for (const auto& note : program.name_notes) std::cerr << path << ": " << note << '\n';
  int status = 0;
  for (const ListedItem& listed : ListProgram(program)) {
    const ArchiveItem& item = *listed.item;
    if (!listed.ok) {
      std::cerr << path << ": " << listed.problem << '\n';
      // The status stays 1 once set, while the loop goes on: with three items and the second
      // damaged, rows one and three are still printed.
      status = 1;
      continue;
    }
    std::cout << ItemKindName(item.kind) << '\t' << item.name << '\t' << item.offset << '\t'
              << item.packed << '\t' << listed.unpacked << '\n';
  }
  return status;
}

// Here the problems are the command's result and go to stdout, unlike in RunList. A file that
// LoadProgram refuses by throwing never gets this far: main reports it on stderr.
int RunVerify(const std::string& path) {
  const ProgramFile program = LoadProgram(path);
  const auto problems = VerifyProgram(program);
  for (const auto& problem : problems) std::cout << path << ": " << problem << '\n';
  if (!problems.empty()) {
    std::cout << path << ": " << problems.size() << " problem(s)\n";
    return 1;
  }
  std::cout << "OK: " << program.items.size() << " items, archive of " << program.ArchiveSize()
            << " bytes at file offset " << program.archive_offset << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  mirl::files::IgnoreFileSizeSignal();   // a file-size limit reads as a full disk
  CLI::App app{"mirlpack: builds, lists, verifies and extracts the issues of the reader", "mirlpack"};
  // Exactly one subcommand per run; the shared variables and the chain of tests below rely on it.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("mirlpack (mirlcd) ") + MIRL_VERSION);

  // The options write into these variables during the parse, so they must outlive it. Several
  // subcommands bind the same one (out_dir serves build, extract and publish), which cannot clash
  // as one subcommand runs at a time.
  std::string issue_dir, out_dir, program, image, archive, out;
  bool png = false, utf8 = false;
  auto* build = app.add_subcommand("build", "issue folder -> OUT_DIR/archive.bin, issue_tables.cpp");
  build->add_option("ISSUE_DIR", issue_dir)->required();
  build->add_option("OUT_DIR", out_dir)->required();
  auto* list = app.add_subcommand("list", "one line per item: kind, name, offset, packed, unpacked");
  list->add_option("PROGRAM", program)->required();
  auto* verify = app.add_subcommand("verify", "checks every stream and table of a program file");
  verify->add_option("PROGRAM", program)->required();
  auto* extract = app.add_subcommand("extract", "writes every item of a program file to OUT_DIR");
  extract->add_option("PROGRAM", program)->required();
  extract->add_option("OUT_DIR", out_dir)->required();
  extract->add_flag("--png", png, "also NAME.png of every picture and ICON00.png..ICON13.png");
  extract->add_flag("--utf8", utf8, "also NAME.txt of every article and TOC.txt, in the source notation");
  auto* append = app.add_subcommand("append", "IMAGE + ARCHIVE -> OUT, the program file");
  append->add_option("IMAGE", image)->required();
  append->add_option("ARCHIVE", archive)->required();
  append->add_option("OUT", out)->required();
  std::string publish_source, site;
  bool web = false;
  auto* publish = app.add_subcommand("publish", "ISSUE_DIR or program file -> an edition in OUT_DIR");
  publish->add_flag("--web", web, "the browser edition: the page's assets and MIRL#CD.EXE");
  publish->add_option("--site", site, "where the page's assets are (default: beside mirlpack)");
  publish->add_option("SOURCE", publish_source)->required();
  publish->add_option("OUT_DIR", out_dir)->required();
  HtmlCommand html;
  AddHtmlCommand(app, html);
  // Without arguments, or with a mistake: the usage and exit status 2; --help and
  // --version print and exit 0.
  if (argc < 2) {
    // Handled before the parse, which would otherwise report a missing subcommand as an error
    // instead of printing the whole usage.
    std::fputs(app.help().c_str(), stderr);
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The library's exit prints the help, version or error text and returns its own code; any
    // nonzero one, such as 106 for a missing required argument, becomes 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  try {
    // A subcommand converts to true when the parse met it on the command line.
    if (*build) return RunBuild(issue_dir, out_dir);
    if (*list) return RunList(program);
    if (*verify) return RunVerify(program);
    if (*extract) {
      ExtractProgram(LoadProgram(program), out_dir, {png, utf8});
      return 0;
    }
    if (*publish) {
      // The parser accepts publish without --web, so this mistake ends with status 1, not the 2 of
      // a usage error.
      if (!web) throw PackError("publish: only the browser edition (--web) is made here");
      PublishWeb(publish_source, out_dir, FindWebAssets(site, argv[0]));
      return 0;
    }
    if (*html.command) return html.Run();
    if (*append) {
      AppendArchive(image, archive, out);
      return 0;
    }
  } catch (const PackError& error) {
    std::cerr << "mirlpack: " << error.what() << '\n';
    return 1;
  } catch (const std::exception& error) {
    // Failures of the standard library, such as a filesystem error or exhausted memory, also end
    // in a message and status 1 instead of terminating the program.
    std::cerr << "mirlpack: " << error.what() << '\n';
    return 1;
  }
  return 1;
}
