#pragma once
// A 48 kHz 16-bit stereo WAV file written while the headless run goes on; the header's
// sizes are filled in when it is closed. Written under a temporary name and renamed when
// closed (files::ReplacingFile); a FIFO or a character device is written as a stream, with
// the largest sizes in the header.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "files/host_files.h"

namespace mirl::host {

class WavWriter {
 public:
  static constexpr int kRate = 48000;

  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Returns an empty string on success, otherwise what went wrong.
  std::string Open(const std::filesystem::path& path);
  void Append(const int16_t* interleaved, size_t frames);
  std::string Close();
  bool is_open() const { return file_ != nullptr; }
  uint64_t frames_written() const { return frames_; }

 private:
  files::ReplacingFile out_;
  std::FILE* file_ = nullptr;  // out_'s stream
  std::filesystem::path path_;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace mirl::host
