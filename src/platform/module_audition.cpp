#include "platform/module_audition.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

namespace mirl::platform {

namespace {

constexpr int kRate = 8000;                // enough to hear whether anything sounds
constexpr double kLongestSeconds = 600.0;  // a song longer than that is heard in its start
constexpr size_t kBlockFrames = 1024;
// The faintest output counted as a sound: 8 of 32767 (-72 dB). Below it a song is a hiss no
// one hears (a wave of +-1 at volume 1 of 64 comes out at 2), not music.
constexpr int kFaintest = 8;

}  // namespace

ModuleCheck AuditionModule(const uint8_t* data, size_t size) {
  ModuleCheck check = CheckModule(data, size);
  if (check.channels == 0) return check;
  std::ostream quiet_log(nullptr);  // libopenmpt's messages are not shown
  try {
    // Loaded as the desktop's engine loads it.
    openmpt::module module(data, size, quiet_log);
    module.ctl_set_integer("dither", 0);
    module.set_repeat_count(0);  // once through
    const double seconds = std::min(module.get_duration_seconds(), kLongestSeconds);
    const size_t most = static_cast<size_t>((seconds + 1.0) * kRate);
    std::vector<int16_t> block(2 * kBlockFrames);
    for (size_t done = 0; done < most;) {
      const size_t got = module.read_interleaved_stereo(kRate, kBlockFrames, block.data());
      if (got == 0) break;
      if (std::any_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * got),
                      [](int16_t sample) { return sample >= kFaintest || sample <= -kFaintest; })) {
        return check;
      }
      done += got;
    }
    return {0,
            "plays nothing: its song is silent from start to end in libopenmpt, the "
            "engine of the desktop and the browser (no sample holds a sound, or no note "
            "plays one, or what plays is fainter than 8 of 32767, -72 dB)"};
  } catch (const std::exception& error) {
    return {0, std::string("libopenmpt, the engine of the desktop and the browser, does not take "
                           "it as a module: ") +
                   error.what()};
  }
}

}  // namespace mirl::platform
