// ChildProcess on POSIX systems: fork and execv.

#include "files/child_process.h"

#include "files/shown_text.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace mirl::files {

namespace {

// Folds both ways of ending into one number, as shells do: an exit code stays itself, and a death
// by SIGKILL (9) reads 137.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace

ChildProcess::~ChildProcess() = default;

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : running_(other.running_), pid_(other.pid_) {
  // The emptied object no longer tracks the child, so its Wait, Forward and Stop do nothing.
  other.running_ = false;
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    running_ = other.running_;
    pid_ = other.pid_;
    other.running_ = false;
    other.pid_ = -1;
  }
  return *this;
}

std::string ChildProcess::Start(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments) {
  std::vector<std::string> strings = {program.string()};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into `strings`, which must not change until execv has used them.
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // In a threaded program the child may inherit a heap lock whose holder does not exist there, so
  // this text is not built after the fork.
  const std::string shown_program = ShownText(strings.front());  // before the fork
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // The death signal covers only a parent that ends after prctl; a changed parent number reveals
    // an earlier end.
    if (::getppid() != parent) ::_exit(128 + SIGTERM);  // the starter ended meanwhile
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "mirlpack: %s cannot be started: %s\n", shown_program.c_str(),
                 std::strerror(errno));
    ::_exit(127);
  }
  // Only a failed fork is reported here; a failed execv shows later, as status 127 from Wait.
  if (child < 0) return std::strerror(errno);
  pid_ = child;
  running_ = true;
  return {};
}

std::optional<int> ChildProcess::Wait(bool block) {
  if (!running_) return std::nullopt;
  int wait_status = 0;
  const pid_t got = ::waitpid(static_cast<pid_t>(pid_), &wait_status, block ? 0 : WNOHANG);
  if (got == static_cast<pid_t>(pid_)) {
    running_ = false;
    return StatusOf(wait_status);
  }
  // An interrupted wait leaves running_ set, so the caller can ask again. Other errors end the
  // tracking with status 1.
  if (got < 0 && errno != EINTR) {
    running_ = false;
    return 1;
  }
  return std::nullopt;
}

void ChildProcess::Forward(int signal) {
  // Once the child is reaped its number may belong to another process, and kill with -1 would
  // signal every process it may.
  if (running_) ::kill(static_cast<pid_t>(pid_), signal);
}

void ChildProcess::Stop() {
  if (!running_) return;
  const auto pid = static_cast<pid_t>(pid_);
  ::kill(pid, SIGTERM);
  // Forty rounds of 50 ms give the child about two seconds to end by itself before SIGKILL.
  for (int i = 0; i < 40; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      running_ = false;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  running_ = false;
}

}  // namespace mirl::files
