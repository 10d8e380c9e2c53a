// Explode and implode throughput, in bytes of unpacked data per second, on four inputs of
// the kinds an issue holds, generated here deterministically; zlib's inflate and deflate
// (level 9) on the same inputs for comparison. The "packed" counter is the stream size.
//
//   build/dcl_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dcl/explode.h"
#include "dcl/implode.h"

namespace {

using namespace mirl::dcl;

// A 32-bit xorshift generator: each seed gives one fixed sequence, so the inputs and the stream
// sizes compared between runs stay the same. Adding, dropping or reordering a draw changes
// everything generated after it.
class Random {
 public:
  // The seed must not be zero: shifts and exclusive-ors of zero give zero, so Next would return 0
  // for ever.
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform to within the modulo's bias over -amplitude..amplitude: for 2, the remainder by 5 is
  // 0..4 and the result -2..2. The cast comes before the subtraction so that negative results stay
  // signed.
  int Noise(int amplitude) { return static_cast<int>(Next() % (2u * amplitude + 1)) - amplitude; }

 private:
  uint32_t state_;
};

// Stores the low 16 bits with the low byte first, so 640 (0x0280) becomes 80 02. The vector must
// already reach at + 1, since nothing is appended.
void Put16(std::vector<uint8_t>& out, size_t at, unsigned value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// 640x480x256 PCX: 128-byte header, run-length lines of a smooth picture, 769-byte palette.
std::vector<uint8_t> MakePcx() {
  std::vector<uint8_t> file(128, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  Put16(file, 8, 639);
  Put16(file, 10, 479);
  Put16(file, 12, 72);
  Put16(file, 14, 72);
  file[65] = 1;
  Put16(file, 66, 640);
  Put16(file, 68, 1);
  Random random(7);
  std::vector<uint8_t> line(640);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Bands of a sky gradient, two hills and a sun; a little dither in the sky.
      int value = 16 + y / 8;
      // The two sines keep the crest between rows 215 and 385, so the dither, which stops at row
      // 200, never touches the hills.
      const double hill = 300 + 60 * std::sin(x / 90.0) + 25 * std::sin(x / 23.0);
      if (y > hill) value = 96 + (y - static_cast<int>(hill)) / 12 + ((x / 40 + y / 30) % 3);
      const int dx = x - 480, dy = y - 110;
      // Squared distances below 2500 add 0..6, giving 200..206. These are the only pixels at or
      // above 0xC0, and so the ones that exercise the escape for single bytes below.
      if (dx * dx + dy * dy < 50 * 50) value = 200 + (dx * dx + dy * dy) / 400;
      if (y < 200 && random.Next() % 23 == 0) value += 1;
      line[static_cast<size_t>(x)] = static_cast<uint8_t>(value);
    }
    // Each line is encoded by itself, so no run crosses into the next line.
    for (size_t x = 0; x < line.size();) {
      size_t run = 1;
      while (x + run < line.size() && run < 63 && line[x + run] == line[x]) ++run;
      // A byte with both top bits set is a count in its low six bits, hence the limit of 63 and
      // the need to prefix even a single pixel of 0xC0 or more. A lone 200 becomes C1 C8, a lone
      // 16 stays one byte, and 150 equal pixels v become FF v FF v D8 v.
      if (run > 1 || line[x] >= 0xC0) file.push_back(static_cast<uint8_t>(0xC0 | run));
      file.push_back(line[x]);
      x += run;
    }
  }
  // The marker byte that precedes the 768 palette bytes; the two together make the 769-byte tail.
  file.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    file.push_back(static_cast<uint8_t>(i));
    file.push_back(static_cast<uint8_t>(255 - i));
    file.push_back(static_cast<uint8_t>((i * 7) & 255));
  }
  return file;
}

