#pragma once
// The reader's place (--place FILE): which entry the menu has selected, or which article
// is open at which page. A run with --place writes its place to FILE whenever it changes,
// and a run that starts with FILE holding a place goes back to it by itself: it sends the
// keys a reader would press (past the title, through the table of contents, Enter, Right)
// and watches the program's state until the place is reached. The program runs as it
// always does; only its input comes from here for a moment. `mirlpack preview --watch`
// uses this to bring the reader back where it was after a rebuild.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/issue_tables.h"
#include "state/control_state.h"

namespace mirl {
struct Program;
}
namespace mirl::platform {
class Pc;
}

namespace mirl::host {

struct ReaderPlace {
  Showing showing = Showing::kMenu;  // kMenu, kArticle or kPicture
  uint16_t slot = 0;                 // the selected entry, or the open one
  uint16_t page = 0;                 // the article's page (from 0)
  std::array<uint8_t, data::kTocLineGlyphs>
      title{};          // the slot's table-of-contents line, to find it moved
  int script_line = 0;  // headless: the script line the run had come to
  bool operator==(const ReaderPlace&) const = default;
};

// One line of text: "place 1 article slot 27 page 1 line 12 title 4265..." (the title
// in hex). Parse gives nothing for anything else, so that a stray file starts afresh.
std::string FormatPlace(const ReaderPlace& place);
std::optional<ReaderPlace> ParsePlace(std::string_view text);

// The slot a place comes back to in an issue (possibly rebuilt since): the slot itself when
// its line is unchanged; else the nearest line with the same title that opens something
// (lines inserted or removed above it); else the slot when it still opens something (its
// title was edited); else the nearest slot of its page that opens something (the entry is
// gone: the menu comes back there). `open` is false when the place is to be the menu.
struct PlaceTarget {
  uint16_t slot = 0;
  bool open = false;
};
PlaceTarget TargetInIssue(const ReaderPlace& place, const data::IssueTables& issue);

// Keeps one run's place in a file.
class PlaceKeeper {
 public:
  // Reads the place the file holds (none when it does not exist or holds none).
  PlaceKeeper(std::filesystem::path file, const Program& program);

  // Called at every wait of the program (and by the headless host at every frame): while
  // the place is still to be reached, sends the next key; afterwards writes the place to
  // the file whenever it has changed. `script_line` is the headless script's line (0 for
  // none). Returns true while the place is still to be reached (a script waits meanwhile).
  bool Step(platform::Pc& pc, int script_line);

  // The script line the place file held: a headless script goes on after it.
  int resume_line() const { return resume_line_; }
  // The first error writing the file, or empty.
  const std::string& error() const { return error_; }

 private:
  bool Drive(platform::Pc& pc);
  void Report(int script_line);

  std::filesystem::path file_;
  const Program& program_;
  std::optional<ReaderPlace> target_;
  int resume_line_ = 0;
  bool title_key_sent_ = false;
  uint64_t last_key_us_ = 0;
  int keys_sent_ = 0;
  std::optional<ReaderPlace> reported_;
  std::string error_;
};

}  // namespace mirl::host
