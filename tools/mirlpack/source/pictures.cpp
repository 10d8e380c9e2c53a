/*
 * Reads JASC palettes, fits PNG pictures to the issue's palette, and writes and reads the PCX and
 * CEL files that hold 8-bit pictures. MapToPalette keeps the indices of a picture whose palette
 * already agrees with the issue's and otherwise looks for the nearest colours, with error
 * diffusion if asked. Palettes come with 8-bit components, as in PCX, or 6-bit ones, as in CEL,
 * and ToSixBit and ExpandSixBit lead from one to the other. Pixels pass between the functions as
 * rows without padding. The palette parser throws on bad input, while the decoders return false
 * and set a message.
 */
#include "source/pictures.h"

#include <cstring>
#include <sstream>
#include <unordered_map>

#include "base/error.h"

namespace mirl::pack {

namespace {

// Low byte first, and only the low 16 bits are kept; EncodeCel writes its 32-bit size with two
// calls.
void Put16(Bytes& out, size_t at, unsigned value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

unsigned Get16(const uint8_t* data) { return data[0] | unsigned{data[1]} << 8; }
uint32_t Get32(const uint8_t* data) { return Get16(data) | uint32_t{Get16(data + 2)} << 16; }

// Nearest entry among [first, 256), with a cache: pictures use few distinct colours.
class NearestColour {
 public:
  // Keeps a reference to the palette, which must outlive the object and stay unchanged, since
  // cached answers are not computed again.
  NearestColour(const Palette8& palette, unsigned first) : palette_(palette), first_(first) {}

  uint8_t Find(int red, int green, int blue) {
    // Each component must lie within 0 to 255, or different colours would share a key.
    const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
    if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    unsigned best = first_;
    long best_distance = -1;
    for (unsigned i = first_; i < 256; ++i) {
      const long dr = red - palette_[i * 3];
      const long dg = green - palette_[i * 3 + 1];
      const long db = blue - palette_[i * 3 + 2];
      const long distance = dr * dr + dg * dg + db * db;
      // A negative distance means nothing has been found yet. The strict comparison gives equal
      // colours to the lowest index, so the result does not depend on the order of the pixels.
      if (best_distance < 0 || distance < best_distance) {
        best = i;
        best_distance = distance;
      }
    }
    cache_.emplace(key, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
  }

 private:
  const Palette8& palette_;
  unsigned first_;
  std::unordered_map<uint32_t, uint8_t> cache_;  // lookups only: order never matters
};

// True if each palette component matches the issue's at the same place, either as given or after a
// trip through 6 bits, or matches the menu's. An issue value of 129 becomes 32 in 6 bits and 130
// when expanded, so both 129 and 130 are accepted. A palette shorter than 256 entries is compared
// as far as it goes.
bool KeepsIssueIndices(const PngPicture& picture, const PaletteMatch& palettes) {
  if (!picture.indexed || picture.palette.size() > 768) return false;
  const Palette8 shown_issue = ExpandSixBit(ToSixBit(*palettes.issue));
  const Palette8 shown_menu = ExpandSixBit(*palettes.menu);
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    const uint8_t value = picture.palette[i];
    if (value != (*palettes.issue)[i] && value != shown_issue[i] && value != shown_menu[i]) {
      return false;
    }
  }
  return true;
}

int Clamp255(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

}  // namespace

Palette8 ParseJascPalette(const std::string& text, const std::string& shown_name) {
  std::istringstream in{std::string(WithoutByteOrderMark(text))};
  std::string line;
  size_t line_number = 0;
  // Skips blank lines but counts them, so messages give the real line of the file.
  auto next_line = [&]() -> bool {
    while (std::getline(in, line)) {
      ++line_number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") != std::string::npos) return true;
    }
    return false;
  };
  // Call after next_line has returned true: on a blank line both searches would find nothing.
  auto trimmed = [&]() {
    const size_t first = line.find_first_not_of(" \t");
    const size_t last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
  };
  if (!next_line() || trimmed() != "JASC-PAL") {
    Fail(shown_name, line_number, 0, "not a JASC-PAL palette (the first line must be JASC-PAL)");
  }
  if (!next_line() || trimmed() != "0100") {
    Fail(shown_name, line_number, 0, "expected the version line 0100");
  }
  if (!next_line()) Fail(shown_name, line_number, 0, "the entry count is missing");
  int count = 0;
  {
    std::istringstream fields(line);
    std::string rest;
    // Reading `rest` succeeds when something follows the number, so "16 colours" and "16x" are
    // refused.
    if (!(fields >> count) || (fields >> rest) || count < 1 || count > 256) {
      Fail(shown_name, line_number, 0, "the entry count must be a number from 1 to 256");
    }
  }
  // Entries beyond the count stay black: with a count of 16 the last 240 are 0, 0, 0.
  Palette8 palette{};
  for (int entry = 0; entry < count; ++entry) {
    if (!next_line()) {
      Fail(shown_name, line_number, 0,
           "the palette ends after " + std::to_string(entry) + " of " + std::to_string(count) +
               " entries");
    }
    std::istringstream fields(line);
    int red = -1, green = -1, blue = -1;
    std::string rest;
    if (!(fields >> red >> green >> blue) || (fields >> rest) || red < 0 || red > 255 ||
        green < 0 || green > 255 || blue < 0 || blue > 255) {
      Fail(shown_name, line_number, 0, "an entry must be three numbers from 0 to 255");
    }
    palette[size_t(entry) * 3] = static_cast<uint8_t>(red);
    palette[size_t(entry) * 3 + 1] = static_cast<uint8_t>(green);
    palette[size_t(entry) * 3 + 2] = static_cast<uint8_t>(blue);
  }
  // Blank lines at the end are passed over and do not count as entries.
  if (next_line()) Fail(shown_name, line_number, 0, "more entries than the count says");
  return palette;
}

// Drops the two low bits: 255 becomes 63, and 129 becomes 32.
Palette6 ToSixBit(const Palette8& palette) {
  Palette6 out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = palette[i] >> 2;
  return out;
}

Palette8 ExpandSixBit(const Palette6& palette) {
  Palette8 out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned v = palette[i] & 0x3F;
    // Repeats the top two bits at the bottom so that the full range is reached: 63 gives 252 + 3 =
    // 255, and 32 gives 128 + 2 = 130. ToSixBit brings back the same 6-bit value.
    out[i] = static_cast<uint8_t>(v << 2 | v >> 4);
  }
  return out;
}

std::vector<uint8_t> MapToPalette(const PngPicture& picture, const PaletteMatch& palettes,
                                  IndexRule rule, bool dither) {
  const size_t width = picture.width;
  const size_t pixels = width * picture.height;
  // Indices that are kept are returned as they are; neither the transparency rule nor dithering is
  // applied to them.
  if (KeepsIssueIndices(picture, palettes)) return picture.indices;

  const bool cel = rule == IndexRule::kTransparentZero;
  // With the transparent rule the search starts at 1, so a visible pixel cannot be given index 0
  // and vanish.
  NearestColour nearest(*palettes.issue, cel ? 1 : 0);
  std::vector<uint8_t> out(pixels);
  // Error diffusion in integers (sixteenths), the current row and the next.
  std::vector<int> error_now(dither ? (width + 2) * 3 : 0);
  // The rows have a spare pixel at each end, and pixel x is kept at x + 1. Errors spread past the
  // left or right edge land there and need no test.
  std::vector<int> error_next(error_now.size());
  for (size_t y = 0; y < picture.height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const size_t i = y * width + x;
      const uint8_t* rgba = &picture.rgba[i * 4];
      // Only full transparency counts; a pixel with any other alpha is matched by its colour as if
      // opaque. The error gathered at a skipped pixel is dropped.
      if (cel && rgba[3] == 0) {
        out[i] = 0;
        continue;
      }
      int red = rgba[0], green = rgba[1], blue = rgba[2];
      if (dither) {
        // The division comes when the sum is used, so the shares add up without rounding. Clamping
        // keeps the components in the range that NearestColour's key needs.
        red = Clamp255(red + error_now[(x + 1) * 3] / 16);
        green = Clamp255(green + error_now[(x + 1) * 3 + 1] / 16);
        blue = Clamp255(blue + error_now[(x + 1) * 3 + 2] / 16);
      }
      const uint8_t index = nearest.Find(red, green, blue);
      out[i] = index;
      if (dither) {
        const int wanted[3] = {red, green, blue};
        for (size_t c = 0; c < 3; ++c) {
          // The weights 7, 3, 5 and 1 add up to 16. Wanting 100 and getting 90 leaves an error of
          // 10: 70 sixteenths go to the right, and 30, 50 and 10 to the three pixels below.
          const int error = wanted[c] - (*palettes.issue)[size_t{index} * 3 + c];
          error_now[(x + 2) * 3 + c] += error * 7;
          error_next[x * 3 + c] += error * 3;
          error_next[(x + 1) * 3 + c] += error * 5;
          error_next[(x + 2) * 3 + c] += error;
        }
      }
    }
    if (dither) {
      // After the swap error_next holds the finished row, which must be cleared before the new row
      // adds to it.
      error_now.swap(error_next);
      std::fill(error_next.begin(), error_next.end(), 0);
    }
  }
  return out;
}

// Needs a width and height of at least 1 and width x height pixels. The window in the header
// starts at 0, 0, left from the zero fill.
Bytes EncodePcx(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                const Palette8& palette) {
  Bytes out(128, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version
  out[2] = 1;     // run-length encoding
  out[3] = 8;     // bits per pixel
  // The window holds the last column and row, not the size: a width of 320 is stored as 319.
  Put16(out, 8, width - 1);
  Put16(out, 10, height - 1);
  Put16(out, 12, width);  // the horizontal-resolution field decides the reader's mode
  Put16(out, 14, height);
  out[65] = 1;            // planes
  Put16(out, 66, width);  // bytes per line
  Put16(out, 68, 1);      // palette information: colour
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* line = pixels.data() + size_t{y} * width;
    for (uint32_t x = 0; x < width;) {
      const uint8_t value = line[x];
      // A run stops at 63, the most that six bits hold, and at the end of the row.
      uint32_t run = 1;
      while (x + run < width && run < 63 && line[x + run] == value) ++run;
      // A value from C0h up would be read as a run count, so even a single one needs a prefix: C5h
      // is written as C1h C5h, while five pixels of 07h become C5h 07h.
      if (run == 1 && value < 0xC0) {
        out.push_back(value);
      } else {
        out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(value);
      }
      x += run;
    }
  }
  out.push_back(0x0C);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

// The least size is the 128-byte header, the palette's marker byte and its 768 bytes. After a
// false return picture may already hold the width and height.
bool DecodePcx(const Bytes& file, DecodedPicture& picture, std::string& problem) {
  if (file.size() < 128 + 769) {
    problem = "too short for a PCX picture";
    return false;
  }
  if (file[0] != 0x0A || file[2] != 1 || file[3] != 8 || file[65] != 1) {
    problem = "not an 8-bit single-plane run-length PCX picture";
    return false;
  }
  const unsigned x0 = Get16(&file[4]), y0 = Get16(&file[6]);
  const unsigned x1 = Get16(&file[8]), y1 = Get16(&file[10]);
  const unsigned line_bytes = Get16(&file[66]);
  // A row of data at least as wide as the window keeps the row copies at the end inside the
  // decoded bytes.
  if (x1 < x0 || y1 < y0 || line_bytes < x1 - x0 + 1) {
    problem = "PCX window or line length inconsistent";
    return false;
  }
  picture.width = x1 - x0 + 1;
  picture.height = y1 - y0 + 1;
  // As an example for the limit below, a file of 1000 bytes has 103 bytes of data, which may fill
  // at most 51 * 63 + 63 = 3276.
  const size_t total = size_t{line_bytes} * picture.height;
  // A run gives at most 63 bytes for its 2: a window larger than the data can fill, or
  // than any screen, is refused before anything is set aside for it.
  if (total > (file.size() - 128 - 769) / 2 * 63 + 63) {
    problem = "PCX run-length data ends before the picture is complete";
    return false;
  }
  if (total > kMaxPcxBytes) {
    problem = "PCX picture of " + std::to_string(picture.width) + " x " +
              std::to_string(picture.height) + " is larger than the " +
              std::to_string(kMaxPcxBytes >> 20) + " MB of pixels mirlpack decodes";
    return false;
  }
  std::vector<uint8_t> decoded;
  decoded.reserve(total);
  const size_t data_end = file.size() - 769;
  size_t at = 128;
  while (decoded.size() < total && at < data_end) {
    const uint8_t byte = file[at++];
    if (byte >= 0xC0) {
      // A run prefix as the last data byte has no value behind it; leaving the loop lets the size
      // test below report it.
      if (at >= data_end) break;
      // A count of zero is taken as one, and its value byte is still consumed. Runs may cross row
      // ends, and the last may overshoot the total; the excess is not copied.
      const unsigned count = (byte & 0x3F) == 0 ? 1 : byte & 0x3F;
      decoded.insert(decoded.end(), count, file[at++]);
    } else {
      decoded.push_back(byte);
    }
  }
  if (decoded.size() < total) {
    problem = "PCX run-length data ends before the picture is complete";
    return false;
  }
  picture.pixels.resize(size_t{picture.width} * picture.height);
  for (size_t y = 0; y < picture.height; ++y) {
    // Copies the visible width and leaves out any padding at the end of the stored row.
    std::memcpy(&picture.pixels[y * picture.width], &decoded[y * line_bytes], picture.width);
  }
  std::memcpy(picture.palette.data(), file.data() + file.size() - 768, 768);
  return true;
}

Bytes EncodeCel(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                const Palette6& palette) {
  Bytes out(kCelHeaderBytes + pixels.size(), 0);
  Put16(out, 0, 0x9119);
  Put16(out, 2, width);
  Put16(out, 4, height);
  out[10] = 8;  // bits per pixel; byte 11, compression, stays 0
  const uint32_t size = width * height;
  Put16(out, 12, size & 0xFFFF);
  Put16(out, 14, size >> 16);
  std::memcpy(&out[32], palette.data(), palette.size());
  // With no pixels the index would lie one past the end of `out`, hence the test.
  if (!pixels.empty()) std::memcpy(&out[kCelHeaderBytes], pixels.data(), pixels.size());
  return out;
}

// Leaves picture.palette untouched; the size and the pixels are what it sets.
bool DecodeCel(const uint8_t* file, size_t length, DecodedPicture& picture, std::string& problem) {
  if (length < kCelHeaderBytes) {
    problem = "too short for a CEL picture";
    return false;
  }
  if (Get16(file) != 0x9119) {
    problem = "no CEL signature 9119h";
    return false;
  }
  picture.width = Get16(file + 2);
  picture.height = Get16(file + 4);
  const size_t size = size_t{picture.width} * picture.height;
  if (file[10] != 8 || file[11] != 0 || Get32(file + 12) != size) {
    problem = "CEL header is not 8 bits per pixel, uncompressed, width x height bytes";
    return false;
  }
  // The length must match exactly, so trailing bytes are refused as well as missing ones, and the
  // copy below takes just the pixels.
  if (length != kCelHeaderBytes + size) {
    problem = "CEL length " + std::to_string(length) + " does not match its header (" +
              std::to_string(kCelHeaderBytes + size) + ")";
    return false;
  }
  picture.pixels.assign(file + kCelHeaderBytes, file + length);
  return true;
}

}  // namespace mirl::pack
