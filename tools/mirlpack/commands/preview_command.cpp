// `mirlpack preview ISSUE_DIR [--watch] [--reader FILE] [READER OPTIONS...]`: the issue in
// the reader, built into a cache folder; the reader's own options (--headless, --script
// FILE, ...) are passed on to it.

#include <memory>
#include <string>

#include "commands/commands.h"
#include "program/preview.h"

namespace mirl::pack {

void AddPreviewCommand(CLI::App& app, int& status) {
  struct Options {
    std::string issue_dir, reader;
    bool watch = false;
  };
  auto options = std::make_shared<Options>();
  auto* preview = app.add_subcommand(
      "preview",
      "builds the issue into a cache folder and opens it in the reader; options "
      "mirlpack does not know (--headless, --script FILE, ...) go to the reader");
  preview->add_option("ISSUE_DIR", options->issue_dir, "the issue folder (holding issue.txt)")
      ->required();
  preview->add_flag("--watch", options->watch,
                    "rebuild when a source changes and restart the reader; a source error "
                    "is printed and the last good build keeps running");
  preview->add_option("--reader", options->reader, "the reader program file to start from");
  preview->allow_extras();
  preview->callback([options, preview, &status] {
    PreviewOptions run;
    run.issue_dir = options->issue_dir;
    run.reader = options->reader;
    run.watch = options->watch;
    run.reader_arguments = preview->remaining();
    status = RunPreview(run);
  });
}

}  // namespace mirl::pack
