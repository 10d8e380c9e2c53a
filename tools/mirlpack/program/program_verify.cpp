// `verify`: the checks of a program file's parts, each a named check that adds what it
// finds to the list of problems.

#include <algorithm>
#include <map>
#include <set>

#include "data/picture_reference.h"
#include "program/program_file.h"
#include "program/program_file_parts.h"
#include "source/manifest.h"
#include "source/pictures.h"

namespace mirl::pack {

using namespace detail;

namespace {

using data::IssueTables;

using Problems = std::vector<std::string>;

void ArchiveProblem(Problems& problems, size_t offset, const std::string& what) {
  problems.push_back("archive " + At(offset) + ": " + what);
}

// "TN" opens the archive and the picture section, and a stream starts behind each.
void CheckMarkers(const ProgramFile& program, Problems& problems) {
  const uint8_t* archive = program.Archive();
  const size_t size = program.ArchiveSize();
  const uint32_t section = program.tables->archive_index.pictureSectionOffset;
  if (!data::IsSectionMarker(archive)) ArchiveProblem(problems, 0, "no \"TN\" marker");
  if (section + 2 > size || !data::IsSectionMarker(archive + section)) {
    ArchiveProblem(problems, section, "no \"TN\" marker at the picture section");
  }
  const auto streams = StreamsOf(program);
  if (!streams.empty() && streams.begin()->first != 2) {
    ArchiveProblem(problems, 2, "no stream starts behind the first \"TN\"");
  }
  if (streams.count(section + 2) == 0) {
    ArchiveProblem(problems, section + 2, "no stream starts behind the picture section's \"TN\"");
  }
}

// The picture names a text mentions, each with where its kMarkPicture byte stands, read as
// the reader reads them (data/picture_reference.h).
std::vector<std::pair<size_t, data::PictureReference>> MentionedPictures(const uint8_t* text,
                                                                         size_t size) {
  std::vector<std::pair<size_t, data::PictureReference>> references;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] != data::kMarkPicture) continue;
    const data::PictureReference ref = data::ReadPictureReference(text, size, i + 1);
    references.emplace_back(i, ref);
    i = ref.end - 1;
  }
  return references;
}

// Every picture a text mentions is in the picture directory (as FindPicture compares: the
// first 8 characters of its name, padded with blanks, then ".CEL").
void CheckPictureNames(const IssueTables& t, const std::string& text_name, const uint8_t* text,
                       size_t size, Problems& problems) {
  std::set<std::string> directory;
  for (unsigned i = 0; i < t.picture_count; ++i) {
    directory.insert(std::string(t.picture_directory[i].name, data::kPictureEntryNameBytes));
  }
  for (const auto& [position, ref] : MentionedPictures(text, size)) {
    char key[data::kPictureEntryNameBytes];
    data::PictureEntryKey(text, ref, key);
    if (directory.count(std::string(key, sizeof key)) == 0) {
      problems.push_back(
          text_name + ": byte " + std::to_string(position) + ": picture '" +
          std::string(reinterpret_cast<const char*>(text + ref.name), ref.KeptBytes()) +
          "' is not in the picture directory");
    }
  }
}

// What the unpacked bytes of items of one kind must be: an article within ArticleBuffer
// (and its pictures in the directory), a PCX or CEL picture that decodes. Items of one kind
// that share a stream are checked once, under all their names.
void CheckItemContent(const ProgramFile& program, const std::vector<const ArchiveItem*>& items,
                      const Bytes& bytes, Problems& problems) {
  const std::string what = ItemsAt(items) + ": ";
  DecodedPicture picture;
  std::string why;
  switch (items.front()->kind) {
    case ItemKind::kArticle:
      if (bytes.size() > data::kMaxArticleBytes) {
        problems.push_back(what + "article longer than " + std::to_string(data::kMaxArticleBytes) +
                           " bytes");
      }
      CheckPictureNames(*program.tables, NamesOf(items), bytes.data(), bytes.size(), problems);
      break;
    case ItemKind::kPcx:
      if (!DecodePcx(bytes, picture, why)) problems.push_back(what + why);
      break;
    case ItemKind::kCel:
      if (!DecodeCel(bytes.data(), bytes.size(), picture, why)) problems.push_back(what + why);
      break;
    case ItemKind::kModule: break;
  }
}

