#pragma once
// The explode routine: decodes one stream of the PKWARE Data Compression Library's
// implode format (literal mode byte 0 uncoded / 1 coded; dictionary byte 4, 5, 6 for
// 1, 2 and 4 KB; length and distance codes; end code 519).
//
// Calling protocol, as the reader relies on it:
// - the source is called whenever input is needed, each time asked for kSourceRequest
//   (2,048) bytes; it returns how many it gave (fewer is fine), 0 at the end of input,
//   or a negative value when reading failed;
// - the sink is called with the output in order, in chunks of kSinkChunk (4,096) bytes;
//   the last chunk holds the rest, 0 to 4,095 bytes (a stream whose length is a multiple
//   of 4,096 ends with an empty chunk). A chunk is valid only during the call. A sink that
//   returns non-zero stops the decoding (status kSinkFailed);
// - all memory is the caller's fixed ExplodeWork; nothing is allocated.
// A damaged or truncated stream never makes the routine read or write outside its
// buffers or loop forever, and once the damage is found the sink is not called again.

#include <cstddef>
#include <cstdint>

namespace mirl::dcl {

inline constexpr unsigned kSourceRequest = 2048;
inline constexpr unsigned kSinkChunk = 4096;

enum class ExplodeStatus : int {
  kOk = 0,
  kBadHeader = 1,     // literal mode not 0/1 or dictionary byte not 4/5/6
  kDamaged = 2,       // an invalid code or a distance before the start of the output
  kPrematureEnd = 3,  // input ended before the end code
  kSourceFailed = 4,  // the source returned a negative count
  kSinkFailed = 5,    // the sink returned non-zero
};

const char* ExplodeStatusText(ExplodeStatus status);

using ExplodeSource = int (*)(void* context, uint8_t* buffer, unsigned requested);
using ExplodeSink = int (*)(void* context, const uint8_t* data, unsigned length);

// The caller's work area. Its content has no meaning between calls.
inline constexpr size_t kExplodeWorkBytes = 16384;
struct alignas(16) ExplodeWorkArea {
  uint8_t bytes[kExplodeWorkBytes];
};

struct ExplodeResult {
  ExplodeStatus status = ExplodeStatus::kOk;
  uint64_t input_offset = 0;  // bytes of input consumed when the status was decided
  uint64_t output_bytes = 0;  // bytes delivered to the sink
};

ExplodeResult Explode(ExplodeSource source, void* source_context, ExplodeSink sink,
                      void* sink_context, ExplodeWorkArea& work);

// A source over bytes in memory (a stream inside an archive read whole): pass ReadMemory
// with a MemorySource as its context.
struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
};
int ReadMemory(void* context, uint8_t* buffer, unsigned requested);

}  // namespace mirl::dcl