// 40 KB of Hungarian-like prose in code page 852 with CR LF line ends.
std::vector<uint8_t> MakeText() {
  // One word is written as two joined literals because a \x escape takes in every hex digit after
  // it: the letters "bb" would otherwise become part of the character code.
  static const char* const kWords[] = {"a",
                                       "az",
                                       "egy",
                                       "\xa0s",
                                       "hogy",
                                       "nem",
                                       "is",
                                       "meg",
                                       "m\xa0r",
                                       "csak",
                                       "magyar",
                                       "\xa3js\xa0g",
                                       "lemez",
                                       "olvas\xa2",
                                       "k\x82pek",
                                       "zene",
                                       "cikk",
                                       "sz\xa0m\xa1t\xa2g\x82p",
                                       "program",
                                       "k\x94nyv",
                                       "j\xa0t\x82k",
                                       "hang",
                                       "k\xa0rtya",
                                       "mem\xa2ria",
                                       "meghajt\xa2",
                                       "felhaszn\xa0l\xa2",
                                       "\x81gyes",
                                       "\x8b",
                                       "fut",
                                       "ind\xa1t\xa0s",
                                       ("t\x94"
                                        "bb"),
                                       "lesz"};
  constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];
  Random random(11);
  std::string text;
  size_t column = 0;
  bool sentence_start = true;
  // The size is tested before each word, so the text ends with the word that reaches 40000 bytes,
  // slightly over it and without a final line end.
  while (text.size() < 40000) {
    std::string word = kWords[random.Next() % kWordCount];
    // Only plain a to z is raised to a capital; words that begin with an accented code page byte
    // stay as they are.
    if (sentence_start && word[0] >= 'a' && word[0] <= 'z')
      word[0] = static_cast<char>(word[0] - 32);
    // Drawn after this word's capital is settled, because the flag describes the next word: a full
    // stop here makes the next one start a sentence.
    sentence_start = random.Next() % 9 == 0;
    if (sentence_start) word += '.';
    else if (random.Next() % 11 == 0) word += ',';
    // The joining space is not part of the test: at column 68 a word of four letters still fits,
    // and the line ends up 73 characters long.
    if (column + word.size() > 72) {
      text += "\r\n";
      column = 0;
    } else if (column > 0) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

// 340 KB 8-channel MOD: header, 25 patterns of note events, 8-bit waveform samples.
std::vector<uint8_t> MakeMod() {
  constexpr int kChannels = 8, kPatterns = 25;
  std::vector<uint8_t> file(1084, 0);
  std::memcpy(file.data(), "mirl demo song", 14);
  Random random(5);
  constexpr int kSamples = 15;
  std::vector<size_t> sample_words(kSamples);
  for (int s = 0; s < kSamples; ++s) {
    // Lengths count 16-bit words, from 4900 to 12899. They are kept because the sample headers and
    // the sample data written at the end must agree on them.
    sample_words[static_cast<size_t>(s)] = 4900 + random.Next() % 8000;
  }
  for (int s = 0; s < 31; ++s) {
    // The 31 sample headers of 30 bytes follow the 20-byte title and end at 950, where the song
    // length stands. Those past the first 15 stay zero, which means empty.
    const size_t at = 20 + 30 * static_cast<size_t>(s);
    if (s < kSamples) {
      std::string name = "sample " + std::to_string(s + 1);
      std::memcpy(file.data() + at, name.data(), name.size());
      // High byte first, the opposite of Put16: 4900 words (0x1324) are stored as 13 24 and stand
      // for 9800 bytes of data.
      file[at + 22] = static_cast<uint8_t>(sample_words[static_cast<size_t>(s)] >> 8);
      file[at + 23] = static_cast<uint8_t>(sample_words[static_cast<size_t>(s)]);
      file[at + 25] = 64;
    }
  }
  file[950] = kPatterns;
  file[951] = 127;
  // The order list plays each pattern once, in sequence.
  for (int i = 0; i < kPatterns; ++i) file[952 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  std::memcpy(file.data() + 1080, "8CHN", 4);
  static const unsigned kPeriods[] = {428, 381, 339, 320, 285, 254, 226, 214, 190, 170};
  for (int p = 0; p < kPatterns; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < kChannels; ++ch) {
        uint8_t cell[4] = {0, 0, 0, 0};
        // The first four channels have a slot every 4 rows and the others every 8, shifted by two
        // rows per channel: channel 0 at rows 0, 4, 8, channel 1 at rows 2, 6, 10. About a quarter
        // of the slots are then left empty at random.
        if ((row + ch * 2) % (ch < 4 ? 4 : 8) == 0 && random.Next() % 4 != 0) {
          const unsigned sample = 1 + (ch + p) % kSamples;
          const unsigned period = kPeriods[(row / 4 + ch + p) % 10];
          // The sample number is split over the high nibbles of bytes 0 and 2, around a 12-bit
          // period. Sample 1 with period 428 (0x1AC) gives 01 AC 10 00.
          cell[0] = static_cast<uint8_t>((sample & 0xF0) | (period >> 8));
          cell[1] = static_cast<uint8_t>(period);
          cell[2] = static_cast<uint8_t>((sample & 0x0F) << 4);
        }
        // Effect D, a pattern break, on the last row. No note falls on row 63 of channel 0, so the
        // cell is 00 00 0D 00.
        if (row == 63 && ch == 0) cell[2] |= 0x0D;
        file.insert(file.end(), cell, cell + 4);
      }
    }
  }
  for (int s = 0; s < kSamples; ++s) {
    const size_t length = 2 * sample_words[static_cast<size_t>(s)];
    const double step = 0.02 + 0.01 * s;
    for (size_t i = 0; i < length; ++i) {
      // A linear fade from 1 at the first byte to just above 0 at the last.
      const double decay = 1.0 - static_cast<double>(i) / static_cast<double>(length);
      double wave = std::sin(static_cast<double>(i) * step);
      if (s % 3 == 1) wave = wave > 0 ? 0.6 : -0.6;                                // square
      if (s % 3 == 2) wave = std::fmod(static_cast<double>(i) * step, 2.0) - 1.0;  // saw
      // The peak is 100 plus at most 6 of noise, so the value fits a signed byte without clipping.
      const int value = static_cast<int>(100 * decay * wave) + random.Noise(s % 4 == 0 ? 6 : 2);
      file.push_back(static_cast<uint8_t>(static_cast<int8_t>(value)));
    }
  }
  return file;
}

