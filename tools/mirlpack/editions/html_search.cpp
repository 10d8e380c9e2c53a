/*
 * Collects the pages of a run with their words and turns them into the script files that the
 * search page loads. Add numbers the pages as they come and Append shifts another index's numbers
 * past its own, so that each word's page list rises, which the gap code in ForEachFile needs.
 * TakeFragments may empty the stored texts in between; first_kept_ then carries the numbering on,
 * and the postings stay. ForEachFile comes last, when all pages are in.
 */
#include "editions/html_search.h"

#include "editions/html_text.h"

namespace mirl::pack {

namespace {

// Digits come out lowest first, so each goes in front: 71 gives "z", then "1z". The do loop makes
// 0 give "0" instead of an empty string.
std::string Base36(uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  return text;
}

// `json` is pasted in as it stands, so it must already be valid JSON; only the name is quoted
// here.
std::string Chunk(const std::string& name, const std::string& json) {
  return "MIRL_SEARCH_CHUNK(" + JsonString(name) + "," + json + ");\n";
}

// `n` is the page's number in the whole run, not its index in kept_: page 2345 goes to t/2/345.js.
std::pair<std::string, std::string> Fragment(size_t n, const SearchPage& p) {
  const std::string name = "t/" + std::to_string(n / SearchIndex::kFragmentsPerFolder) + "/" +
                           std::to_string(n % SearchIndex::kFragmentsPerFolder);
  return {name + ".js",
          Chunk(name, "{\"u\":" + JsonString(p.address) + ",\"i\":" + JsonString(p.issue) +
                          ",\"a\":" + JsonString(p.article) + ",\"p\":" + std::to_string(p.page) +
                          ",\"t\":" + JsonString(p.text) + "}")};
}

}  // namespace

std::string SearchIndex::KeyOf(const std::string& word) {
  return word.size() >= kKeyChars ? word.substr(0, kKeyChars) : word + kKeyPad;
}

// 32 symbols and the closing NUL.
static_assert(sizeof SearchIndex::kLastSymbols == 33 && sizeof SearchIndex::kMoreSymbols == 33,
              "5 bits a symbol");
// 100 is 3 * 32 + 4 and gives "z4". The two alphabets share no symbol, so a last symbol also ends
// its number and a list needs no separators. Seven groups hold 32 bits, within the eight here.
void SearchIndex::Encode(uint32_t value, std::string& out) {
  char groups[8];
  int n = 0;
  groups[n++] = kLastSymbols[value & 31];
  for (value >>= 5; value != 0; value >>= 5) groups[n++] = kMoreSymbols[value & 31];
  while (n > 0) out += groups[--n];
}

void SearchIndex::Add(SearchPage page, const std::set<std::string>& words) {
  // Taken before the page is stored, because pages() counts kept_.
  const auto number = static_cast<uint32_t>(pages());
  kept_.push_back(std::move(page));
  for (const auto& word : words) postings_[word].push_back(number);
}

void SearchIndex::Append(SearchIndex&& other) {
  // `other` holds all its pages still (none of its fragments was taken).
  const auto first = static_cast<uint32_t>(pages());
  for (SearchPage& page : other.kept_) kept_.push_back(std::move(page));
  for (const auto& [word, pages] : other.postings_) {
    std::vector<uint32_t>& to = postings_[word];
    for (const uint32_t page : pages) to.push_back(first + page);
  }
  // The moved-from pages would still count in other.pages(), so `other` starts again empty.
  other = SearchIndex{};
}

std::vector<std::pair<std::string, std::string>> SearchIndex::TakeFragments() {
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t n = 0; n < kept_.size(); ++n) files.push_back(Fragment(first_kept_ + n, kept_[n]));
  // Before the clear, which would lose the size; pages() gives the same total before and after.
  first_kept_ += static_cast<uint32_t>(kept_.size());
  kept_.clear();
  kept_.shrink_to_fit();
  return files;
}

