/*
 * Checks a module's header fields and then whether the file is long enough for the patterns and
 * samples they promise, returning the channel count, or 0 with the reason at the first test that
 * fails.
 */
#include "platform/module_format.h"

#include <algorithm>
#include <string_view>

namespace mirl::platform {

namespace {

constexpr size_t kSamples = 31;
constexpr size_t kSampleHeaderBytes = 30;
constexpr size_t kSongLengthAt = 950;  // behind the title (20 bytes) and 31 sample headers
constexpr size_t kOrderAt = 952;
constexpr size_t kOrderEntries = 128;
constexpr size_t kSignatureAt = 1080;
constexpr size_t kHeaderBytes = 1084;
constexpr size_t kRowsPerPattern = 64;
constexpr size_t kNoteBytes = 4;

struct Signature {
  std::string_view tag;
  int channels;
};
// A tag added here must also be added to the refusal text in CheckModule, which spells the list
// out.
constexpr Signature kSignatures[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6},
    {"8CHN", 8}, {"FLT8", 8}, {"CD81", 8}, {"OKTA", 8},
};

}  // namespace

ModuleCheck CheckModule(const uint8_t* data, size_t size) {
  // Comes first because every fixed offset read below lies within these 1084 bytes; an empty file
  // ends here with data untouched.
  if (size < kHeaderBytes) {
    return {0, "not a MOD module: " + std::to_string(size) + " bytes, shorter than its " +
                   std::to_string(kHeaderBytes) + "-byte header"};
  }
  const std::string_view tag(reinterpret_cast<const char*>(data + kSignatureAt), 4);
  int channels = 0;
  for (const auto& s : kSignatures) {
    if (s.tag == tag) channels = s.channels;
  }
  if (channels == 0) {
    std::string shown;
    // Bytes outside printable ASCII become '?', which keeps the message readable.
    for (const char c : tag) shown += c >= 0x20 && c < 0x7F ? c : '?';
    return {0, "not a MOD module of 4, 6 or 8 channels (the signature at offset 1080 is '" + shown +
                   "'; the reader plays M.K., M!K!, FLT4, 4CHN, 6CHN, 8CHN, FLT8, CD81 " +
                   "and OKTA)"};
  }
  const unsigned song_length = data[kSongLengthAt];
  if (song_length == 0 || song_length > kOrderEntries) {
    return {0, "song length " + std::to_string(song_length) + " out of range (1 to 128)"};
  }
  // All 128 entries count, even those behind the song length, so a pattern named only there must
  // be in the file too.
  const uint8_t patterns = *std::max_element(data + kOrderAt, data + kOrderAt + kOrderEntries);
  // Patterns count from 0, hence the + 1: highest pattern 9 with 4 channels gives 1084 + 10 * 64 *
  // 4 * 4 = 11324 bytes.
  size_t needed = kHeaderBytes + (size_t{patterns} + 1) * kRowsPerPattern *
                                     static_cast<size_t>(channels) * kNoteBytes;
  for (size_t i = 0; i < kSamples; ++i) {
    const uint8_t* length = data + 20 + i * kSampleHeaderBytes + 22;  // in words, big-endian
    // Length bytes 01h 00h are 256 words, so 512 bytes.
    needed += 2 * (size_t{length[0]} << 8 | length[1]);
  }
  // Only a shortage is refused; extra bytes at the end pass.
  if (size < needed) {
    return {0, "cut short: its patterns and samples take " + std::to_string(needed) +
                   " bytes, the file has " + std::to_string(size)};
  }
  return {channels, {}};
}

}  // namespace mirl::platform
