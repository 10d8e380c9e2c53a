#pragma once
// State of the content store: the explode routine's work area, the article buffer and its
// page index, the picture lookup's name template, the file handles and the sinks' state.

#include <array>
#include <cstdint>

#include "data/issue_format.h"
#include "dcl/explode.h"

namespace mirl {

// PCX decoder states.
enum class PcxDecoderState : uint8_t { ExpectPacket, ExpectRunValue };

struct PcxSinkState {
  uint8_t header_pending = 0;
  uint16_t window_offset = 0;
  uint16_t bank = 0;
  PcxDecoderState decoder_state = PcxDecoderState::ExpectPacket;
  uint16_t pending_count = 0;
  uint8_t bank_selected_last = 0xFF;
  // The last two chunks' tails, for the palette at the end of the stream.
  std::array<uint8_t, 768> previous_tail{};
  uint16_t previous_length = 0;
  std::array<uint8_t, 768> latest_tail{};
  uint16_t latest_length = 0;
  uint32_t video_bytes_written = 0;  // decoded bytes so far, to stop at video memory's end
};

struct CelSinkState {
  uint16_t x = 0, y = 0;
  uint8_t header_pending = 0;
  uint16_t window_offset = 0;
  uint8_t bank = 0;
  uint16_t width = 0;
  uint16_t rows_left = 0;
  uint8_t row_in_progress = 0;
  uint16_t pixels_left_in_row = 0;
  uint32_t address = 0;  // linear address of the next pixel, to stop at video memory's end
  uint16_t header_bytes_left = 0;
};

// The exports' output names as they are stored before the first save: "C:\MIRL#CD\" and
// the file name, whose last three digits are the slot's ("000" here).
inline constexpr auto kArticleFileNameTemplate =
    data::JoinText("C:\\", data::kProgramFolder, "\\CIKK.000");
inline constexpr auto kPictureFileNameTemplate =
    data::JoinText("C:\\", data::kProgramFolder, "\\MIRL0000.PCX");

struct ContentState {
  dcl::ExplodeWorkArea UnpackWorkArea;
  std::array<uint8_t, data::kMaxArticleBytes + 1> ArticleBuffer{};
  std::array<uint16_t, data::kMaxArticlePages> ArticlePageStarts{};
  uint8_t ArticleLastPage = 0;
  std::array<char, data::kPictureEntryNameBytes> PictureNameTemplate{' ', ' ', ' ', ' ', ' ', ' ',
                                                                     ' ', ' ', '.', 'C', 'E', 'L'};

  uint16_t input_handle = 0;
  uint16_t output_handle = 0;
  bool output_failed = false;  // a write of the file sink came up short

  uint32_t article_write_position = 0;
  PcxSinkState pcx;
  CelSinkState cel;

  // The temporary file a save goes to first: "C:\MIRL#CD\" and the unique name DOS made.
  std::array<char, 32> TemporaryFileName{};
  // The stored output names; their digits are overwritten before each save.
  std::array<char, 20> ArticleFileName = kArticleFileNameTemplate;
  std::array<char, 24> PictureFileName = kPictureFileNameTemplate;
};

}  // namespace mirl
