#pragma once
// The `html` subcommand of mirlpack: its options and its run.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace mirl::pack {

struct HtmlCommand {
  CLI::App* command = nullptr;
  // PROGRAM or ISSUE_DIR, one or more, and OUT_DIR last.
  std::vector<std::string> arguments;
  std::string reader_site;
  std::string base_url;
  std::string title;
  unsigned jobs = 0;  // issues made at once; 0: one per core
  int Run() const;
};

// Adds `html PROGRAM|ISSUE_DIR... OUT_DIR [--reader-site URL] [--base-url URL] [--jobs N]`
// to `app`.
// The object must stay where it is until the command line is parsed.
void AddHtmlCommand(CLI::App& app, HtmlCommand& html);

}  // namespace mirl::pack