// 162x200 CEL: 800-byte header with palette, pixels of a plasma.
std::vector<uint8_t> MakeCel() {
  constexpr int kWidth = 162, kHeight = 200;
  std::vector<uint8_t> file(800, 0);
  Put16(file, 0, 0x9119);
  Put16(file, 2, kWidth);
  Put16(file, 4, kHeight);
  file[10] = 8;
  // 162 * 200 is 32400, which fits the 16 bits that Put16 keeps.
  Put16(file, 12, kWidth * kHeight);
  for (int i = 0; i < 768; ++i)
    file[32 + static_cast<size_t>(i)] = static_cast<uint8_t>((i * 5) % 64);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double v = std::sin(x / 16.0) + std::sin(y / 11.0) + std::sin((x + y) / 23.0) +
                       std::sin(std::sqrt(static_cast<double>(x * x + y * y)) / 9.0);
      // The four sines sum to -4..4, scaled to 0..96 and wrapped at 64, so pixels lie in 32..95. A
      // sum of 0 gives 48 and pixel 80; a sum of 2 gives 72, wraps to 8 and becomes 40.
      file.push_back(static_cast<uint8_t>(32 + static_cast<int>((v + 4.0) * 12.0) % 64));
    }
  }
  return file;
}

// These values are the benchmark arguments and also index the array in GetInput, so both must keep
// the same order.
enum Input { kPcx, kText, kMod, kCel };

// All four inputs are built on the first call and live until exit, so the references stay valid.
// The benchmarks call this before their timed loops, which keeps the generation out of the
// results. The index is not checked.
const std::vector<uint8_t>& GetInput(int which) {
  static const std::vector<uint8_t> inputs[] = {MakePcx(), MakeText(), MakeMod(), MakeCel()};
  return inputs[which];
}

// The issue packs text with coded literals and everything else with plain ones.
ImplodeOptions OptionsFor(int which, int level) {
  return {which == kText ? LiteralMode::kAscii : LiteralMode::kBinary, 4, level};
}

// One object is the context of both callbacks: the source advances `at` and the sink advances
// `out`. It owns neither buffer.
struct MemoryStream {
  const std::vector<uint8_t>* input;
  size_t at;
  uint8_t* out;
};

// Hands over what is left when less than requested remains, and 0 once the input is used up: with
// 500 bytes left, a request for 2048 returns 500 and the next returns 0.
int MemorySource(void* context, uint8_t* buffer, unsigned requested) {
  auto& s = *static_cast<MemoryStream*>(context);
  const size_t give = std::min<size_t>(requested, s.input->size() - s.at);
  std::memcpy(buffer, s.input->data() + s.at, give);
  s.at += give;
  return static_cast<int>(give);
}

// Carries no capacity, so `out` must start at a buffer with room for the whole unpacked output.
int MemorySink(void* context, const uint8_t* data, unsigned length) {
  auto& s = *static_cast<MemoryStream*>(context);
  std::memcpy(s.out, data, length);
  s.out += length;
  return 0;
}

