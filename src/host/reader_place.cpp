/*
 * Saves where the reader is as one line of text and, on a later run, steers the program back there
 * with key presses. The constructor parses the file into a target; each Step then lets Drive
 * compare the program's state with TargetInIssue's answer and push at most one key. Report stays
 * silent until that target is dropped, so places passed on the way never overwrite the saved one.
 * From then on it writes the file when the place differs from the last one known.
 */
#include "host/reader_place.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "data/issue_format.h"
#include "files/host_files.h"
#include "platform/pc.h"
#include "state/program.h"

namespace mirl::host {

namespace {

namespace sc = platform::scan;

constexpr uint64_t kKeyGapUs = 34'000;  // about two frames between two keys
constexpr uint64_t kTitleKeyGapUs = 300'000;
// At 34 ms or more between keys, 400 of them take at least 13.6 seconds; title keys count too.
constexpr int kMaxKeys = 400;  // a place farther than this is given up
constexpr size_t kColumnLines = data::kTocColumnLines;
constexpr size_t kPageSlots = data::kTocPageSlots;

// ParsePlace compares against these same words, so a change here must be made there as well.
const char* NameOf(Showing showing) {
  switch (showing) {
    case Showing::kArticle: return "article";
    case Showing::kPicture: return "picture";
    default: return "menu";
  }
}

// A slot outside the table gives an all-zero title instead of a read past toc_text.
std::array<uint8_t, data::kTocLineGlyphs> TitleOf(const data::IssueTables& issue, size_t slot) {
  std::array<uint8_t, data::kTocLineGlyphs> title{};
  if (slot < issue.toc_lines && slot < data::kMaxTocLines) {
    std::memcpy(title.data(), issue.toc_text + slot * data::kTocLineBytes, title.size());
  }
  return title;
}

bool Opens(const data::IssueTables& issue, size_t slot) {
  return slot < issue.toc_lines && slot < data::kMaxTocLines && issue.toc_slot_kinds[slot] != 0;
}

// The slots a page shows: the lines of its complete blocks.
size_t ShownSlots(const data::IssueTables& issue) {
  const size_t blocks = std::min<size_t>(issue.toc_lines, data::kMaxTocLines) / kColumnLines;
  // An odd last block is dropped: 5 complete blocks count as 4.
  return (blocks - blocks % 2) * kColumnLines;
}

}  // namespace

std::string FormatPlace(const ReaderPlace& place) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string title;
  for (const uint8_t b : place.title) {
    title += kDigits[b >> 4];
    title += kDigits[b & 15];
  }
  return "place 1 " + std::string(NameOf(place.showing)) + " slot " + std::to_string(place.slot) +
         " page " + std::to_string(place.page) + " line " + std::to_string(place.script_line) +
         " title " + title + "\n";
}

