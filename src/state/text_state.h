#pragma once
// State of the text pages: the colours, the table-of-contents index and page, and the
// article reader's page.

#include <array>
#include <cstdint>

#include "data/issue_tables.h"
#include "data/screen_layout.h"

namespace mirl {

struct TextState {
  uint8_t TextColour = screen::kFirstTextColour;
  uint8_t TextColourStep = 1;
  // One entry per complete block of TocText.
  std::array<uint16_t, data::kMaxTocLines / data::kTocColumnLines + 1> TocBlockIndex{};
  uint16_t TocPage = 0;
  uint16_t TocLastPage = 0;
  uint16_t ArticlePage = 0;
};

}  // namespace mirl