// Explode of the level 2 stream (the default) and of the best level's (the packer's).
void BM_Explode(benchmark::State& state) {
  const auto& input = GetInput(static_cast<int>(state.range(0)));
  const auto packed = Implode(
      input, OptionsFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  std::vector<uint8_t> output(input.size());
  // Static, so one work area serves every call and its allocation is not part of the timing.
  static ExplodeWorkArea work;
  for (auto _ : state) {
    // Made anew for each iteration, because the callbacks leave the positions at the ends of the
    // buffers.
    MemoryStream stream{&packed, 0, output.data()};
    const auto result = Explode(MemorySource, &stream, MemorySink, &stream, work);
    // The comparison with the input runs inside the timed loop, so its cost is part of the
    // measured time.
    if (result.status != ExplodeStatus::kOk || output != input) state.SkipWithError("bad output");
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["packed"] = static_cast<double>(packed.size());
  state.counters["unpacked"] = static_cast<double>(input.size());
}

void BM_Implode(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const auto& input = GetInput(which);
  size_t packed_size = 0;
  for (auto _ : state) {
    const auto packed = Implode(input, OptionsFor(which, static_cast<int>(state.range(1))));
    // Saved outside the loop because the stream is destroyed with each iteration.
    packed_size = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["packed"] = static_cast<double>(packed_size);
}

// compressBound gives the worst-case size. compress2 takes it as the capacity and replaces it with
// the real length, to which the vector is then cut.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& input) {
  uLongf size = compressBound(input.size());
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, input.data(), input.size(), 9);
  packed.resize(size);
  return packed;
}

void BM_Inflate(benchmark::State& state) {
  const auto& input = GetInput(static_cast<int>(state.range(0)));
  const auto packed = Deflate(input);
  std::vector<uint8_t> output(input.size());
  for (auto _ : state) {
    // uncompress reads the capacity from `size` and overwrites it with the length produced, so it
    // is set again each time.
    uLongf size = output.size();
    if (uncompress(output.data(), &size, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
    }
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["packed"] = static_cast<double>(packed.size());
}

// Times the whole helper, including the allocation and zero-filling of its worst-case buffer.
void BM_Deflate(benchmark::State& state) {
  const auto& input = GetInput(static_cast<int>(state.range(0)));
  size_t packed_size = 0;
  for (auto _ : state) {
    const auto packed = Deflate(input);
    packed_size = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["packed"] = static_cast<double>(packed_size);
}

void Inputs(benchmark::internal::Benchmark* b) {
  b->ArgName("input");
  for (int i : {kPcx, kText, kMod, kCel}) b->Arg(i);
}

// Argument 0 is the input and argument 1 the level, the order in which BM_Implode reads them; this
// registers 20 runs.
void InputsAndLevels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"input", "level"});
  for (int i : {kPcx, kText, kMod, kCel}) {
    for (int level : {0, 2, 3, 4, kBestLevel}) b->Args({i, level});
  }
}

// The level here selects the stream that BM_Explode prepares before timing, not work done in the
// loop.
void InputsAndStreams(benchmark::internal::Benchmark* b) {
  b->ArgNames({"input", "level"});
  for (int i : {kPcx, kText, kMod, kCel}) {
    for (int level : {2, kBestLevel}) b->Args({i, level});
  }
}

BENCHMARK(BM_Explode)->Apply(InputsAndStreams);
BENCHMARK(BM_Inflate)->Apply(Inputs);
BENCHMARK(BM_Implode)->Apply(InputsAndLevels);
BENCHMARK(BM_Deflate)->Apply(Inputs);

// The cost of one call on a small input at the default level: with 16 bytes the time is
// almost all the fixed cost that every call pays (set-up of the tables, header, end code),
// with 1 KB it is that and the encoding of a small item.
void BM_ImplodeSmall(benchmark::State& state) {
  const auto& text = GetInput(kText);
  // The range must not exceed the text's length, which is at least 40000 bytes.
  const std::vector<uint8_t> input(text.begin(), text.begin() + state.range(0));
  for (auto _ : state) {
    // The level is read from a default-constructed options object, so the benchmark follows any
    // change of the default.
    const auto packed = Implode(input, OptionsFor(kText, ImplodeOptions{}.level));
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ImplodeSmall)->ArgName("bytes")->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
