#pragma once
// The table of contents of an issue folder (toc.txt): its lines as the tables hold them,
// the checks of their lengths, blocks and pages, and what each line looks like.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "source/markup.h"

namespace mirl::pack {

struct TocFile {
  std::vector<Bytes> lines;          // converted, without the padding
  std::vector<size_t> source_lines;  // 1-based line of toc.txt of each slot
  size_t shown_slots = 0;            // the lines of the complete blocks: what the pages show
  std::vector<EntryMention> entries;
  std::vector<PictureMention> pictures;
};

// Converts toc.txt (`shown_name` in messages) into its lines; checks their lengths and
// the blocks. Throws PackError at the first problem.
TocFile ReadTocFile(std::string_view source, const std::string& shown_name);

// What a table-of-contents line holds, for the checks of its entry.
enum class LineLook { kBlank, kRule, kPictureOnly, kHeading, kText };
LineLook LookOf(const Bytes& line);

// Every page (two blocks of 20 slots) opens an entry; throws naming the first that does not.
// `has_entry` holds a flag for each shown slot.
void CheckPages(const std::vector<bool>& has_entry, const std::string& shown_name);

// A warning for each line that reads like an entry's title in a block with entries, but
// opens nothing.
std::vector<std::string> UnattachedTitleWarnings(const TocFile& toc,
                                                 const std::vector<bool>& has_entry,
                                                 const std::string& shown_name);

}  // namespace mirl::pack
