// RunProgram on Windows (run_program.h): CreateProcessW.

#include <windows.h>

#include <cwchar>

#include "support/run_program.h"

namespace mirl::test {

// Builds one command line and, when variables are given, an environment block, then runs the
// program and waits for it without a time limit. Input comes from the file "stdin" in `streams`,
// and output goes to "stdout" and "stderr" there. Only the exit code is put into `result`, which
// stays untouched when the process cannot be started.
void RunWindowsProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& cwd, const std::filesystem::path& streams,
                       RunResult& result) {
  // CreateProcessW: the arguments quoted the way the C runtime splits them again, the
  // standard streams from and to files.
  auto quote = [](const std::wstring& a) {
    // An empty argument must be quoted too, or it would vanish from the line.
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : a) {
      if (c == L'\\') {
        ++slashes;
        continue;
      }
      // Backslashes are special only before a quote: \" becomes \\\" (1 * 2 + 1 = 3), while those
      // before another character stay as they are.
      q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
      slashes = 0;
      q += c;
    }
    // Trailing backslashes are doubled so that the closing quote is not read as escaped.
    q.append(slashes * 2, L'\\');
    return q + L"\"";
  };
  // "/usr/bin/env NAME=VALUE... PROGRAM ARGS": the variables go into the program's
  // environment (XDG_CONFIG_HOME as APPDATA too, where the Windows build keeps its settings).
  std::filesystem::path run = program;
  std::vector<std::string> rest = args;
  std::vector<std::wstring> variables;
  if (program == "/usr/bin/env") {
    size_t i = 0;
    for (; i < rest.size() && rest[i].find('=') != std::string::npos; ++i) {
      variables.push_back(std::filesystem::path(rest[i]).wstring());
      if (rest[i].rfind("XDG_CONFIG_HOME=", 0) == 0) {
        variables.push_back(L"APPDATA=" + std::filesystem::path(rest[i].substr(16)).wstring());
      }
    }
    if (i < rest.size()) run = rest[i++];
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::wstring environment;
  if (!variables.empty()) {
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* at = block; *at != 0; at += std::wcslen(at) + 1) {
      const std::wstring entry = at;
      // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name
      // begins with '='. The name keeps its closing '=', so PATH does not replace PATHEXT.
      const std::wstring name = entry.substr(0, entry.find(L'=', 1) + 1);
      bool replaced = false;
      for (const auto& v : variables)
        replaced = replaced || _wcsnicmp(v.c_str(), name.c_str(), name.size()) == 0;
      if (!replaced) environment += entry + L'\0';
    }
    ::FreeEnvironmentStringsW(block);
    for (const auto& v : variables) environment += v + L'\0';
    // An empty string ends the block, hence a second null after the last entry's own.
    environment += L'\0';
  }
  std::wstring line = quote(run.wstring());
  for (const auto& a : rest) line += L" " + quote(std::filesystem::path(a).wstring());
  // The child can use the stream handles only if they are inheritable.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto open = [&](const char* name, bool write) {
    return ::CreateFileW((streams / name).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = open("stdin", false);
  startup.hStdOutput = open("stdout", true);
  startup.hStdError = open("stderr", true);
  PROCESS_INFORMATION info{};
  const std::wstring where = std::filesystem::absolute(cwd).wstring();
  // CreateProcessW may write into the command line, so it gets the mutable buffer. A null
  // environment means the child inherits ours.
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment.empty() ? nullptr : environment.data(), where.c_str(), &startup,
                       &info)) {
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    // A crash code such as 0xC0000005 turns negative here.
    if (::GetExitCodeProcess(info.hProcess, &code)) result.exit_code = static_cast<int>(code);
    ::CloseHandle(info.hProcess);
    ::CloseHandle(info.hThread);
  }
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) ::CloseHandle(h);
}

}  // namespace mirl::test
