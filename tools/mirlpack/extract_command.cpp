// `mirlpack extract PROGRAM OUT_DIR [--png] [--utf8] [--source]`: the items of a program
// file, their PNG and UTF-8 forms, or a whole issue folder that builds back.

#include <memory>
#include <string>

#include "commands.h"
#include "extract_source.h"
#include "program_file.h"

namespace mirl::pack {

// The callback runs while the caller parses the command line, after this function has returned, so
// `status` must refer to a variable that outlives the parse.
void AddExtractCommand(CLI::App& app, int& status) {
  struct Options {
    std::string program, out_dir;
    bool png = false, utf8 = false, source = false;
  };
  // Shared ownership keeps the parsed values alive: the options write into this struct and the
  // callback reads it, both after the local pointer here is gone.
  auto options = std::make_shared<Options>();
  auto* extract = app.add_subcommand("extract", "writes every item of a program file to OUT_DIR");
  extract->add_option("PROGRAM", options->program)->required();
  extract->add_option("OUT_DIR", options->out_dir)->required();
  auto* png = extract->add_flag("--png", options->png,
                                "also NAME.png of every picture and ICON00.png..ICON13.png");
  auto* utf8 = extract->add_flag("--utf8", options->utf8,
                                 "also NAME.txt of every article and TOC.txt, in the source notation");
  // The parser rejects --source together with --png or --utf8, so the callback never has to choose
  // between them.
  extract->add_flag("--source", options->source,
                    "an issue folder instead (issue.txt, toc.txt, articles, PNG pictures, ...) "
                    "that `mirlpack publish` turns back into the same archive")
      ->excludes(png)
      ->excludes(utf8);
  extract->callback([options, &status] {
    const ProgramFile program = LoadProgram(options->program);
    if (options->source) {
      ExtractSource(program, options->out_dir);
    } else {
      ExtractProgram(program, options->out_dir, {options->png, options->utf8});
    }
    // Reached only when nothing threw; on an exception `status` keeps the value the caller gave
    // it.
    status = 0;
  });
}

}  // namespace mirl::pack
