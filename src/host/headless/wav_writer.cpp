#include "host/headless/wav_writer.h"

#include <array>
#include <cstring>

namespace mirl::host {

namespace {

void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// With `streamed`, the sizes are the largest there are (a stream cannot be rewound to fill
// them in; players take such a header as "to the end of the stream").
std::array<uint8_t, 44> Header(uint64_t frames, bool streamed = false) {
  std::array<uint8_t, 44> h{};
  const uint32_t data_bytes = streamed ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(frames * 4);
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h.data() + 4, 36 + data_bytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, 1);  // PCM
  Put16(h.data() + 22, 2);  // stereo
  Put32(h.data() + 24, WavWriter::kRate);
  Put32(h.data() + 28, WavWriter::kRate * 4);  // bytes per second
  Put16(h.data() + 32, 4);                     // bytes per frame
  Put16(h.data() + 34, 16);                    // bits per sample
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, data_bytes);
  return h;
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

std::string WavWriter::Open(const std::filesystem::path& path) {
  path_ = path;
  // Standard output carries the console's text, so "-" is no name for the sound.
  if (path == "-") return "cannot create -: standard output carries the console text; name a file";
  // A FIFO or a device (a player reading the sound as it comes) is written as a stream.
  if (std::string e = out_.Begin(path, files::Destination::kFileOrStream); !e.empty()) {
    return "cannot create " + e;
  }
  file_ = out_.Stream();
  if (file_ == nullptr) {
    out_.Abandon();
    return "cannot create " + path.string();
  }
  const auto h = Header(0, out_.streaming());
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
  return {};
}

void WavWriter::Append(const int16_t* interleaved, size_t frames) {
  if (file_ == nullptr || frames == 0) return;
  // Samples are written little-endian, as WAV wants and as every supported host stores them.
  if (std::fwrite(interleaved, 4, frames, file_) != frames) failed_ = true;
  // Counted even after a short write: HeadlessHost::AdvanceTo loops until this count reaches its
  // target and would otherwise not end.
  frames_ += frames;
}

std::string WavWriter::Close() {
  if (file_ == nullptr) return {};
  const auto h = Header(frames_);
  if (!out_.streaming() && (std::fseek(file_, 0, SEEK_SET) != 0 ||
                            std::fwrite(h.data(), 1, h.size(), file_) != h.size()))
    failed_ = true;
  file_ = nullptr;
  if (failed_) {
    out_.Abandon();
    return "cannot write " + path_.string();
  }
  if (std::string e = out_.Commit(); !e.empty()) return "cannot write " + e;
  return {};
}

}  // namespace mirl::host
