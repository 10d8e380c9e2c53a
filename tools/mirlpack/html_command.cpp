/*
 * Declares the command line of `html` and carries it out. Parsing fills the HtmlCommand, and Run,
 * called after that, loads the issue, writes the site and reports on it. Run returns 0 whenever it
 * returns; it catches no exceptions.
 */
#include "html_command.h"

#include <iostream>

#include "html_site.h"

namespace mirl::pack {

// CLI11 keeps references to these strings and fills them while parsing. An option not given leaves
// its string empty, which Run takes as no reader site.
void AddHtmlCommand(CLI::App& app, HtmlCommand& html) {
  html.command = app.add_subcommand(
      "html", "writes the issue (PROGRAM or ISSUE_DIR) as a static web site into OUT_DIR");
  html.command->add_option("SOURCE", html.source, "a program file or an issue folder")->required();
  html.command
      ->add_option("OUT_DIR", html.out_dir, "the folder to write the site into (made if needed)")
      ->required();
  html.command->add_option("--reader-site", html.reader_site,
                           "address of the browser edition of the issue: every page links to it");
  html.command->add_option("--base-url", html.base_url,
                           "address the site is served from, for sitemap.xml (default: relative)");
}

int HtmlCommand::Run() const {
  const ProgramFile program = LoadIssueModel(source);
  for (const auto& note : program.name_notes) std::cerr << source << ": " << note << '\n';
  const HtmlSummary site = WriteHtmlEdition(program, out_dir, {reader_site, base_url});
  std::cout << out_dir << ": index.html, " << site.articles << " articles (" << site.reader_pages
            << " reader pages), " << site.pictures << " full-screen pictures\n";
  // Without a player, only a relative folder is reported: "reader/" is, while "https:..." has a
  // colon and "/reader" a leading slash, so both pass silently.
  if (!site.music_player.empty()) {
    std::cout << out_dir << ": the play control uses the browser edition's player in "
              << site.music_player << '\n';
  } else if (!reader_site.empty() && reader_site.find(':') == std::string::npos &&
             reader_site[0] != '/') {
    // A folder of the site named, but no browser edition in it (yet).
    std::cerr << out_dir << ": no browser edition in " << reader_site
              << " (no music/chiptune3.js there): the pages link to it without a play control\n";
  }
  return 0;
}

}  // namespace mirl::pack
