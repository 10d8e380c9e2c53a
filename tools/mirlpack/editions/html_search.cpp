#include "editions/html_search.h"

#include "editions/html_text.h"

namespace mirl::pack {

namespace {

std::string Base36(uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  return text;
}

std::string Chunk(const std::string& name, const std::string& json) {
  return "MIRL_SEARCH_CHUNK(" + JsonString(name) + "," + json + ");\n";
}

}  // namespace

std::string SearchIndex::KeyOf(const std::string& word) {
  return word.size() >= 2 ? word.substr(0, 2) : word + "_";
}

void SearchIndex::Encode(uint32_t value, std::string& out) {
  static constexpr char kLast[] = "0123456789abcdefghijklmnopqrstuv";
  static constexpr char kMore[] = "wxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
  char groups[8];
  int n = 0;
  groups[n++] = kLast[value & 31];
  for (value >>= 5; value != 0; value >>= 5) groups[n++] = kMore[value & 31];
  while (n > 0) out += groups[--n];
}

void SearchIndex::Add(SearchPage page, const std::set<std::string>& words) {
  const auto number = static_cast<uint32_t>(pages_.size());
  pages_.push_back(std::move(page));
  for (const auto& word : words) postings_[word].push_back(number);
}

std::vector<std::pair<std::string, std::string>> SearchIndex::Files() const {
  std::vector<std::pair<std::string, std::string>> files;
  const int shards = (pages() + kShardPages - 1) / kShardPages;
  // The dictionary pieces there are: a word of no other key is looked up in none, so a
  // query without hits asks the server for nothing that is not there.
  std::string keys;
  for (auto it = postings_.begin(); it != postings_.end(); ++it) {
    const std::string key = KeyOf(it->first);
    if (keys.size() < key.size() || keys.compare(keys.size() - key.size(), key.size(), key) != 0) {
      keys += (keys.empty() ? "" : " ") + key;
    }
  }
  files.emplace_back(
      "meta.js",
      "window.MIRL_SEARCH_META={\"version\":1,\"shardPages\":" + std::to_string(kShardPages) +
          ",\"fragmentsPerFolder\":" + std::to_string(kFragmentsPerFolder) +
          ",\"shards\":" + std::to_string(shards) + ",\"pages\":" + std::to_string(pages()) +
          ",\"keys\":" + JsonString(keys) + ",\"rule\":" + WordRuleJson() + "};\n");
  // Dictionary and postings, key by key (the words of a key are consecutive in the map).
  for (auto it = postings_.begin(); it != postings_.end();) {
    const std::string key = KeyOf(it->first);
    std::string dictionary;
    std::map<int, std::string> shard_lines;
    for (; it != postings_.end() && KeyOf(it->first) == key; ++it) {
      const auto& [word, pages] = *it;
      dictionary += word + ' ';
      int shard = -1;
      uint32_t previous = 0;
      for (uint32_t page : pages) {
        const int s = static_cast<int>(page / kShardPages);
        std::string& line = shard_lines[s];
        if (s != shard) {
          if (shard >= 0) dictionary += ',';
          dictionary += Base36(static_cast<uint32_t>(s));
          line += word + ' ';
          Encode(page - static_cast<uint32_t>(s) * kShardPages, line);
          shard = s;
        } else {
          Encode(page - previous - 1, line);
        }
        previous = page;
      }
      dictionary += '\n';
      for (auto& [s, line] : shard_lines) {
        if (!line.empty() && line.back() != '\n') line += '\n';
      }
    }
    files.emplace_back("w/" + key + ".js", Chunk("w/" + key, JsonString(dictionary)));
    for (const auto& [s, lines] : shard_lines) {
      const std::string name = "p/" + std::to_string(s) + "/" + key;
      files.emplace_back(name + ".js", Chunk(name, JsonString(lines)));
    }
  }
  for (size_t n = 0; n < pages_.size(); ++n) {
    const SearchPage& p = pages_[n];
    const std::string name = "t/" + std::to_string(n / kFragmentsPerFolder) + "/" +
                             std::to_string(n % kFragmentsPerFolder);
    files.emplace_back(
        name + ".js",
        Chunk(name, "{\"u\":" + JsonString(p.address) + ",\"i\":" + JsonString(p.issue) +
                        ",\"a\":" + JsonString(p.article) + ",\"p\":" + std::to_string(p.page) +
                        ",\"t\":" + JsonString(p.text) + "}"));
  }
  return files;
}

}  // namespace mirl::pack
