// The program's own mouse pointer: DrawPointer, HidePointer, CapturePointerBackground
// and the two shapes, walking the screen across bank boundaries.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "display/pointer.h"
#include "display_support.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

// The values run from 0x20 to 0xBE, so no screen byte is 0 and none equals an opaque colour of the
// arrow or the export shape. Neighbours differ: one column on adds 7 and one row down adds 31,
// both modulo 0x9F. A byte exactly one 64 KB bank away also differs, so a block drawn in the wrong
// bank or shifted by a pixel shows up in the comparisons.
uint8_t Pattern(uint32_t n) { return static_cast<uint8_t>(0x20 + (n * 7 + n / 640 * 3) % 0x9F); }

// Starts the reader on the chosen family with a mouse present, since DrawPointer does nothing
// without one. The pattern is written after the mode is set and straight into linear video memory,
// so filling it needs no bank switching.
struct PointerFixture : ReaderFixture {
  explicit PointerFixture(F family = F::kEt4000) : ReaderFixture(CardConfig(family)) {
    Program& p = Start();
    UseFamily(p, family);
    p.display.MousePresent = 1;
    for (uint32_t n = 0; n < kScreenBytes; ++n) t.pc.vga.video_memory()[n] = Pattern(n);
  }
  Program& p() { return *program; }
  uint8_t* vram() { return t.pc.vga.video_memory(); }
};

// Every screen byte: the shape over the pattern inside the 16x16 block at (x, y), the
// pattern everywhere else.
void ExpectPointerAt(PointerFixture& fx, int x, int y, const PointerShape& shape) {
  // Compares the whole screen, so stray writes outside the block fail too. An all-zero shape
  // expects the bare pattern, and so does a y of 1000, because every row then comes out negative.
  // ASSERT_EQ leaves only this helper at the first wrong pixel; the calling test goes on.
  for (uint32_t n = 0; n < kScreenBytes; ++n) {
    const int col = static_cast<int>(n % 640) - x, row = static_cast<int>(n / 640) - y;
    uint8_t expected = Pattern(n);
    // A 0 in the shape is transparent: the pattern stays expected there.
    if (col >= 0 && col < 16 && row >= 0 && row < 16 && shape[16 * row + col] != 0)
      expected = shape[16 * row + col];
    ASSERT_EQ(fx.vram()[n], expected) << "pixel (" << n % 640 << ", " << n / 640 << ")";
  }
}

TEST(Pointer, StartsBelowTheScreenWithAnEmptySaveBuffer) {
  PointerFixture fx;
  // 310000 is row 484, column 240 (640 * 484 + 240), past the last visible byte 307,199. A hide or
  // restore before the first draw therefore changes nothing that can be seen.
  EXPECT_EQ(fx.p().display.PointerPosition, 310000u);
  EXPECT_EQ(fx.p().display.PointerTarget, 0u);
  EXPECT_EQ(fx.p().display.PointerSaveBuffer, (std::array<uint8_t, 256>{}));
}

TEST(Pointer, DrawnAtTheCornersAndAcrossBankBoundaries) {
  struct Case {
    F family;
    int x, y;
  };
  // Starts chosen by their linear address. (250, 102) is 65,530, so a single row crosses byte
  // 65,536 and the bank must change in mid-row. (96, 101) is 64,736: its row 1 covers 65,376 to
  // 65,391 and row 2 begins at 66,016, so the bank changes between whole rows.
  const std::vector<Case> cases = {
      {F::kEt4000, 624, 464},  // the last 16 columns and rows: ends at byte 307,199
      {F::kEt4000, 250, 102},  // 65,530: the first row splits after six bytes
      {F::kVesa, 250, 102},
      {F::kS3, 250, 102},
      {F::kParadise, 250, 102},
      {F::kTrident, 250, 102},
      {F::kEt4000, 96, 101},  // the bank boundary between rows 1 and 2 of
                              // the block
      {F::kEt4000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FamilyName(c.family) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                 ")");
    PointerFixture fx(c.family);
    DrawPointer(fx.p(), static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), ArrowPointer);
    const uint32_t start = 640u * c.y + c.x;
    EXPECT_EQ(fx.p().display.PointerPosition, start);
    EXPECT_EQ(fx.p().display.PointerTarget, start);
    // PointerPosition and the picture must agree, because HidePointer below has only the program's
    // own state to find the block with.
    ExpectPointerAt(fx, c.x, c.y, ArrowPointer);
    // The save buffer holds the pattern under the block, split or not.
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(fx.p().display.PointerSaveBuffer[i], Pattern(start + 640u * (i / 16) + i % 16))
          << "saved " << i;
    // Hidden, the screen is the pattern again.
    HidePointer(fx.p());
    ExpectPointerAt(fx, c.x, c.y, PointerShape{});
  }
}

