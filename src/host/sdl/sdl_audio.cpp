// The window host's sound: an SDL audio device that renders the module player, opened
// when the player first has a module and paused while it has none, muted with Ctrl+F8,
// played out at the end.

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/console_output.h"
#include "host/sdl/sdl_host_impl.h"

namespace mirl::host {

namespace {

// Standard error leads to /dev/null while it lives. The sound libraries SDL tries (ALSA,
// JACK, PulseAudio) write their own lines there when they find no device; the host says
// it once instead. Only the program's thread runs while the device is opened, and the
// host writes nothing meanwhile.
#if defined(_WIN32)
// Windows's sound drivers write nothing to standard error.
class QuietStandardError {
 public:
  QuietStandardError() = default;
  ~QuietStandardError() {}  // NOLINT: held for its scope, as the POSIX one
};
#else
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};
#endif

}  // namespace

// The sound device is opened when the player first has a module and paused while it
// has none, so a reader with the music off has no audio thread waking it; the sound
// starts within a frame of the module's loading.
void SdlHost::Impl::PauseAudioWhileIdle(platform::Pc& p) {
  const bool idle = !p.player.active();
  if (audio == 0) {
    if (idle || !audio_wanted) return;
    OpenAudio();
    audio_paused = false;
    return;
  }
  if (idle == audio_paused) return;
  SDL_PauseAudioDevice(audio, idle ? 1 : 0);
  audio_paused = idle;
}

void SdlHost::Impl::OpenAudio() {
  audio_wanted = false;  // one attempt: no sound device is not an error
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(options.audio_frames, 256, 4096));
  want.callback = &Impl::AudioCallback;
  want.userdata = this;
  std::string problem;
  {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      problem = std::string("no sound output could be started (") + SDL_GetError() + ")";
    } else {
      // Exactly this format: the player renders 48 kHz 16-bit stereo; SDL converts if need
      // be.
      audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (audio == 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        const char* device = std::getenv("AUDIODEV");
        problem = std::string(driver != nullptr ? driver : "the audio library") + "'s " +
                  (device != nullptr && *device != 0 ? "device '" + std::string(device) + "'"
                                                     : std::string("default output")) +
                  " cannot be opened (" + SDL_GetError() + ")";
      }
    }
  }
  if (audio != 0) {
    SDL_PauseAudioDevice(audio, 0);
  } else {
    HostMessage("no sound device: " + problem + "; the reader runs silent");
  }
}

void SdlHost::Impl::AudioCallback(void* user, Uint8* stream, int len) {
  auto* self = static_cast<Impl*>(user);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const size_t frames = static_cast<size_t>(len) / 4;
  if (self->pc == nullptr) {
    std::memset(stream, 0, static_cast<size_t>(len));
  } else {
    // Rendered while muted too, so that the music goes on where it would be.
    self->pc->player.RenderAudio(out, frames, 48000);
    if (self->muted) std::memset(stream, 0, static_cast<size_t>(len));
  }
  ++self->audio_blocks;
}

void SdlHost::AttachAudio(platform::Pc& pc) {
  impl_->pc = &pc;
  impl_->audio_wanted = true;  // opened once the player has a module (PauseAudioWhileIdle)
}

void SdlHost::Shutdown() {
  Impl& s = *impl_;
  if (s.audio == 0) {
    s.pc = nullptr;
    return;
  }
  // The program has stopped the music: let the device play out what it holds and one
  // block of silence (at most a tenth of a second) so the sound does not end in a click.
  const uint64_t seen = s.audio_blocks.load();
  const auto give_up = SdlClock::now() + std::chrono::milliseconds(s.audio_paused ? 0 : 100);
  while (s.audio_blocks.load() < seen + 2 && SdlClock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  SDL_CloseAudioDevice(s.audio);  // waits for a running callback
  s.audio = 0;
  s.pc = nullptr;
}

}  // namespace mirl::host
