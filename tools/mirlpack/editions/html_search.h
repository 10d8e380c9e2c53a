#pragma once
// The archival edition's search over a run of issues, without a server: a static index
// under search/ that the browser loads in small pieces, as scripts (so that it works from
// files as well as served). A query loads the dictionary piece of each of its words (the
// words sharing its first two folded characters), then the postings of those words shard by
// shard, newest issues first, until it has a screenful of pages, and then one small
// fragment per page shown (its issue, article, page number and text, for the snippet). No
// piece grows with the run but the dictionary: a shard holds a fixed number of pages, and an
// issue's own folder holds nothing of the index.
//
// search/meta.js            window.MIRL_SEARCH_META: the shard size, the counts, the keys of
//                           the dictionary pieces (space separated), the word rule, the
//                           key's rule ("key") and the postings' alphabets ("code")
// search/w/KEY.js           dictionary: "word shards" lines (base 36, comma separated)
// search/p/SHARD/KEY.js     postings: "word pages" lines, the pages of the shard as
//                           gaps in a variable-length code of 64 symbols (see Encode)
// search/t/A/B.js           the fragment of page 1000 A + B
// Every piece but meta.js is a call MIRL_SEARCH_CHUNK("name", data).

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirl::pack {

struct SearchPage {
  std::string address;  // the article page relative to the site's root, without "#pN"
  std::string issue;    // the issue as the results name it ("MIRL CD MAGAZINE, 3. szám")
  std::string article;  // the article's name
  int page = 1;         // the reader page, from 1
  std::string text;     // the page's lines, '\n' between them
};

class SearchIndex {
 public:
  static constexpr int kShardPages = 4096;  // pages per postings shard
  static constexpr int kFragmentsPerFolder = 1000;

  // Adds a page with its folded words (html_text.h). Pages are listed in the order they
  // are added: newest issue first, then the issue's articles in table-of-contents order.
  void Add(SearchPage page, const std::set<std::string>& words);
  int pages() const { return static_cast<int>(first_kept_ + kept_.size()); }
  // Adds the pages of `other` after these, in its order, as if each were added here.
  void Append(SearchIndex&& other);

  // The fragments (t/A/B.js) of the pages added since the last call, which the index then
  // no longer holds: a long run writes them as it goes instead of keeping every page's text.
  std::vector<std::pair<std::string, std::string>> TakeFragments();
  // The files of search/, as (name below search/, content): the fragments not yet taken
  // among them. ForEachFile hands them over one at a time, in the same order.
  std::vector<std::pair<std::string, std::string>> Files() const;
  void ForEachFile(
      const std::function<void(const std::string& name, const std::string& content)>& put) const;

  // The dictionary key of a folded word: its first kKeyChars characters, a shorter word
  // followed by kKeyPad ("x_" for a word of one). meta.js gives both to the search page.
  static constexpr size_t kKeyChars = 2;
  static constexpr char kKeyPad[] = "_";
  static std::string KeyOf(const std::string& word);
  // A number in the postings' code: 5 bits a symbol, most significant first; the last
  // symbol is one of kLastSymbols ("0"-"9", "a"-"v"), the ones before it of kMoreSymbols
  // ("w"-"z", "A"-"Z", "-", "_"). meta.js gives both alphabets to the search page.
  static constexpr char kLastSymbols[] = "0123456789abcdefghijklmnopqrstuv";
  static constexpr char kMoreSymbols[] = "wxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
  static void Encode(uint32_t value, std::string& out);

 private:
  uint32_t first_kept_ = 0;       // the number of the first page of kept_
  std::vector<SearchPage> kept_;  // the pages whose fragments were not yet taken
  std::map<std::string, std::vector<uint32_t>> postings_;  // folded word -> page numbers
};

}  // namespace mirl::pack