TEST(Pointer, TheLastCornerEndsAtTheScreensLastByte) {
  PointerFixture fx;
  PointerShape solid;
  solid.fill(0x77);
  DrawPointer(fx.p(), 624, 464, solid);
  EXPECT_EQ(fx.vram()[kScreenBytes - 1], 0x77);
  EXPECT_EQ(fx.vram()[640u * 464 + 624], 0x77);
  EXPECT_EQ(fx.vram()[640u * 464 + 623], Pattern(640u * 464 + 623));
  // The byte after the last pixel is still 0, so a row or column too many would show here.
  EXPECT_EQ(fx.vram()[kScreenBytes], 0);  // nothing behind the screen
}

TEST(Pointer, SplitAfterSixBytesInBothSaveAndImage) {
  PointerFixture fx(F::kS3);
  ASSERT_EQ(640u * 102 + 250, 65530u);
  PointerShape solid;
  solid.fill(0x55);
  DrawPointer(fx.p(), 250, 102, solid);
  // Sixteen bytes of row 0: 65,530 to 65,535 end the first bank and 65,536 to 65,545 begin the
  // next. The bytes on either side must keep the pattern.
  for (uint32_t n = 65530; n < 65546; ++n) EXPECT_EQ(fx.vram()[n], 0x55) << n;
  EXPECT_EQ(fx.vram()[65529], Pattern(65529));
  EXPECT_EQ(fx.vram()[65546], Pattern(65546));
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(fx.p().display.PointerSaveBuffer[i], Pattern(65530u + i)) << i;
}

TEST(Pointer, HideBeforeTheFirstDrawWritesZerosBelowTheScreen) {
  PointerFixture fx;
  // Marks the 64 KB behind the screen, 307,200 to 372,735. The block at 310,000 ends at 319,615,
  // well inside, so zeros there can only come from the hide writing back the empty save buffer.
  std::memset(fx.vram() + kScreenBytes, 0xAA, 65536);
  HidePointer(fx.p());
  ExpectPointerAt(fx, 0, 1000, PointerShape{});  // every visible byte as it was
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) ASSERT_EQ(fx.vram()[310000u + 640u * r + c], 0) << r << "," << c;
  // Only the 256 bytes of the block are written.
  EXPECT_EQ(fx.vram()[310000u - 1], 0xAA);
  // The first byte right of the block's row 0; the next check is the one below its last row.
  EXPECT_EQ(fx.vram()[310016u], 0xAA);
  EXPECT_EQ(fx.vram()[310000u + 640u * 16], 0xAA);
}

TEST(Pointer, WithoutAMouseDrawPointerTouchesNothing) {
  PointerFixture fx;
  fx.p().display.MousePresent = 0;
  DrawPointer(fx.p(), 100, 100, ArrowPointer);
  // Both fields keep their starting values: the call returns before it records a position, not
  // merely before it draws.
  EXPECT_EQ(fx.p().display.PointerTarget, 0u);
  EXPECT_EQ(fx.p().display.PointerPosition, 310000u);
  ExpectPointerAt(fx, 0, 1000, PointerShape{});
}

