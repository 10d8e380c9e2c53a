// The recogniser of the disc's DOS program file (data/disc_program.h) on hostile bytes. An
// input that starts with "MZ" is a whole file; any other input patches a valid disc file of
// the reference issue (its tables at shuffled places among decoys): three bytes give the
// offset, one the way (bit 0: the file is cut there instead), the rest is written there.
// Whatever the bytes, the reading ends; when it says the file is an issue, the tables it
// gives are sound for the archive it names and every table lies inside the image.

#include <cstring>
#include <memory>

#include "data/disc_program.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "reference_issue.h"
#include "support/disc_program_maker.h"

namespace mirl::fuzz::disc {

namespace {

// A font that keeps the shape rules: a bar in each letter's rows, accents above.
void RuleFont(data::IssueTables& t) {
  std::memset(t.font, 0, sizeof t.font);
  auto rows = [&t](unsigned c, unsigned from, unsigned to) {
    for (unsigned r = from; r <= to; ++r) t.font[16 * c + r] = 0x3C;
  };
  rows(0x07, 6, 9);
  for (unsigned c = 'A'; c <= 'Z'; ++c) rows(c, 2, 11);
  for (unsigned c = 'a'; c <= 'z'; ++c) rows(c, 5, 11);
  for (const unsigned c : {0x8Au, 0x8Fu, 0xB5u, 0xD6u, 0xE0u, 0xE9u, 0xEBu}) {
    rows(c, 0, 1);
    rows(c, 3, 11);
  }
  for (const unsigned c : {0x8Bu, 0x93u, 0x96u, 0xFBu}) rows(c, 2, 11);
}

// Fourteen CEL headers of the icons' sizes, blank pixels.
void BlankIcons(data::IssueTables& t) {
  std::memset(t.icon_set, 0, sizeof t.icon_set);
  for (size_t k = 0; k < data::kIconCount; ++k) {
    uint8_t* icon = t.icon_set + data::IconOffset(k);
    icon[0] = 0x19;
    icon[1] = 0x91;
    icon[2] = static_cast<uint8_t>(data::IconWidth(k));
    icon[4] = static_cast<uint8_t>(data::kIconHeight);
  }
}

const std::vector<uint8_t>& BaseFile() {
  static const std::vector<uint8_t> file = [] {
    const ReferenceIssue& ref = TheReferenceIssue();
    auto tables = std::make_unique<data::IssueTables>(*ref.tables);
    RuleFont(*tables);
    BlankIcons(*tables);
    std::vector<uint8_t> out = test::MakeDiscProgram(*tables, ref.archive);
    // The base must read, or the patches would only ever meet a refusal.
    auto check = std::make_unique<data::IssueTables>();
    const data::StreamUnpacker unpack = [](const uint8_t* s, size_t n, size_t,
                                           std::vector<uint8_t>& bytes) {
      return ExplodeBytes(std::span(s, n), bytes);
    };
    if (!data::RecogniseDiscProgram(out.data(), out.size(), unpack, *check).ok)
      Broken("the reference disc file does not read");
    return out;
  }();
  return file;
}

}  // namespace

void FuzzOne(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file;
  if (size >= 2 && data[0] == 'M' && data[1] == 'Z') {
    file.assign(data, data + size);
  } else {
    file = BaseFile();
    if (size >= 4) {
      const size_t at =
          (size_t{data[0]} | size_t{data[1]} << 8 | size_t{data[2]} << 16) % file.size();
      if (data[3] & 1) {
        file.resize(at);
      } else {
        const size_t n = std::min(size - 4, file.size() - at);
        std::memcpy(file.data() + at, data + 4, n);
      }
    }
  }
  // At most 4 MB from one stream, as the hosts allow the backdrop.
  const data::StreamUnpacker unpack = [](const uint8_t* s, size_t n, size_t limit,
                                         std::vector<uint8_t>& bytes) {
    return ExplodeBytes(std::span(s, n), bytes) && bytes.size() <= limit;
  };
  auto tables = std::make_unique<data::IssueTables>();
  const data::DiscProgram found =
      data::RecogniseDiscProgram(file.data(), file.size(), unpack, *tables);
  if (!found.ok) {
    if (found.error.empty()) Broken("a refusal that says nothing");
    return;
  }
  if (found.archive_offset + found.archive_bytes != file.size() ||
      found.archive_offset != found.image_bytes ||
      !data::IsSectionMarker(file.data() + found.archive_offset))
    Broken("the archive is not the file's tail behind the image");
  if (!data::RecordProblem(*tables, found.archive_bytes).empty())
    Broken("the tables found are not sound for their archive");
  const data::DiscTablePlaces& p = found.places;
  for (const size_t at : {p.archive_index, p.toc_text, p.toc_slot_offsets, p.toc_slot_kinds,
                          p.picture_directory, p.icon_set, p.font}) {
    if (at >= found.image_bytes) Broken("a table found outside the image");
  }
}

}  // namespace mirl::fuzz::disc

MIRL_FUZZ_ENTRY(disc)
