/*
 * Makes gzip and brotli copies of a file in memory and tells whether an existing copy still
 * unpacks to that file. The makers size their output by the library's upper bound and throw when
 * packing fails; the checkers answer false for a copy that does not unpack. A copy is judged by
 * its unpacked bytes, so one made at another level passes too.
 */
#include "editions/precompress.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace mirl::pack {

std::vector<uint8_t> GzipCopy(std::span<const uint8_t> bytes) {
  z_stream z{};
  // Window bits 15 + 16: a gzip wrapper, whose header zlib writes without a time or a name.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  // Asked after deflateInit2, so the bound counts the gzip wrapper and one Z_FINISH call can end
  // the stream.
  std::vector<uint8_t> out(deflateBound(&z, bytes.size()));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Released before the result is tested, so the throw below leaks nothing.
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("gzip: the copy did not fit its bound");
  return out;
}

std::vector<uint8_t> BrotliCopy(std::span<const uint8_t> bytes, Effort effort) {
  std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 1024);
  // Goes in as the room in `out`, comes back as the copy's length.
  size_t size = out.size();
  const int quality = effort == Effort::kBest ? BROTLI_MAX_QUALITY : 5;
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             bytes.data(), &size, out.data())) {
    throw std::runtime_error("brotli: the copy did not fit its bound");
  }
  out.resize(size);
  return out;
}

bool GzipHolds(std::span<const uint8_t> copy, std::span<const uint8_t> bytes) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
  std::vector<uint8_t> out(bytes.size() + 1);  // one more: a longer stream does not fit
  z.next_in = const_cast<Bytef*>(copy.data());
  z.avail_in = static_cast<uInt>(copy.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  // Input left after the stream's end also refuses the copy.
  const bool same = result == Z_STREAM_END && z.avail_in == 0 && z.total_out == bytes.size() &&
                    std::equal(bytes.begin(), bytes.end(), out.begin());
  inflateEnd(&z);
  return same;
}

bool BrotliHolds(std::span<const uint8_t> copy, std::span<const uint8_t> bytes) {
  // For a 100-byte file, a stream of 101 bytes fits and fails on the size; a longer one runs out
  // of room.
  std::vector<uint8_t> out(bytes.size() + 1);
  size_t size = out.size();
  return BrotliDecoderDecompress(copy.size(), copy.data(), &size, out.data()) ==
             BROTLI_DECODER_RESULT_SUCCESS &&
         size == bytes.size() && std::equal(bytes.begin(), bytes.end(), out.begin());
}

}  // namespace mirl::pack
