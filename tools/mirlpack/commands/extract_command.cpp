// `mirlpack extract PROGRAM OUT_DIR [--png] [--utf8] [--source]`: the items of a program
// file, their PNG and UTF-8 forms, or a whole issue folder that builds back.

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "base/error.h"
#include "commands/commands.h"
#include "program/build.h"
#include "program/extract_source.h"
#include "program/program_file.h"

namespace mirl::pack {

namespace {

// Whether the two program files hold the same items, each unpacking to the same bytes.
bool SameItems(const ProgramFile& a, const ProgramFile& b) {
  if (a.items.size() != b.items.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    const ArchiveItem& x = a.items[i];
    const auto match = std::find_if(b.items.begin(), b.items.end(),
                                    [&x](const ArchiveItem& y) { return y.name == x.name; });
    if (match == b.items.end()) return false;
    const UnpackedStream one = UnpackStream(a.Archive() + x.offset, a.ArchiveSize() - x.offset);
    const UnpackedStream two =
        UnpackStream(b.Archive() + match->offset, b.ArchiveSize() - match->offset);
    if (!one.ok || !two.ok || one.data != two.data) return false;
  }
  return true;
}

}  // namespace

void AddExtractCommand(CLI::App& app, int& status) {
  struct Options {
    std::string program, out_dir;
    bool png = false, utf8 = false, source = false;
  };
  auto options = std::make_shared<Options>();
  auto* extract = app.add_subcommand("extract", "writes every item of a program file to OUT_DIR");
  extract->add_option("PROGRAM", options->program)->required();
  extract->add_option("OUT_DIR", options->out_dir)->required();
  auto* png = extract->add_flag("--png", options->png,
                                "also NAME.png of every picture and ICON00.png..ICON13.png");
  auto* utf8 =
      extract->add_flag("--utf8", options->utf8,
                        "also NAME.txt of every article and TOC.txt, in the source notation");
  extract
      ->add_flag("--source", options->source,
                 "an issue folder instead (issue.txt, toc.txt, articles, PNG pictures, ...) "
                 "that `mirlpack publish` turns back into the same archive")
      ->excludes(png)
      ->excludes(utf8);
  extract->callback([options, &status] {
    const ProgramFile program = LoadProgram(options->program);
    // The names given in place of unfit picture names (their bytes shown escaped).
    for (const auto& note : program.name_notes)
      std::cerr << options->program << ": " << note << '\n';
    if (options->source) {
      ExtractSource(program, options->out_dir);
      // Say at once whether the folder publishes back to what the program file holds.
      const std::string shown = options->out_dir;
      try {
        const BuiltIssue back = BuildIssue(options->out_dir);
        const bool same_archive =
            std::equal(back.archive.begin(), back.archive.end(), program.Archive(),
                       program.Archive() + program.ArchiveSize());
        const bool same_tables = TablesBytes(*back.tables) == TablesBytes(*program.tables);
        if (program.disc) {
          // A disc file's archive is packed otherwise than ours: what counts is that every
          // item unpacks to the same bytes.
          if (SameItems(program, ParseProgram(RecordAndArchive(back), shown))) {
            std::cout << shown
                      << ": the issue folder publishes to a program file of ours whose items "
                         "unpack to this file's, byte for byte\n";
          } else {
            std::cerr << shown << ": warning: the issue folder publishes to items that differ "
                      << "from the disc file's\n";
          }
        } else if (same_archive && same_tables) {
          std::cout << shown
                    << ": the issue folder publishes back to the same archive and tables\n";
        } else {
          std::cerr << shown << ": warning: the issue folder publishes to a different "
                    << (same_archive ? "tables record" : "archive")
                    << " than the program file holds\n";
        }
      } catch (const PackError& problem) {
        std::cerr << shown
                  << ": warning: the issue folder does not publish as it is: " << problem.what()
                  << '\n';
      }
    } else {
      ExtractProgram(program, options->out_dir, {options->png, options->utf8});
    }
    status = 0;
  });
}

}  // namespace mirl::pack
