#pragma once
// A program started by another (mirlpack preview starts the reader): its arguments reach it
// as they are, with no shell between, and it is told to end when its starter ends, however
// that ended (on Linux a signal at the starter's death, on Windows a job that ends with the
// starter). posix_process.cpp and windows_process.cpp implement it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirl::files {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `arguments` (without the program's own name); "" or what went
  // wrong.
  std::string Start(const std::filesystem::path& program,
                    const std::vector<std::string>& arguments);
  // Whether it was started and its end has not been seen yet.
  bool running() const { return running_; }
  // Its exit status once it has ended (128 + the signal that ended it): `block` waits for
  // the end, and then nullopt means that a signal interrupted the wait; without `block`
  // nullopt means that it runs still.
  std::optional<int> Wait(bool block);
  // Passes a stop request that reached the starter on (the signal on POSIX systems).
  void Forward(int signal);
  // Ends it: a termination request, after two seconds a kill; waits for the end.
  void Stop();

 private:
  bool running_ = false;
  long long pid_ = -1;       // the process id (POSIX)
  void* process_ = nullptr;  // the process handle (Windows)
};

}  // namespace mirl::files
