#pragma once
// The implode encoder: writes streams that Explode decodes byte for byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace mirl::dcl {

enum class LiteralMode : uint8_t { kBinary = 0, kAscii = 1 };

struct ImplodeOptions {
  LiteralMode literals = LiteralMode::kBinary;
  unsigned dictionary_kb = 4;  // 1, 2 or 4
  int level = 2;               // 0 fastest (greedy) ... kBestLevel smallest; higher is kBestLevel
  // At the best level: the literal mode and the dictionary size are chosen for the stream
  // (the ones that give the fewest bits), `literals` and `dictionary_kb` only where these
  // are false. Lower levels keep the given header.
  bool choose_literals = false;
  bool choose_dictionary = false;
};

// The smallest output for the given header: an exact shortest-path parse over every match
// the format allows.
inline constexpr int kBestLevel = 5;

// The smallest stream there is: the best level with the header chosen for the stream.
inline constexpr ImplodeOptions kSmallestStream{LiteralMode::kBinary, 4, kBestLevel, true, true};

// Streaming encoder: feed input in pieces of any size, then Finish. Output bytes are
// appended to `out` as they are complete.
class Imploder {
 public:
  Imploder(const ImplodeOptions& options, std::vector<uint8_t>& out);
  ~Imploder();
  Imploder(const Imploder&) = delete;
  Imploder& operator=(const Imploder&) = delete;

  void Write(std::span<const uint8_t> data);
  void Finish();  // writes the end code and pads the last byte

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One-shot convenience.
std::vector<uint8_t> Implode(std::span<const uint8_t> data, const ImplodeOptions& options = {});

}  // namespace mirl::dcl
