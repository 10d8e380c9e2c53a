// CEL pictures and button icons: CelScreenSink fed with hand-cut chunks, DrawArchivePicture
// from the archive, DrawIcon and the ShowButtonIcon routines.

#include <gtest/gtest.h>

#include "content/cel_pictures.h"
#include "control/button_bar.h"
#include "display/pointer.h"
#include "display_support.h"

namespace mirl::test {
namespace {

using F = platform::AdapterFamily;

uint8_t Background(uint32_t n) { return static_cast<uint8_t>(0x80 + n % 61); }

// Pixels with every eighth one 0 (transparent in a picture).
std::vector<uint8_t> Pixels(int w, int h) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < v.size(); ++i) v[i] = i % 8 == 3 ? 0 : static_cast<uint8_t>(1 + i % 200);
  return v;
}

struct CelFixture : ReaderFixture {
  explicit CelFixture(F family = F::kEt4000) : ReaderFixture(CardConfig(family)), family_(family) {}
  Program& Begin() {
    Program& p = Start();
    UseFamily(p, family_);
    for (uint32_t n = 0; n < kScreenBytes; ++n) t.pc.vga.video_memory()[n] = Background(n);
    return p;
  }
  F family_;
};

// The screen a picture at (x, y) should give: its non-zero pixels over the background.
void ExpectPicture(CelFixture& fx, int x, int y, int w, int h, const std::vector<uint8_t>& px,
                   bool opaque) {
  for (uint32_t n = 0; n < kScreenBytes; ++n) {
    const int c = static_cast<int>(n % 640) - x, r = static_cast<int>(n / 640) - y;
    uint8_t expected = Background(n);
    if (c >= 0 && c < w && r >= 0 && r < h) {
      const uint8_t v = px[static_cast<size_t>(r * w + c)];
      if (v != 0 || opaque) expected = v;
    }
    ASSERT_EQ(fx.t.pc.vga.video_memory()[n], expected)
        << "pixel (" << n % 640 << ", " << n / 640 << ")";
  }
}

// The sink's state as DrawArchivePicture prepares it.
void PrepareSink(Program& p, uint16_t x, uint16_t y) {
  p.content.cel = CelSinkState{};
  p.content.cel.x = x;
  p.content.cel.y = y;
  p.content.cel.header_pending = 1;
}

void Feed(Program& p, const std::vector<uint8_t>& stream, const std::vector<size_t>& cuts) {
  size_t from = 0;
  for (size_t cut : cuts) {
    CelScreenSink(&p, stream.data() + from, static_cast<unsigned>(cut - from));
    from = cut;
  }
  CelScreenSink(&p, stream.data() + from, static_cast<unsigned>(stream.size() - from));
}

TEST(CelScreenSink, TheSamePictureWhereverTheChunksEnd) {
  // 40 x 10 at (240, 100): row 2 starts at 65,520 and crosses into bank 1 after 16 pixels,
  // which is file byte 800 + 2 * 40 + 16.
  const int w = 40, h = 10, x = 240, y = 100;
  const auto px = Pixels(w, h);
  const auto cel = MakeCel(w, h, px, 72, 0);  // the header's x and y are ignored
  // The explode routine's first chunk always holds the header's size fields (it is
  // 4,096 bytes or the whole item); from there on any cut must do.
  std::vector<size_t> every_byte;
  for (size_t i = 6; i < cel.size(); ++i) every_byte.push_back(i);
  struct Case {
    const char* name;
    std::vector<size_t> cuts;
  };
  const std::vector<Case> cases = {
      {"one chunk", {}},
      {"inside the header", {500}},
      {"right after the header", {800}},
      {"inside a row", {800 + 55}},
      {"at a row's end", {800 + 3 * 40}},
      {"at the bank boundary", {800 + 2 * 40 + 16}},
      {"one byte before and after the boundary", {800 + 2 * 40 + 15, 800 + 2 * 40 + 17}},
      {"every byte", every_byte},
  };
  for (F family : {F::kEt4000, F::kVesa, F::kS3, F::kNcr}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(FamilyName(family) + ": " + c.name);
      CelFixture fx(family);
      Program& p = fx.Begin();
      PrepareSink(p, x, y);
      Feed(p, cel, c.cuts);
      ExpectPicture(fx, x, y, w, h, px, false);
    }
  }
}