// Every stream unpacks and ends where the next one starts; its items' contents are sound.
// Each stream is unpacked once and dropped when its items are checked.
void CheckStreams(const ProgramFile& program, Problems& problems) {
  const size_t size = program.ArchiveSize();
  const uint32_t section = program.tables->archive_index.pictureSectionOffset;
  const auto streams = StreamsOf(program);
  OutputBudget budget(program);
  for (auto it = streams.begin(); it != streams.end(); ++it) {
    const auto& [start, items] = *it;
    if (budget.Exhausted(1)) {
      problems.push_back(ItemsAt(items) + ": not unpacked: " + budget.Text());
      break;
    }
    Bytes bytes;
    StreamSink sink{&bytes, nullptr, budget.NextLimit()};
    const UnpackedStream stream = Unpack(program.Archive(), size, start, sink, budget.LimitText());
    budget.Spend(stream.size);
    uint64_t expected_end = std::next(it) != streams.end() ? std::next(it)->first : size;
    if (start < section && section < expected_end) expected_end = section;
    if (!stream.ok) {
      problems.push_back(ItemsAt(items) + ": stream does not unpack: " + stream.problem);
      continue;
    }
    if (start + stream.consumed != expected_end) {
      problems.push_back(ItemsAt(items) + ": stream ends at " +
                         std::to_string(start + stream.consumed) + " but the next item starts at " +
                         std::to_string(expected_end));
    }
    std::map<ItemKind, std::vector<const ArchiveItem*>> by_kind;
    for (const ArchiveItem* item : items) by_kind[item->kind].push_back(item);
    for (const auto& [kind, same_kind] : by_kind)
      CheckItemContent(program, same_kind, bytes, problems);
  }
}

// The slots and the table-of-contents text: no offset without an entry, lines of 31 bytes
// and CR LF, the pictures it mentions in the directory.
void CheckTableOfContents(const IssueTables& t, Problems& problems) {
  for (unsigned slot = 0; slot < t.toc_lines; ++slot) {
    if (t.toc_slot_kinds[slot] == data::kNoEntry && t.toc_slot_offsets[slot] != 0) {
      problems.push_back("slot " + std::to_string(slot) + ": kind 0 (no entry) but offset " +
                         std::to_string(t.toc_slot_offsets[slot]));
    }
  }
  for (size_t line = 0; line < t.toc_lines; ++line) {
    const uint8_t* end = t.toc_text + line * kTocLineBytes + data::kTocLineGlyphs;
    if (end[0] != 0x0D || end[1] != 0x0A) {
      problems.push_back("table of contents line " + std::to_string(line) +
                         " does not end in CR LF");
    }
  }
  CheckPictureNames(t, "the table of contents", t.toc_text, t.toc_text_bytes - 1, problems);
}

// The icons: 14 CEL files back to back, each of its button's size.
void CheckIcons(const IssueTables& t, Problems& problems) {
  for (size_t icon = 0; icon < data::kIconCount; ++icon) {
    DecodedPicture picture;
    std::string why;
    if (!DecodeCel(t.icon_set + data::IconOffset(icon), data::IconBytes(icon), picture, why) ||
        picture.width != data::IconWidth(icon) || picture.height != data::kIconHeight) {
      problems.push_back("icon " + std::to_string(icon) + ": " +
                         (why.empty() ? "wrong size" : why));
    }
  }
}

}  // namespace

std::vector<std::string> VerifyProgram(const ProgramFile& program) {
  Problems problems = program.name_notes;
  CheckMarkers(program, problems);
  CheckStreams(program, problems);
  CheckTableOfContents(*program.tables, problems);
  CheckIcons(*program.tables, problems);
  for (std::string& problem : IdentityProblems(program.tables->identity)) {
    problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace mirl::pack
