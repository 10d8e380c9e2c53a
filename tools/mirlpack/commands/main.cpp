// mirlpack: builds an issue into the reader's archive and data tables or straight into a
// program file, and lists, verifies and extracts the items of a program file.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "commands/html_command.h"
#include "files/host_files.h"
#include "files/shown_text.h"

namespace {

// Standard output and error through ShownText while it lives: names, toc lines and
// identities from crafted files reach the terminal escaped, by whatever message or listing
// they come.
class ShownConsole {
 public:
  ShownConsole()
      : out_(std::cout.rdbuf()),
        err_(std::cerr.rdbuf()),
        old_out_(std::cout.rdbuf(&out_)),
        old_err_(std::cerr.rdbuf(&err_)) {}
  ShownConsole(const ShownConsole&) = delete;
  ShownConsole& operator=(const ShownConsole&) = delete;
  ~ShownConsole() {
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(old_out_);
    std::cerr.rdbuf(old_err_);
  }

 private:
  mirl::files::ShownStreamBuffer out_, err_;
  std::streambuf* old_out_;
  std::streambuf* old_err_;
};

}  // namespace

int main(int argc, char** argv) {
  mirl::files::IgnoreFileSizeSignal();  // a file-size limit reads as a full disk
  mirl::files::Utf8Arguments utf8(argc, argv);
  argc = utf8.argc();
  argv = utf8.argv();
  const ShownConsole console;
  CLI::App app{"mirlpack: publishes, builds, lists, verifies and extracts the issues of the reader",
               "mirlpack"};
  app.allow_windows_style_options(false);  // on Windows too, "/x" is a path, not an option
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("mirlpack (mirlcd) ") + MIRL_VERSION);
  int status = 0;
  mirl::pack::AddPublishCommand(app, status);
  mirl::pack::AddPreviewCommand(app, status);
  mirl::pack::AddBuildCommand(app, status);
  mirl::pack::AddInspectCommands(app, status);
  mirl::pack::AddExtractCommand(app, status);
  mirl::pack::HtmlCommand html;
  mirl::pack::AddHtmlCommand(app, html);
  html.command->callback([&] { status = html.Run(); });
  // Without arguments, or with a mistake: the usage and exit status 2; --help and
  // --version print and exit 0.
  if (argc < 2) {
    std::fputs(app.help().c_str(), stderr);
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  } catch (const std::exception& error) {
    std::cerr << "mirlpack: " << error.what() << '\n';
    return 1;
  }
  return status;
}