TEST(Pointer, CaptureThenHideAfterDrawingMakesTheNextDrawRestoreTheNewContents) {
  PointerFixture fx;
  DrawPointer(fx.p(), 250, 102, ArrowPointer);
  // The drawing protocol: hide, draw under the pointer, capture, hide.
  HidePointer(fx.p());
  // Stands for a program drawing under the pointer. The save buffer still holds the old pattern at
  // this point.
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) fx.vram()[640u * (102 + r) + 250 + c] = 0x3C;
  // Takes the new contents into the save buffer. Without this step the next hide or move would put
  // the old pattern back over the 0x3C block.
  CapturePointerBackground(fx.p());
  HidePointer(fx.p());
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) ASSERT_EQ(fx.vram()[640u * (102 + r) + 250 + c], 0x3C);
  // The new place does not overlap the old one, so the old block shows purely what the move
  // restored from the save buffer.
  DrawPointer(fx.p(), 400, 300, ArrowPointer);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      ASSERT_EQ(fx.vram()[640u * (102 + r) + 250 + c], 0x3C) << r << "," << c;
}

TEST(Pointer, TheExportShapeShowsTheScreenThroughItsDotBarAndRowFoursEnd) {
  PointerFixture fx;
  DrawPointer(fx.p(), 40, 40, ExportPointer);
  ExpectPointerAt(fx, 40, 40, ExportPointer);
  std::set<std::pair<int, int>> transparent;
  for (int i = 0; i < 256; ++i)
    if (ExportPointer[i] == 0) transparent.insert({i / 16, i % 16});
  const std::set<std::pair<int, int>> expected = {
      {4, 14}, {4, 15},                                     // the two rightmost of row 4
      {6, 7},  {6, 8},  {7, 6},  {7, 7},  {7, 8},  {7, 9},  // the dot
      {8, 6},  {8, 7},  {8, 8},  {8, 9},  {9, 7},  {9, 8},  {11, 7},
      {11, 8}, {12, 7}, {12, 8}, {13, 7}, {13, 8}, {14, 7}, {14, 8},  // the bar
  };
  // Comparing the whole set catches extra holes as well as missing ones. Row 10 has none, which
  // keeps the dot and the bar apart.
  EXPECT_EQ(transparent, expected);
  for (const auto& [r, c] : expected)
    EXPECT_EQ(fx.vram()[640u * (40 + r) + 40 + c], Pattern(640u * (40 + r) + 40 + c));
  // Its colours and the arrow's.
  std::set<uint8_t> export_colours(ExportPointer.begin(), ExportPointer.end());
  EXPECT_EQ(export_colours, (std::set<uint8_t>{0x00, 0x06, 0x12, 0xE1}));
  std::set<uint8_t> arrow_colours(ArrowPointer.begin(), ArrowPointer.end());
  EXPECT_EQ(arrow_colours, (std::set<uint8_t>{0x00, 0xC5, 0xFE}));
}

// Uses the plain ReaderFixture, so that MousePresent is set by MouseSetup and not by the fixture.
TEST(Pointer, MouseSetupSetsRangesAndSpeedAndRestoresTheSavedSpeed) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  MouseSetup(p);
  EXPECT_EQ(p.display.MousePresent, 1);
  // The speed the driver had before the set-up (after its reset: its defaults).
  const platform::MouseSensitivity before{};
  EXPECT_EQ(p.display.SavedSpeed, (std::array<uint16_t, 3>{before.horizontal, before.vertical,
                                                           before.double_speed_threshold}));
  // Three different values replace the saved ones, so the checks after MouseRestoreSpeed prove
  // that it reads SavedSpeed and keeps the order horizontal, vertical, threshold.
  p.display.SavedSpeed = {31, 32, 33};
  // The ranges are twice the largest pointer position: 1248 / 2 = 624 and 928 / 2 = 464, the last
  // place where a 16x16 block fits on the screen.
  EXPECT_EQ(fx.t.pc.mouse.max_x(), 1248);
  EXPECT_EQ(fx.t.pc.mouse.max_y(), 928);
  EXPECT_EQ(fx.t.pc.mouse.GetSensitivity().horizontal, 150);
  EXPECT_EQ(fx.t.pc.mouse.GetSensitivity().double_speed_threshold, 150);
  MouseRestoreSpeed(p);
  EXPECT_EQ(fx.t.pc.mouse.GetSensitivity().horizontal, 31);
  EXPECT_EQ(fx.t.pc.mouse.GetSensitivity().vertical, 32);
  EXPECT_EQ(fx.t.pc.mouse.GetSensitivity().double_speed_threshold, 33);
}

