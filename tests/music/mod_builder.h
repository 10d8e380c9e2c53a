#pragma once
// Small MOD files built in the tests: 31 sample headers, an order list, patterns of 64
// rows with 4, 6 or 8 channels, 8-bit sample data.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace mirl::test {

struct ModNote {
  int position_pattern = 0;  // pattern number
  int row = 0;
  int channel = 0;
  int sample = 1;         // 1-based; 0: no sample
  uint16_t period = 428;  // 0: no note
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct ModSample {
  std::vector<int8_t> data;  // even length
  bool looped = false;
};

struct ModLayout {
  std::string signature = "M.K.";  // "M.K." (4), "6CHN", "8CHN"
  int channels = 4;
  std::vector<uint8_t> orders = {0};
  int patterns = 1;
  std::vector<ModSample> samples;
  std::vector<ModNote> notes;
};

// A square wave of `length` bytes and period `wave` bytes.
inline ModSample SquareSample(int length, int wave, bool looped, int8_t level = 100) {
  ModSample s;
  s.looped = looped;
  for (int i = 0; i < length; ++i)
    s.data.push_back((i % wave) < wave / 2 ? level : static_cast<int8_t>(-level));
  s.data[0] = s.data[1] = 0;
  return s;
}

inline std::vector<uint8_t> BuildMod(const ModLayout& layout) {
  std::vector<uint8_t> mod(20, 0);  // title
  for (int i = 0; i < 31; ++i) {
    std::vector<uint8_t> h(30, 0);
    if (i < static_cast<int>(layout.samples.size())) {
      const ModSample& s = layout.samples[static_cast<size_t>(i)];
      const auto words = static_cast<uint16_t>(s.data.size() / 2);
      h[22] = static_cast<uint8_t>(words >> 8);
      h[23] = static_cast<uint8_t>(words);
      h[25] = 64;  // volume
      if (s.looped) {
        h[28] = h[22];
        h[29] = h[23];
      } else {
        h[29] = 1;  // a loop of one word: none
      }
    }
    mod.insert(mod.end(), h.begin(), h.end());
  }
  mod.push_back(static_cast<uint8_t>(layout.orders.size()));
  mod.push_back(127);
  std::vector<uint8_t> orders(128, 0);
  for (size_t i = 0; i < layout.orders.size(); ++i) orders[i] = layout.orders[i];
  mod.insert(mod.end(), orders.begin(), orders.end());
  mod.insert(mod.end(), layout.signature.begin(), layout.signature.end());
  const size_t row_bytes = 4u * static_cast<size_t>(layout.channels);
  const size_t patterns_at = mod.size();
  mod.resize(patterns_at + static_cast<size_t>(layout.patterns) * 64 * row_bytes, 0);
  for (const ModNote& n : layout.notes) {
    uint8_t* cell =
        &mod[patterns_at + static_cast<size_t>(n.position_pattern) * 64 * row_bytes +
             static_cast<size_t>(n.row) * row_bytes + 4u * static_cast<size_t>(n.channel)];
    cell[0] = static_cast<uint8_t>((n.sample & 0xF0) | (n.period >> 8));
    cell[1] = static_cast<uint8_t>(n.period);
    cell[2] = static_cast<uint8_t>(((n.sample & 0x0F) << 4) | (n.effect & 0x0F));
    cell[3] = n.param;
  }
  for (const ModSample& s : layout.samples)
    for (int8_t v : s.data) mod.push_back(static_cast<uint8_t>(v));
  return mod;
}

// Root-mean-square level of interleaved stereo frames [from, to).
inline double Rms(const std::vector<int16_t>& stereo, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 2 * from; i < 2 * to && i < stereo.size(); ++i, ++n)
    sum += double(stereo[i]) * stereo[i];
  return n == 0 ? 0.0 : std::sqrt(sum / double(n));
}

}  // namespace mirl::test
