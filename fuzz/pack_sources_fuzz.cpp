// The packer's source readers on fuzzed sources. The first byte picks the reader: an
// article text, a table-of-contents text, the manifest issue.txt, or a PNG picture. A bad
// source must end in a PackError. A text that converts converts back (TextToSource) to a
// source that gives the same bytes again; a PNG that decodes has the pixels it claims.

#include <string_view>

#include "base/error.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "source/manifest.h"
#include "source/markup.h"
#include "source/png_io.h"

namespace mirl::fuzz::pack_sources {

namespace {

void Text(const std::vector<uint8_t>& bytes, pack::TextKind kind) {
  const std::string_view source(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  pack::ConvertedText text;
  try {
    text = pack::ConvertText(source, kind, "FUZZ.TXT");
  } catch (const pack::PackError&) {
    return;
  }
  if (kind != pack::TextKind::kArticle) return;
  const std::string back = pack::TextToSource(text.bytes.data(), text.bytes.size(), kind);
  pack::ConvertedText again;
  try {
    again = pack::ConvertText(back, kind, "BACK.TXT");
  } catch (const pack::PackError&) {
    Broken("a converted article does not convert back");
  }
  if (again.bytes != text.bytes) Broken("an article's way back gives other bytes");
}

void Png(const std::vector<uint8_t>& bytes) {
  pack::PngPicture picture;
  try {
    picture = pack::DecodePng(bytes, "FUZZ.PNG");
  } catch (const pack::PackError&) {
    return;
  }
  const uint64_t pixels = uint64_t{picture.width} * picture.height;
  if (picture.rgba.size() != pixels * 4) Broken("PNG pixels do not match its size");
  if (picture.indexed && picture.indices.size() != pixels)
    Broken("PNG indices do not match its size");
}

}  // namespace

void FuzzOne(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t reader = static_cast<uint8_t>(in.U8() % 4);
  const std::vector<uint8_t> source = in.Rest();
  switch (reader) {
    case 0: Text(source, pack::TextKind::kArticle); break;
    case 1: Text(source, pack::TextKind::kTableOfContents); break;
    case 2: try { pack::ParseManifest(std::string(source.begin(), source.end()), "issue.txt");
      } catch (const pack::PackError&) {
      }
      break;
    default: Png(source); break;
  }
}

}  // namespace mirl::fuzz::pack_sources

MIRL_FUZZ_ENTRY(pack_sources)
