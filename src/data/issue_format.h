#pragma once
// Facts of the format that the reader and the packer both rely on: the table of
// contents' lines and slot kinds, the archive's markers and limits, the picture names and
// the icon set's layout. The reader draws and unpacks by them, the packer builds, checks
// and lists by them; a value changes here or nowhere.
//
// Names in the data model. Every datum the program's own design names keeps that name,
// spelled as it is there: the tables and the run-time state in mixed case (TocSlotKinds,
// IconSet, CurrentSlot, ArticlePageStarts, TocPage), the ArchiveIndex fields in lower mixed
// case (negatedSize, menuPictureOffset). Two exceptions, both spelled lower case with
// underscores: the fields of the IssueTables record, which the packer reads as bytes and
// which carry the design's name in snake case (toc_slot_kinds for TocSlotKinds, icon_set
// for IconSet, with the design's name beside each), and values this port adds for its own
// bookkeeping (record_bytes, input_handle, rows_left). Constants are kMixedCase (kNoEntry),
// routines are verbs in mixed case (DrawTocPage, SelectBank).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mirl::data {

// --- The program's files on drive C: --------------------------------------------------------

// The folder the program keeps on drive C: and the files it keeps there, by their DOS
// names. The reader opens them as C:\MIRL#CD\NAME; the hosts look for them in the host
// folder that is drive C:. The module's file has the name of its archive item.
inline constexpr char kProgramFolder[] = "MIRL#CD";
inline constexpr char kModuleFileName[] = "MIRL#CD.MOD";
inline constexpr char kSettingsFileName[] = "MIRL#CD.CFG";

// The texts joined, as one 0-terminated array (DOS paths made of the names above).
template <size_t... N>
constexpr auto JoinText(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> out{};
  size_t at = 0;
  for (const std::string_view part : {std::string_view(parts, N - 1)...}) {
    for (const char c : part) out[at++] = c;
  }
  return out;
}
inline constexpr auto kProgramFolderPath = JoinText("C:\\", kProgramFolder);  // C:\MIRL#CD
inline constexpr auto kModulePath = JoinText("C:\\", kProgramFolder, "\\", kModuleFileName);
inline constexpr auto kSettingsPath = JoinText("C:\\", kProgramFolder, "\\", kSettingsFileName);

// --- The table of contents -----------------------------------------------------------------

inline constexpr size_t kTocLineGlyphs = 31;                 // a TocText line's bytes before CR LF
inline constexpr size_t kTocLineBytes = kTocLineGlyphs + 2;  // 33: the line and its CR LF
inline constexpr size_t kTocColumnLines = 20;                // a block: one column of a page
inline constexpr size_t kTocPageSlots =
    2 * kTocColumnLines;                     // 40: slot = 40 page + 20 column + row
inline constexpr size_t kMaxTocLines = 800;  // 20 pages of two 20-line blocks

// The kinds of TocSlotKinds: 0 no entry, 2 full-screen picture, any other value an article
// (the packer writes 1).
inline constexpr uint8_t kNoEntry = 0;
inline constexpr uint8_t kArticleEntry = 1;
inline constexpr uint8_t kPictureEntry = 2;

// --- The archive ---------------------------------------------------------------------------

// "TN" opens the archive and the picture section.
inline constexpr char kSectionMarker[2] = {'T', 'N'};
// True where the two bytes at `at` are the marker.
inline constexpr bool IsSectionMarker(const uint8_t* at) {
  return at[0] == kSectionMarker[0] && at[1] == kSectionMarker[1];
}
// ArticleBuffer holds 65,536 bytes: the text and its closing 0.
inline constexpr size_t kMaxArticleBytes = 65535;
inline constexpr size_t kArticlePageLines = 20;
inline constexpr size_t kMaxArticlePages = 100;  // entries of ArticlePageStarts
// The markup bytes of article and table-of-contents text: the colours to highlight, normal
// and emphasis, and a picture's name to follow; 1Ah ends an article.
inline constexpr uint8_t kMarkHighlight = 0xAB;
inline constexpr uint8_t kMarkNormal = 0xAC;
inline constexpr uint8_t kMarkEmphasis = 0xAD;
inline constexpr uint8_t kMarkPicture = 0xFD;
inline constexpr uint8_t kEndOfText = 0x1A;

// --- Pictures ------------------------------------------------------------------------------

// A PictureDirectory name: 1 to 8 characters padded with blanks, then ".CEL".
inline constexpr size_t kPictureNameChars = 8;
inline constexpr char kPictureExtension[4] = {'.', 'C', 'E', 'L'};
inline constexpr size_t kPictureEntryNameBytes = kPictureNameChars + sizeof kPictureExtension;
// A CEL file's header and palette, before its pixels.
inline constexpr size_t kCelHeaderBytes = 800;

// --- The icon set --------------------------------------------------------------------------

// IconSet: 14 uncompressed CEL files back to back, 12 of 49x49 pixels, then 2 of 50x49.
// Button b of the ButtonBar has its normal look in icon 2b and its pressed look in 2b + 1.
inline constexpr size_t kIconCount = 14;
inline constexpr size_t kNarrowIcons = 12;
inline constexpr uint32_t kIconHeight = 49;
inline constexpr uint32_t IconWidth(size_t k) { return k < kNarrowIcons ? 49u : 50u; }
inline constexpr uint32_t IconBytes(size_t k) {
  return kCelHeaderBytes + IconWidth(k) * kIconHeight;
}
// Icon k's offset in IconSet: 3,201 bytes apart, icon 13 at 41,662.
inline constexpr uint32_t IconOffset(size_t k) {
  return k <= kNarrowIcons ? IconBytes(0) * static_cast<uint32_t>(k)
                           : IconBytes(0) * kNarrowIcons +
                                 IconBytes(kNarrowIcons) * static_cast<uint32_t>(k - kNarrowIcons);
}
inline constexpr size_t kIconSetBytes = IconOffset(kIconCount);
static_assert(IconOffset(13) == 41662 && kIconSetBytes == 44912);

}  // namespace mirl::data