TEST(CelScreenSink, BytesAfterThePictureDrawNothing) {
  CelFixture fx;
  Program& p = fx.Begin();
  const auto px = Pixels(8, 4);
  auto cel = MakeCel(8, 4, px);
  cel.insert(cel.end(), 100, 0x5E);
  PrepareSink(p, 3, 7);
  Feed(p, cel, {900});
  ExpectPicture(fx, 3, 7, 8, 4, px, false);
}

TEST(CelScreenSink, RowsPastTheEndOfVideoMemoryWriteNothingThere) {
  // Row 1,638 begins 256 bytes before the end of video memory: row 0 of a 600-wide
  // picture runs over the end after 256 pixels, the rest lies wholly beyond it.
  CelFixture fx;
  Program& p = fx.Begin();
  uint8_t* vram = fx.t.pc.vga.video_memory();
  std::memset(vram, 0, 1u << 20);
  const int w = 600, h = 12;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h, 0x99);
  PrepareSink(p, 0, 1638);
  Feed(p, MakeCel(w, h, px), {});
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint32_t a = 640u * (1638 + r) + c;
      if (a < (1u << 20)) {
        ASSERT_EQ(vram[a], 0x99) << "row " << r << " column " << c;
      }
    }
  // Nothing came round to the start of video memory.
  for (uint32_t n = 0; n < 65536; ++n) ASSERT_EQ(vram[n], 0) << "byte " << n;
}

TEST(DrawArchivePicture, DrawsFromTheArchiveAtTheGivenCornerWithZeroTransparent) {
  CelFixture fx(F::kS3);
  const auto px = Pixels(56, 40);
  fx.builder.StartPictureSection();
  fx.builder.Picture("OTHER", MakeCel(4, 4, std::vector<uint8_t>(16, 0x11)));
  fx.builder.Picture("LOGO", MakeCel(56, 40, px, 72, 0));
  Program& p = fx.Begin();
  p.text.TextColour = 104;
  DrawArchivePicture(p, 250, 90, 1);  // straddles banks 0 and 1
  ExpectPicture(fx, 250, 90, 56, 40, px, false);
  EXPECT_EQ(p.text.TextColour, 104);
}

TEST(DrawIcon, EveryPixelIsOpaqueAndTheIconLandsAtItsCorner) {
  CelFixture fx(F::kVesa);
  const auto px = Pixels(49, 49);
  const auto icon = MakeCel(49, 49, px);
  ASSERT_EQ(icon.size(), 3201u);
  std::memcpy(fx.builder.tables().icon_set + data::IconOffset(3), icon.data(), icon.size());
  Program& p = fx.Begin();
  DrawIcon(p, 250, 90, data::IconOffset(3));
  ExpectPicture(fx, 250, 90, 49, 49, px, true);
}

TEST(DrawIcon, RowsPastTheEndOfVideoMemoryWriteNothingThere) {
  CelFixture fx;
  std::memcpy(fx.builder.tables().icon_set,
              MakeCel(49, 49, std::vector<uint8_t>(49 * 49, 0x99)).data(), 3201);
  Program& p = fx.Begin();
  uint8_t* vram = fx.t.pc.vga.video_memory();
  std::memset(vram, 0, 1u << 20);
  DrawIcon(p, 600, 1637, 0);  // row 1 crosses the end of video memory
  for (int c = 0; c < 49; ++c) EXPECT_EQ(vram[640u * 1637 + 600 + c], 0x99) << c;
  for (uint32_t n = 0; n < 65536; ++n) ASSERT_EQ(vram[n], 0) << "byte " << n;
}

TEST(DrawIcon, TheIconOffsetsFollowTheIconSet) {
  EXPECT_EQ(data::IconOffset(0), 0u);
  EXPECT_EQ(data::IconOffset(1), 3201u);
  EXPECT_EQ(data::IconOffset(12), 38412u);
  EXPECT_EQ(data::IconOffset(13), 41662u);
  EXPECT_EQ(data::IconOffset(13) + 3250u, data::kIconSetBytes);
}