std::optional<ReaderPlace> ParsePlace(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string word, version, showing, slot_word, page_word, line_word, title_word, title;
  long slot = -1, page = -1, line = -1;
  // Extraction fails on a missing field or a non-numeric number; text after the title is not
  // looked at.
  if (!(in >> word >> version >> showing >> slot_word >> slot >> page_word >> page >> line_word >>
        line >> title_word >> title)) {
    return std::nullopt;
  }
  // The exact title length is what keeps the indexing by 2 * i + 1 below in bounds.
  if (word != "place" || version != "1" || slot_word != "slot" || page_word != "page" ||
      line_word != "line" || title_word != "title" || title.size() != 2 * data::kTocLineGlyphs) {
    return std::nullopt;
  }
  // These bounds make the narrowing casts of page and line below lossless. A slot may still lie
  // beyond the current issue's lines; TargetInIssue clamps it.
  if (slot < 0 || slot >= static_cast<long>(data::kMaxTocLines) || page < 0 || page > 99 ||
      line < 0 || line > (1L << 30)) {
    return std::nullopt;
  }
  ReaderPlace place;
  if (showing == "article") place.showing = Showing::kArticle;
  else if (showing == "picture") place.showing = Showing::kPicture;
  else if (showing == "menu") place.showing = Showing::kMenu;
  else return std::nullopt;
  place.slot = static_cast<uint16_t>(slot);
  place.page = static_cast<uint16_t>(page);
  place.script_line = static_cast<int>(line);
  for (size_t i = 0; i < place.title.size(); ++i) {
    // Lower-case digits alone are accepted, as FormatPlace writes them: "4a" gives 4 * 16 + 10 =
    // 74, while "4A" rejects the whole place.
    const auto hex = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const int high = hex(title[2 * i]), low = hex(title[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    place.title[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return place;
}

PlaceTarget TargetInIssue(const ReaderPlace& place, const data::IssueTables& p) {
  const size_t shown = ShownSlots(p);
  const bool open = place.showing != Showing::kMenu;
  if (shown == 0) return {};
  // After clamping, slot == place.slot tells that the saved slot is still among the shown ones;
  // the tests below rely on it.
  const size_t slot = std::min<size_t>(place.slot, shown - 1);
  if (slot == place.slot && Opens(p, slot) && TitleOf(p, slot) == place.title) {
    return {place.slot, open};
  }
  // The same title elsewhere: lines were inserted or removed above it.
  std::optional<size_t> moved;
  for (size_t s = 0; s < shown; ++s) {
    if (!Opens(p, s) || TitleOf(p, s) != place.title) continue;
    const auto distance = [&](size_t a) { return a > slot ? a - slot : slot - a; };
    // The strict comparison keeps the lower slot on a tie. With slot 27 saved and its title now at
    // 25 and 30, the distances are 2 and 3, so 25 wins.
    if (!moved || distance(s) < distance(*moved)) moved = s;
  }
  if (moved) return {static_cast<uint16_t>(*moved), open};
  if (slot == place.slot && Opens(p, slot)) return {place.slot, open};
  // Gone: the menu, at the nearest entry of the slot's page.
  const size_t first = slot / kPageSlots * kPageSlots;
  // When nothing on the page opens, the page's first slot is the answer.
  std::optional<size_t> nearest;
  for (size_t s = first; s < first + kPageSlots && s < shown; ++s) {
    if (!Opens(p, s)) continue;
    const auto distance = [&](size_t a) { return a > slot ? a - slot : slot - a; };
    if (!nearest || distance(s) < distance(*nearest)) nearest = s;
  }
  return {static_cast<uint16_t>(nearest.value_or(first)), false};
}

PlaceKeeper::PlaceKeeper(std::filesystem::path file, const Program& program)
    : file_(std::move(file)), program_(program) {
  // Only a regular file is read: a FIFO or device there is never waited on.
  files::Descriptor fd;
  uint64_t size = 0;
  if (files::OpenForReading(file_, fd, size) != 0) return;
  std::string text(4096, '\0');  // a place is one short line: more is not a place file
  int error = 0;
  const long long got = files::ReadSome(fd.get(), text.data(), text.size(), error);
  if (got < 0) return;
  text.resize(static_cast<size_t>(got));
  target_ = ParsePlace(text);
  if (target_) {
    resume_line_ = target_->script_line;
    // Counts as already written, so coming back to an identical place does not rewrite the file.
    reported_ = target_;
  }
}

bool PlaceKeeper::Step(platform::Pc& pc, int script_line) {
  // Returns before Report, so a closing run leaves the file as it last was.
  if (pc.close_requested()) return false;
  // Reached or given up, the target is dropped for good, and Report runs in this same call.
  if (target_ && !Drive(pc)) target_.reset();
  if (target_) return true;
  Report(script_line);
  return false;
}

// One step toward the target; false once it is reached (or given up).
bool PlaceKeeper::Drive(platform::Pc& pc) {
  const Program& p = program_;
  const Showing showing = p.control.showing;
  if (showing == Showing::kStarting) {
    // The first-run questions, or the start before the title: nothing to press yet.
    return true;
  }
  // One key at a time: the next waits until the program has taken the last, so each decision below
  // sees the state that key led to.
  if (!pc.keyboard.empty() || pc.NowUs() < last_key_us_ + kKeyGapUs) return true;
  if (keys_sent_ >= kMaxKeys) return false;
  // Returns true so that callers can return its result directly: a key was sent and the place is
  // still to be reached.
  const auto press = [&](uint8_t scan, uint8_t character = 0) {
    pc.keyboard.Push({scan, character});
    last_key_us_ = pc.NowUs();
    ++keys_sent_;
    return true;
  };
  if (showing == Showing::kTitle) {
    // A key ends the title; one pressed before the title waits for it is dropped, so the
    // key comes again after a while (one too many is ignored by the menu).
    if (title_key_sent_ && pc.NowUs() < last_key_us_ + kTitleKeyGapUs) return true;
    title_key_sent_ = true;
    return press(sc::kSpace, ' ');
  }
  // Worked out afresh at each step from the saved place, which itself stays unchanged.
  const PlaceTarget want = TargetInIssue(*target_, p.issue);
  const uint16_t current = p.control.CurrentSlot;
  if (showing == Showing::kPicture) {
    // Any other picture, or a place meant for the menu or an article, is left with Esc.
    if (want.open && current == want.slot && target_->showing == Showing::kPicture) return false;
    return press(sc::kEsc, platform::ascii::kEsc);
  }
  if (showing == Showing::kArticle) {
    if (current != want.slot || !want.open) return press(sc::kEsc, platform::ascii::kEsc);
    // A rebuilt article may be shorter: saved page 5 with last page 3 aims for 3, which Right can
    // reach.
    const uint16_t page = std::min<uint16_t>(target_->page, p.content.ArticleLastPage);
    if (p.text.ArticlePage < page) return press(sc::kRight);
    if (p.text.ArticlePage > page) return press(sc::kLeft);
    return false;
  }
  // The menu: through the table of contents to the slot, a column at a time.
  if (current == want.slot) {
    if (!want.open) return false;
    return press(sc::kEnter, platform::ascii::kEnter);
  }
  // Columns are settled first, then lines within the column. If a column had 20 lines, going from
  // slot 5 to 47 would mean column 0 to 2, so Right is sent until the columns match, then Up or
  // Down.
  const size_t from = current / kColumnLines, to = want.slot / kColumnLines;
  if (from == to) return press(want.slot > current ? sc::kDown : sc::kUp);
  return press(to > from ? sc::kRight : sc::kLeft);
}

void PlaceKeeper::Report(int script_line) {
  const Program& p = program_;
  const Showing showing = p.control.showing;
  if (showing != Showing::kMenu && showing != Showing::kArticle && showing != Showing::kPicture) {
    return;
  }
  ReaderPlace place;
  place.showing = showing;
  place.slot = p.control.CurrentSlot;
  // Outside an article the page is stored as 0, so ArticlePage cannot make a menu or picture place
  // look changed.
  place.page = showing == Showing::kArticle ? p.text.ArticlePage : 0;
  place.title = TitleOf(p.issue, place.slot);
  place.script_line = script_line;
  // The comparison includes script_line, so a headless run also writes when just its script has
  // moved on.
  if (reported_ && *reported_ == place) return;
  // Set before the write, so a failed write is not repeated at every step but waits for the next
  // change of place.
  reported_ = place;
  const std::string text = FormatPlace(place);
  const std::string e = files::WriteFileReplacing(file_, text.data(), text.size());
  if (!e.empty() && error_.empty()) error_ = e;
}

}  // namespace mirl::host
