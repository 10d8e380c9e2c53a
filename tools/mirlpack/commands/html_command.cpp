/*
 * Declares the `html` subcommand's options and runs it once the command line is parsed.
 * AddHtmlCommand binds each option to a field of the caller's HtmlCommand, and Run later reads
 * those fields, so it makes sense only after a successful parse. Run splits the arguments into
 * sources and output folder, hands them to WriteHtmlSources with two callbacks for notes and
 * progress, and then prints what concerns the whole run. Results go to standard output, notes to
 * standard error.
 */
#include "commands/html_command.h"

#include <filesystem>
#include <iostream>

#include "base/error.h"
#include "editions/html_site.h"
#include "files/shown_text.h"
#include "program/summary.h"

namespace mirl::pack {

void AddHtmlCommand(CLI::App& app, HtmlCommand& html) {
  html.command = app.add_subcommand(
      "html",
      "writes issues (each a PROGRAM or ISSUE_DIR) as a static web site into OUT_DIR; several "
      "issues get a shelf and a search over all of them");
  // At least two values, one source and OUT_DIR, with no upper limit; Run relies on this when it
  // takes the last argument off and expects a source to remain.
  html.command
      ->add_option("SOURCE... OUT_DIR", html.arguments,
                   "program files or issue folders, then the folder to write the site into "
                   "(made if needed)")
      ->required()
      ->expected(2, -1);
  html.command->add_option(
      "--reader-site", html.reader_site,
      "address of the browser edition: every page links to it (for several issues: the folder "
      "holding each issue's browser edition under its key, as publish --web writes them)");
  html.command->add_option("--base-url", html.base_url,
                           "address the site is served from, for sitemap.xml (default: relative)");
  html.command->add_option("--title", html.title,
                           "for several issues: the shelf's name (default: the newest issue's "
                           "name)");
  html.command->add_option("-j,--jobs", html.jobs,
                           "issues made at once (default 0: one per core); the site is the same "
                           "whatever the number");
}

int HtmlCommand::Run() const {
  const std::string& out_dir = arguments.back();
  std::vector<std::filesystem::path> sources(arguments.begin(), arguments.end() - 1);
  // The values are given by position and so follow the member order of HtmlOptions; the callbacks
  // are set below.
  HtmlOptions options{reader_site, base_url, title, jobs, {}, {}};
  // The sources are the leading arguments, so index `i` names the same entry in both lists. With
  // `a b out`, 1 is `b`. The lambdas capture locals by reference and must not be called after Run
  // returns.
  options.note = [&](size_t i, const std::string& note) {
    std::cerr << arguments[i] << ": " << note << '\n';
  };
  // Each issue's line as soon as it is written: a long run shows its progress.
  options.written = [&](const HtmlSummary& site) {
    std::cout << out_dir << "/" << site.folder << ": index.html, "
              << Counted(site.articles, "article") << " ("
              << Counted(site.reader_pages, "reader page") << "), "
              << Counted(site.pictures, "full-screen picture");
    // The identity comes from the program file: a crafted one may hold line ends and
    // escape sequences.
    if (sources.size() > 1) std::cout << " - " << files::ShownText(site.identity.Shown());
    std::cout << '\n';
    if (!site.music_player.empty()) {
      std::cout << out_dir << "/" << site.folder
                << ": the play control uses the browser edition's player in " << site.music_player
                << '\n';
    }
    // Without the flush, output sent to a pipe or file could sit in the buffer until the end.
    std::cout.flush();
  };
  const std::vector<HtmlSummary> sites = WriteHtmlSources(sources, out_dir, options);
  if (sites.size() > 1) {
    std::cout << out_dir << ": index.html, the shelf of " << sites.size()
              << " issues, newest first\n";
  }
  if (sites.front().music_player.empty() && !reader_site.empty() &&
      reader_site.find(':') == std::string::npos && reader_site[0] != '/') {
    // A folder of the site named, but no browser edition in it (yet).
    std::cerr << out_dir << ": no browser edition in " << reader_site
              << " (no music/chiptune3.js there): the pages link to it without a play control\n";
  }
  return 0;
}

}  // namespace mirl::pack