std::vector<std::pair<std::string, std::string>> SearchIndex::Files() const {
  std::vector<std::pair<std::string, std::string>> files;
  ForEachFile([&](const std::string& name, const std::string& content) {
    files.emplace_back(name, content);
  });
  return files;
}

void SearchIndex::ForEachFile(
    const std::function<void(const std::string& name, const std::string& content)>& put) const {
  // Rounded up: 4096 pages make one shard, 4097 two, none zero.
  const int shards = (pages() + kShardPages - 1) / kShardPages;
  // The dictionary pieces there are: a word of no other key is looked up in none, so a
  // query without hits asks the server for nothing that is not there.
  std::string keys;
  for (auto it = postings_.begin(); it != postings_.end(); ++it) {
    const std::string key = KeyOf(it->first);
    // Words of one key are neighbours in the map, so comparing with the end of the list is enough:
    // "a", "ab", "abc", "b" give "a_ ab b_".
    if (keys.size() < key.size() || keys.compare(keys.size() - key.size(), key.size(), key) != 0) {
      keys += (keys.empty() ? "" : " ") + key;
    }
  }
  put("meta.js",
      "window.MIRL_SEARCH_META={\"version\":1,\"shardPages\":" + std::to_string(kShardPages) +
          ",\"fragmentsPerFolder\":" + std::to_string(kFragmentsPerFolder) +
          ",\"shards\":" + std::to_string(shards) + ",\"pages\":" + std::to_string(pages()) +
          ",\"keys\":" + JsonString(keys) + ",\"rule\":" + WordRuleJson() +
          ",\"key\":{\"chars\":" + std::to_string(kKeyChars) + ",\"pad\":" + JsonString(kKeyPad) +
          "},\"code\":{\"last\":" + JsonString(kLastSymbols) +
          ",\"more\":" + JsonString(kMoreSymbols) + "}};\n");
  // Dictionary and postings, key by key (the words of a key are consecutive in the map).
  for (auto it = postings_.begin(); it != postings_.end();) {
    // The outer loop has no step of its own; the inner one moves `it` past the words of this key.
    const std::string key = KeyOf(it->first);
    std::string dictionary;
    std::map<int, std::string> shard_lines;
    for (; it != postings_.end() && KeyOf(it->first) == key; ++it) {
      const auto& [word, pages] = *it;
      dictionary += word + ' ';
      // The word's pages rise, so it visits each of its shards once, in order: its line
      // in a shard ends when it moves on to the next.
      int shard = -1;
      // Points into shard_lines; a std::map does not move its entries when others are added.
      std::string* line = nullptr;
      uint32_t previous = 0;
      // For pages 5, 6 and 4100 the dictionary line is "word 0,1", shard 0 gets "word 50" and
      // shard 1 "word 4".
      for (uint32_t page : pages) {
        const int s = static_cast<int>(page / kShardPages);
        if (s != shard) {
          if (shard >= 0) {
            dictionary += ',';
            *line += '\n';
          }
          dictionary += Base36(static_cast<uint32_t>(s));
          line = &shard_lines[s];
          *line += word + ' ';
          Encode(page - static_cast<uint32_t>(s) * kShardPages, *line);
          shard = s;
        } else {
          // One less than the gap, as neighbouring pages differ by at least 1; a repeated page
          // would wrap around to a huge number.
          Encode(page - previous - 1, *line);
        }
        previous = page;
      }
      dictionary += '\n';
      if (line != nullptr) *line += '\n';
    }
    put("w/" + key + ".js", Chunk("w/" + key, JsonString(dictionary)));
    for (const auto& [s, lines] : shard_lines) {
      const std::string name = "p/" + std::to_string(s) + "/" + key;
      put(name + ".js", Chunk(name, JsonString(lines)));
    }
  }
  for (size_t n = 0; n < kept_.size(); ++n) {
    const auto [name, content] = Fragment(first_kept_ + n, kept_[n]);
    put(name, content);
  }
}

}  // namespace mirl::pack
