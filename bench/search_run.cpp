// A synthetic run of issues for the search benchmark (bench/search_bench.mjs): the article
// pages of the sample issues, repeated as ISSUES issues from the newest to the oldest, each
// issue its own number and some words of its own (names, places, numbers: every tenth word
// of a page is replaced by one made of syllables, so that the vocabulary grows with the
// run as a real magazine's does). Writes what `mirlpack html` writes for a run's search:
// search.html, its scripts and search/.
//
//   search_run OUT_DIR ISSUES PROGRAM_OR_ISSUE_DIR...

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "editions/html_output.h"
#include "editions/html_search.h"
#include "editions/html_site.h"
#include "editions/html_text.h"

int main(int argc, char** argv) {
  using namespace mirl::pack;
  if (argc < 4) {
    std::fprintf(stderr, "usage: search_run OUT_DIR ISSUES PROGRAM_OR_ISSUE_DIR...\n");
    return 2;
  }
  try {
    const int issues = std::atoi(argv[2]);
    std::vector<std::vector<SearchPage>> samples;
    for (int i = 3; i < argc; ++i) samples.push_back(ArticleSearchPages(LoadIssueModel(argv[i])));
    static const char* const kSyllables[] = {
        "ka", "ro", "mi", "szé", "te", "lá", "bo", "nyu", "gé", "pa", "zs", "ló", "ve", "ri",
        "dö", "cs", "ta", "ne",  "hú", "fa", "ko", "li",  "má", "pé", "sü", "tö", "vá", "zé",
        "ga", "bí", "de", "jó",  "ke", "ma", "nó", "pi",  "ré", "so", "tű", "ul"};
    uint32_t seed = 1;
    const auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    SearchIndex index;
    size_t pages = 0;
    for (int n = 0; n < issues; ++n) {
      const int number = issues - n;  // newest first
      const std::string name = "Mirl CD Magazin " + std::to_string(1995 + number / 12) + "/" +
                               std::to_string(number % 12 + 1);
      const std::string folder = "szam-" + std::to_string(number) + "/";
      for (const SearchPage& sample : samples[static_cast<size_t>(n) % samples.size()]) {
        SearchPage page = sample;
        page.address = folder + page.address;
        page.issue = name;
        std::string text, word;
        int count = 0;
        for (size_t i = 0; i <= sample.text.size(); ++i) {
          const char c = i < sample.text.size() ? sample.text[i] : '\n';
          if (c == ' ' || c == '\n') {
            if (!word.empty() && ++count % 10 == 0) {
              word.clear();
              for (int s = 0; s < 3; ++s) word += kSyllables[next() % 40];
            }
            text += word;
            text += c;
            word.clear();
          } else {
            word += c;
          }
        }
        text.pop_back();
        page.text = text;
        index.Add(page, FoldedWords(text));
        ++pages;
      }
    }
    SiteWriter out(argv[1]);
    WriteSearch(out, index, true, "");
    out.Keep();
    std::printf("%s: %d issues, %zu pages\n", argv[1], issues, pages);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "search_run: %s\n", e.what());
    return 1;
  }
  return 0;
}
