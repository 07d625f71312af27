/*
 * Runs child programs on Windows through CreateProcessW. RunProcess collects a child's output
 * through two pipes drained on their own threads under a deadline, while ChildProcess starts one
 * with its output sent to NUL and lets the test poll, wait for or end it. Spawn builds the quoted
 * command line from UTF-8 arguments, gives the child inheritable standard handles, and sets the
 * requested variables in this process only for the duration of the call. Output is kept raw and
 * also translated from CR LF to LF.
 */
#include "support/process.h"

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace vantrel::testing {

namespace {

std::wstring Wide(const std::string& text) {
  // The first conversion call only measures the UTF-16 length; the second fills the buffer.
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// One argument quoted so that the child's C run-time splits it back out:
// backslashes double only where they precede a quote.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  // Arguments without blanks or quotes go in unquoted; an empty one is quoted so that it still
  // counts as an argument.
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
    // Backslashes before a quote are doubled and one more escapes the quote, so a\"b becomes
    // "a\\\"b"; backslashes elsewhere stay as they are.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Sets the variables for the child and puts the parent's back afterwards;
// the child inherits this process's environment.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::string>& env) {
    for (const auto& [name, value] : env) {
      const std::wstring wide_name = Wide(name);
      wchar_t buffer[32768];
      // The call returns 0 for a missing variable and 32768 or more when the value does not fit,
      // so present holds only for a value read whole.
      const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), buffer, 32768);
      saved_.push_back({wide_name, length > 0 && length < 32768, std::wstring(buffer, length < 32768 ? length : 0)});
      // An empty value removes the variable; the destructor puts the saved value back or removes
      // the variable again.
      SetEnvironmentVariableW(wide_name.c_str(), value.empty() ? nullptr : Wide(value).c_str());
    }
  }
  ~ScopedEnvironment() {
    for (const Saved& entry : saved_) {
      SetEnvironmentVariableW(entry.name.c_str(), entry.present ? entry.value.c_str() : nullptr);
    }
  }

 private:
  struct Saved {
    std::wstring name;
    bool present;
    std::wstring value;
  };
  std::vector<Saved> saved_;
};

// The C run-time's text mode on reading: each CR LF becomes LF.
std::string FromTextMode(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Only a CR directly before LF is dropped: "a\r\n" becomes "a\n", while a lone CR is kept.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

HANDLE OpenNul(DWORD access) {
  // Inheritable, so that the child can use the handle as one of its standard handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

PROCESS_INFORMATION Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                          HANDLE out, HANDLE err) {
  std::wstring line;
  for (const std::string& argument : argv) AppendArgument(line, Wide(argument));
  HANDLE in = OpenNul(GENERIC_READ);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  {
    // The scope ends right after CreateProcessW, because the child copies the environment when it
    // starts.
    ScopedEnvironment scoped(env);
    const std::wstring program = Wide(argv.at(0));
    // Giving the program path as the application name avoids any search; line.data() supplies the
    // writable command-line buffer that CreateProcessW requires.
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process);
  }
  // The child has its own copy of the input handle, so the parent's is closed whether or not the
  // start worked; the thread handle is never used.
  CloseHandle(in);
  if (!started) throw std::runtime_error("cannot start " + argv.at(0));
  CloseHandle(process.hThread);
  return process;
}

// Reads a pipe to its end on a thread of its own, so that a child that fills
// one pipe never waits for the parent to read the other.
std::thread Drain(HANDLE pipe, std::string& sink) {
  return std::thread([pipe, &sink] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
    CloseHandle(pipe);
  });
}

}  // namespace

std::string FindProgram(const std::string& name) {
  char found[MAX_PATH];
  // SearchPathA looks through the standard search path and adds .exe when the name has no
  // extension.
  if (SearchPathA(nullptr, name.c_str(), ".exe", MAX_PATH, found, nullptr) == 0) {
    throw std::runtime_error(name + " is not installed");
  }
  return found;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         int timeout_seconds) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) || !CreatePipe(&err_read, &err_write, &inherit, 0)) {
    throw std::runtime_error("pipe failed");
  }
  // The read ends must not be inherited, or the child would hold them open itself.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  try {
    process = Spawn(argv, env, out_write, err_write);
  } catch (...) {
    // On a failed start all four pipe ends are closed before the error is passed on.
    for (HANDLE handle : {out_read, out_write, err_read, err_write}) CloseHandle(handle);
    throw;
  }
  // Closing the parent's write ends lets the drain threads reach the end once the child exits.
  CloseHandle(out_write);
  CloseHandle(err_write);

  ProcessResult result;
  std::thread out = Drain(out_read, result.out);
  std::thread err = Drain(err_read, result.err);
  bool killed = false;
  // On timeout the process is ended with code 1 and waited for; the threads are joined only
  // afterwards, so the strings are not read while still being written.
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout_seconds) * 1000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    killed = true;
  }
  out.join();
  err.join();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  // A killed child reports exit_code -1 and signal 9, as the POSIX version reports a SIGKILL.
  result.exit_code = killed ? -1 : static_cast<int>(code);
  result.raw_out = result.out;
  result.raw_err = result.err;
  result.out = FromTextMode(result.out);
  result.err = FromTextMode(result.err);
  if (killed) {
    result.signal = 9;
    result.err += "\n[killed after timeout]";
  }
  return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  HANDLE null_out = OpenNul(GENERIC_WRITE);
  const PROCESS_INFORMATION process = Spawn(argv, env, null_out, null_out);
  CloseHandle(null_out);
  handle_ = process.hProcess;
  pid_ = static_cast<int>(process.dwProcessId);
}

ChildProcess::~ChildProcess() {
  // Returns at once when no process handle was set.
  if (handle_ == nullptr) return;
  if (!reaped_) {
    TerminateProcess(handle_, 1);
    WaitForSingleObject(handle_, INFINITE);
  }
  CloseHandle(handle_);
}

bool ChildProcess::Ended() {
  if (reaped_) return true;
  if (WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    // status_ holds the exit code itself, not an encoded wait status as on POSIX.
    status_ = static_cast<int>(code);
    reaped_ = true;
  }
  return reaped_;
}

void ChildProcess::Terminate(int timeout_seconds) {
  if (Ended()) return;
  TerminateProcess(handle_, 1);
  Wait(timeout_seconds);
}

// Returns -1 when the wait times out and the child is ended; otherwise its exit code.
int ChildProcess::Wait(int timeout_seconds) {
  if (!Ended()) {
    if (WaitForSingleObject(handle_, static_cast<DWORD>(timeout_seconds) * 1000) != WAIT_OBJECT_0) {
      TerminateProcess(handle_, 1);
      WaitForSingleObject(handle_, INFINITE);
      Ended();
      return -1;
    }
    Ended();
  }
  return status_;
}

}  // namespace vantrel::testing

namespace vantrel::testing {

std::string CurrentProgramPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A length that fills the whole buffer means the path was cut off.
  if (length == 0 || length >= path.size()) throw std::runtime_error("GetModuleFileNameW failed");
  path.resize(length);
  // Converts back to UTF-8 in the same two steps as Wide: measure first, then fill.
  const int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(length), text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace vantrel::testing