TEST(Pointer, TrackPointerDrawsTheArrowAtHalfTheDriversPosition) {
  ReaderFixture fx(CardConfig(F::kEt4000));
  Program& p = fx.Start();
  UseFamily(p, F::kEt4000);
  MouseSetup(p);
  // The driver counts two steps to a pixel, so (600, 400) must come back as (300, 200).
  fx.t.pc.mouse.HostMove(2 * 300, 2 * 200);
  fx.t.pc.mouse.HostButtons(1);
  const auto r = TrackPointer(p);
  EXPECT_EQ(r.x, 300);
  EXPECT_EQ(r.y, 200);
  EXPECT_EQ(r.buttons, 1);
  EXPECT_EQ(p.display.PointerPosition, 640u * 200 + 300);
  // The arrow's top left pixel is its 0xC5 colour and the pixel diagonally inside it is 0xFE, so
  // the block starts exactly at the reported position.
  EXPECT_EQ(fx.Pixel(300, 200), 0xC5);
  EXPECT_EQ(fx.Pixel(301, 201), 0xFE);
}

// The idle menu draws the pointer every frame where it stands: over an unchanged card that
// writes nothing, and anything that may have changed the screen makes it draw again.
TEST(Pointer, AnUnmovedPointerOverAnUnchangedCardIsNotDrawnAgain) {
  PointerShape other;
  other.fill(0x33);
  struct Case {
    const char* what;
    // The step done between the two draws. The lambdas capture nothing, which lets them convert to
    // this plain function pointer.
    void (*between)(PointerFixture&);
    int x, y;
    const PointerShape* shape;
    bool drawn;
  };
  const Case cases[] = {
      {"nothing between", [](PointerFixture&) {}, 250, 102, &ArrowPointer, false},
      {"moved by a pixel", [](PointerFixture&) {}, 251, 102, &ArrowPointer, true},
      {"another shape", [](PointerFixture&) {}, 250, 102, &other, true},
      {"the window handed out for writing", [](PointerFixture& fx) { (void)fx.t.pc.vga.Window(); },
       250, 102, &ArrowPointer, true},
      {"a port of the card written", [](PointerFixture& fx) { fx.t.pc.Out8(0x3C4, 0x01); }, 250,
       102, &ArrowPointer, true},
      {"hidden", [](PointerFixture& fx) { HidePointer(fx.p()); }, 250, 102, &ArrowPointer, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PointerFixture fx;
    DrawPointer(fx.p(), 250, 102, ArrowPointer);
    c.between(fx);
    const platform::Vga& card = fx.t.pc.vga;
    // Read after the step between, so a window handout or port write made by that step is not
    // counted as work of the second draw.
    const uint64_t handouts = card.memory_handouts(), changes = card.state_changes();
    DrawPointer(fx.p(), static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), *c.shape);
    EXPECT_EQ(card.memory_handouts() != handouts, c.drawn);
    if (!c.drawn) {
      // A skipped draw must not even change the card's state, for example by selecting a bank. A
      // real draw may, so only the skipped case is checked.
      EXPECT_EQ(card.state_changes(), changes);
    }
    // Whether drawn again or skipped, the screen must end with one pointer at the final place and
    // the pattern restored around it.
    ExpectPointerAt(fx, c.x, c.y, *c.shape);
  }
}

}  // namespace
}  // namespace mirl::test
