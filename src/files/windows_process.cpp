// ChildProcess on Windows: CreateProcessW with a command line quoted the way the C runtime
// splits it again, inside a job object that ends its processes when the starter ends.

#include "files/child_process.h"

// clang-format off
#include <windows.h>
// clang-format on

#include <chrono>
#include <thread>

namespace mirl::files {

namespace {

// One argument, quoted for CommandLineToArgvW and the C runtime: backslashes are doubled
// only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The job every child goes into; closed (and so its processes ended) only when the starter
// ends.
HANDLE Job() {
  static const HANDLE job = [] {
    const HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    if (made != nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return made;
  }();
  return job;
}

std::string ErrorMessage(DWORD error) {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n > 0 ? std::string(text, n) : "error " + std::to_string(error);
  if (text != nullptr) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (process_ != nullptr) ::CloseHandle(static_cast<HANDLE>(process_));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : running_(other.running_), pid_(other.pid_), process_(other.process_) {
  other.running_ = false;
  other.process_ = nullptr;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (process_ != nullptr) ::CloseHandle(static_cast<HANDLE>(process_));
    running_ = other.running_;
    pid_ = other.pid_;
    process_ = other.process_;
    other.running_ = false;
    other.process_ = nullptr;
  }
  return *this;
}

std::string ChildProcess::Start(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments) {
  std::wstring line;
  AppendQuoted(line, program.wstring());
  for (const std::string& argument : arguments) {
    AppendQuoted(line, std::filesystem::path(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &info)) {
    return ErrorMessage(::GetLastError());
  }
  if (const HANDLE job = Job(); job != nullptr) ::AssignProcessToJobObject(job, info.hProcess);
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  running_ = true;
  return {};
}

std::optional<int> ChildProcess::Wait(bool block) {
  if (!running_) return std::nullopt;
  const auto process = static_cast<HANDLE>(process_);
  if (::WaitForSingleObject(process, block ? INFINITE : 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 1;
  ::GetExitCodeProcess(process, &code);
  running_ = false;
  return static_cast<int>(code);
}

// Windows passes no signals between programs: the request ends the reader.
void ChildProcess::Forward(int signal) {
  if (running_) ::TerminateProcess(static_cast<HANDLE>(process_), static_cast<UINT>(128 + signal));
}

// The request: its windows are asked to close (the window host ends as when its close box
// is clicked).
void ChildProcess::Stop() {
  if (!running_) return;
  const auto process = static_cast<HANDLE>(process_);
  auto close_windows = [](HWND window, LPARAM pid) -> BOOL {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid)) ::PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
  };
  ::EnumWindows(close_windows, static_cast<LPARAM>(pid_));
  if (::WaitForSingleObject(process, 2000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process, 128 + 15);
    ::WaitForSingleObject(process, INFINITE);
  }
  running_ = false;
}

}  // namespace mirl::files