// The button-release wait: the host lets go of the buttons after a few waits.
int g_waits_until_release = 0;
int g_waits = 0;
void ReleaseAfterAFewWaits(platform::Pc& pc, platform::WaitReason) {
  if (++g_waits == g_waits_until_release) pc.mouse.HostButtons(0);
}

TEST(ShowButtonIcon, ReturnsOnlyAfterTheButtonsAreReleased) {
  struct Case {
    const char* name;
    Button button;
    Look look;
    int icon;
    uint16_t x;
    uint16_t width;
  };
  const std::vector<Case> cases = {
      {"PrevPageNormal", Button::kPrevPage, Look::kNormal, 0, 25, 49},
      {"PrevPagePressed", Button::kPrevPage, Look::kPressed, 1, 25, 49},
      {"NextPageNormal", Button::kNextPage, Look::kNormal, 2, 114, 49},
      {"NextPagePressed", Button::kNextPage, Look::kPressed, 3, 114, 49},
      {"BackNormal", Button::kBack, Look::kNormal, 4, 202, 49},
      {"BackPressed", Button::kBack, Look::kPressed, 5, 202, 49},
      {"MusicNormal", Button::kMusic, Look::kNormal, 6, 291, 49},
      {"MusicPressed", Button::kMusic, Look::kPressed, 7, 291, 49},
      {"ExportNormal", Button::kExport, Look::kNormal, 8, 379, 49},
      {"ExportPressed", Button::kExport, Look::kPressed, 9, 379, 49},
      {"QuitNormal", Button::kQuit, Look::kNormal, 10, 468, 49},
      {"QuitPressed", Button::kQuit, Look::kPressed, 11, 468, 49},
      {"ColourNormal", Button::kColour, Look::kNormal, 12, 556, 50},
      {"ColourPressed", Button::kColour, Look::kPressed, 13, 556, 50},
  };
  for (bool mouse : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mouse ? " with a mouse" : " without a mouse"));
      CelFixture fx;
      for (int k = 0; k < 14; ++k) {
        const uint16_t w = k >= 12 ? 50 : 49;
        auto icon = MakeCel(
            w, 49,
            std::vector<uint8_t>(static_cast<size_t>(w) * 49, static_cast<uint8_t>(0x10 + k)));
        icon[800] = 0;  // an opaque 0 in the icon's corner
        std::memcpy(fx.builder.tables().icon_set + data::IconOffset(k), icon.data(), icon.size());
      }
      Program& p = fx.Begin();
      p.display.MousePresent = mouse ? 1 : 0;
      // The pointer stands over the button: the icon goes under it.
      p.display.MousePresent = 1;
      DrawPointer(p, static_cast<uint16_t>(c.x + 5), 430, ArrowPointer);
      p.display.MousePresent = mouse ? 1 : 0;
      fx.t.pc.mouse.HostButtons(1);
      g_waits = 0;
      g_waits_until_release = 5;
      fx.t.host.on_wait = ReleaseAfterAFewWaits;
      ShowButtonIcon(p, c.button, c.look);
      fx.t.host.on_wait = nullptr;
      if (mouse) {
        EXPECT_GE(g_waits, 5);  // it waited until the host let go
      } else {
        EXPECT_EQ(g_waits, 0);  // without a mouse it does not wait
      }
      EXPECT_EQ(fx.Pixel(c.x, 427), 0);
      EXPECT_EQ(fx.Pixel(c.x + 1, 427), 0x10 + c.icon);
      EXPECT_EQ(fx.Pixel(c.x + c.width - 1, 427 + 48), 0x10 + c.icon);
      EXPECT_EQ(fx.Pixel(c.x + c.width, 427), Background(640u * 427 + c.x + c.width));
      // The pointer is off the screen, and what it saved is the icon.
      EXPECT_EQ(fx.Pixel(c.x + 5, 430), 0x10 + c.icon);
      EXPECT_EQ(p.display.PointerSaveBuffer[0], 0x10 + c.icon);
    }
  }
}

}  // namespace
}  // namespace mirl::test
