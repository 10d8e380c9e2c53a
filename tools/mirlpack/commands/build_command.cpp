// `mirlpack build ISSUE_DIR OUT_DIR` and `mirlpack append IMAGE ARCHIVE OUT`: the route
// through the compiler, where the tables are compiled into the reader.

#include <iostream>
#include <memory>
#include <string>

#include "base/io.h"
#include "commands/commands.h"
#include "program/build.h"
#include "program/program_file.h"

namespace mirl::pack {

void AddBuildCommand(CLI::App& app, int& status) {
  struct Options {
    std::string issue_dir, out_dir, image, archive, out;
  };
  // The callbacks run inside `app.parse`, after this function has returned, so each holds a share
  // of the options; `status` is held by reference and must outlive the parse.
  auto options = std::make_shared<Options>();
  auto* build =
      app.add_subcommand("build", "issue folder -> OUT_DIR/archive.bin, issue_tables.cpp");
  build->add_option("ISSUE_DIR", options->issue_dir)->required();
  build->add_option("OUT_DIR", options->out_dir)->required();
  build->callback([options, &status] {
    // Both names are checked before the build, so that an entry that cannot be replaced stops the
    // command early. They must stay the names that WriteBuiltIssue writes.
    for (const char* name : {"archive.bin", "issue_tables.cpp"}) {
      CheckOutputName(std::filesystem::path(options->out_dir) / name);
    }
    const BuiltIssue issue = BuildIssue(options->issue_dir);
    // Printed before the write, so the warnings are seen even when writing throws.
    for (const auto& warning : issue.warnings) std::cerr << warning << '\n';
    WriteBuiltIssue(issue, options->out_dir);
    status = 0;
  });
  auto* append = app.add_subcommand("append", "IMAGE + ARCHIVE -> OUT, the program file");
  append->add_option("IMAGE", options->image)->required();
  append->add_option("ARCHIVE", options->archive)->required();
  append->add_option("OUT", options->out)->required();
  append->callback([options, &status] {
    AppendArchive(options->image, options->archive, options->out);
    // Reached only on success: a throw goes to `main`, which returns 1 itself.
    status = 0;
  });
}

}  // namespace mirl::pack
