// Process runner on Windows: CreateProcessW with a quoted command line, pipes for the
// output, no shell in between.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <thread>

#include "platform/command_line.h"
#include "platform/env.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/process_win32.h"
#include "platform/text_win32.h"
#include "text/text.h"

namespace platform {
namespace {

// Closes a handle on scope exit.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr) ::CloseHandle(h);
    h = nullptr;
  }
};

bool isFile(const std::string& path) {
  DWORD attrs = ::GetFileAttributesW(Widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// The extensions that make a file a program, lower case, each with its dot.
std::vector<std::string> programExtensions() {
  std::vector<std::string> exts;
  std::string list = text::AsciiLower(Getenv("PATHEXT"));
  for (std::string_view ext : text::SplitList(list, ';')) {
    if (ext.front() == '.') exts.emplace_back(ext);
  }
  if (exts.empty()) exts = {".com", ".exe", ".bat", ".cmd"};
  return exts;
}

// `file` when it exists with a program's extension, else the first of `file` with each
// extension added that exists.
std::string findProgram(const std::string& file, const std::vector<std::string>& exts) {
  std::string lowered = text::AsciiLower(file);
  for (const std::string& ext : exts) {
    if (lowered.size() > ext.size() && lowered.ends_with(ext) && isFile(file)) return file;
  }
  for (const std::string& ext : exts) {
    if (isFile(file + ext)) return file + ext;
  }
  return "";
}

// PATH's entries; an entry may be quoted to hold a ";".
std::vector<std::string> pathEntries(const std::string& path) {
  std::vector<std::string> entries;
  std::string current;
  bool quoted = false;
  for (char c : path) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  entries.push_back(current);
  return entries;
}

bool isBatchFile(const std::string& path) {
  std::string l = text::AsciiLower(path);
  return l.ends_with(".bat") || l.ends_with(".cmd");
}

// The statuses shells give for a program they could not run; the same as on POSIX, so
// scripts read them alike.
constexpr int kNotFoundStatus = 127;
constexpr int kNotRunnableStatus = 126;

std::string describeExitCode(DWORD code) {
  if (code >= 65536) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(code));
    return std::string("exit status ") + buf;
  }
  return "exit status " + std::to_string(code);
}

HANDLE openNul(bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return ::CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       OPEN_EXISTING, 0, nullptr);
}

// An inheritable copy of one of our standard handles; nullptr when there is none.
HANDLE inheritableStd(int fd) {
  HANDLE h = StdHandle(fd);
  if (h == nullptr) return nullptr;
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

void readAll(HANDLE h, std::string& into) {
  char buf[16384];
  DWORD n = 0;
  while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
}

// Ctrl-c and ctrl-break go to every program on the console. While a program that owns
// the terminal runs, they are its business: we keep waiting for it and end with it.
BOOL WINAPI ignoreInterrupt(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT; }

struct IgnoreInterrupts {
  IgnoreInterrupts() { ::SetConsoleCtrlHandler(ignoreInterrupt, TRUE); }
  ~IgnoreInterrupts() { ::SetConsoleCtrlHandler(ignoreInterrupt, FALSE); }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;
};

}  // namespace

std::string LookPath(const std::string& program) {
  if (program.empty()) return "";
  std::vector<std::string> exts = programExtensions();
  // A name with a folder or a drive in it is taken as it stands.
  if (program.find_first_of("/\\:") != std::string::npos) return findProgram(program, exts);
  for (const std::string& dir : pathEntries(Getenv("PATH"))) {
    // Unlike the system's own search, never the working folder, and never a relative
    // entry: that folder may be a checkout of someone else's repository, and a git.exe
    // planted there must not run.
    if (dir.empty() || !IsAbsPath(dir)) continue;
    std::string found = findProgram(JoinPath({dir, program}), exts);
    if (!found.empty()) return found;
  }
  return "";
}

std::string CommandInterpreter() {
  std::string comspec = Getenv("ComSpec");
  if (!comspec.empty() && IsAbsPath(comspec) && isFile(comspec)) return comspec;
  wchar_t system[MAX_PATH];
  UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
  return JoinPath({Narrow(std::wstring_view(system, n)), "cmd.exe"});
}

ProcessResult RunCommandLine(const std::string& application, const std::string& commandLine, const std::string& dir,
                             OutputMode mode) {
  ProcessResult result;
  bool collect = mode == OutputMode::Combined || mode == OutputMode::Stdout || mode == OutputMode::Separate;

  // A pipe whose read end stays ours: only the child's end is inherited.
  auto makePipe = [&](Handle& readEnd, Handle& writeEnd) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!::CreatePipe(&readEnd.h, &writeEnd.h, &sa, 0)) {
      result.error = errors::Error("pipe: " + SystemMessage(::GetLastError()));
      result.shellStatus = 1;
      return false;
    }
    ::SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
    return true;
  };
  Handle readEnd, writeEnd, errReadEnd, errWriteEnd;
  if (collect && !makePipe(readEnd, writeEnd)) return result;
  if (mode == OutputMode::Separate && !makePipe(errReadEnd, errWriteEnd)) return result;

  Handle in, out, err;
  if (mode == OutputMode::Interactive) {
    in.h = inheritableStd(0);
  } else {
    in.h = openNul(false);
  }
  switch (mode) {
    case OutputMode::Combined:
    case OutputMode::Separate:
      break;
    case OutputMode::Stdout:
      err.h = openNul(true);
      break;
    case OutputMode::Silent:
      out.h = openNul(true);
      err.h = openNul(true);
      break;
    case OutputMode::Terminal:
    case OutputMode::Interactive:
      out.h = inheritableStd(1);
      err.h = inheritableStd(2);
      break;
  }
  if (in.h == INVALID_HANDLE_VALUE) in.h = nullptr;
  if (out.h == INVALID_HANDLE_VALUE) out.h = nullptr;
  if (err.h == INVALID_HANDLE_VALUE) err.h = nullptr;
  HANDLE childOut = collect ? writeEnd.h : out.h;
  HANDLE childErr = mode == OutputMode::Combined ? writeEnd.h : mode == OutputMode::Separate ? errWriteEnd.h : err.h;

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in.h;
  si.StartupInfo.hStdOutput = childOut;
  si.StartupInfo.hStdError = childErr;

  // The child inherits its three standard handles and nothing else of ours.
  std::vector<HANDLE> inherit;
  for (HANDLE h : {in.h, childOut, childErr}) {
    if (h != nullptr && std::find(inherit.begin(), inherit.end(), h) == inherit.end()) inherit.push_back(h);
  }
  SIZE_T attrSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::vector<unsigned char> attrBuf(attrSize);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuf.data());
  bool haveList = !inherit.empty() && ::InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize) &&
                  ::UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                              inherit.size() * sizeof(HANDLE), nullptr, nullptr);
  if (haveList) si.lpAttributeList = attrs;

  std::wstring wapp = Widen(application);
  std::wstring wline = Widen(commandLine);
  std::wstring wdir = Widen(dir);

  std::fflush(stdout);
  std::fflush(stderr);

  std::optional<IgnoreInterrupts> ignore;
  if (mode == OutputMode::Interactive) ignore.emplace();

  DWORD creation = CREATE_UNICODE_ENVIRONMENT | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0);
  // A shielded step must not stop halfway: a process group of its own does not get the
  // console's ctrl-c.
  if (ShieldChildren() && mode != OutputMode::Interactive) creation |= CREATE_NEW_PROCESS_GROUP;
  PROCESS_INFORMATION pi{};
  BOOL started = ::CreateProcessW(wapp.c_str(), wline.data(), nullptr, nullptr, TRUE, creation, nullptr,
                                  dir.empty() ? nullptr : wdir.c_str(), &si.StartupInfo, &pi);
  DWORD startError = ::GetLastError();
  if (haveList) ::DeleteProcThreadAttributeList(attrs);
  if (!started) {
    // A folder that cannot be entered fails the start too; name the folder then.
    DWORD attrsOfDir = dir.empty() ? 0 : ::GetFileAttributesW(wdir.c_str());
    if (!dir.empty() && attrsOfDir == INVALID_FILE_ATTRIBUTES) {
      result.error = errors::Error("chdir " + dir + ": " + SystemMessage(::GetLastError()));
      result.shellStatus = 1;
    } else if (!dir.empty() && !(attrsOfDir & FILE_ATTRIBUTE_DIRECTORY)) {
      result.error = errors::Error("chdir " + dir + ": " + SystemMessage(ERROR_DIRECTORY));
      result.shellStatus = 1;
    } else {
      result.error = errors::Error("fork/exec " + application + ": " + SystemMessage(startError));
      result.shellStatus = kNotRunnableStatus;
    }
    return result;
  }
  Handle process(pi.hProcess);
  Handle thread(pi.hThread);
  // Our copies of the child's ends go, so the pipe ends when the child's do.
  writeEnd.reset();
  errWriteEnd.reset();
  in.reset();
  out.reset();
  err.reset();

  if (collect) {
    // Standard error on a thread of its own, so that neither pipe fills while the other
    // is read.
    std::thread errReader;
    if (errReadEnd.h != nullptr) errReader = std::thread([&] { readAll(errReadEnd.h, result.errorOutput); });
    readAll(readEnd.h, result.output);
    if (errReader.joinable()) errReader.join();
  }

  ::WaitForSingleObject(process.h, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.h, &code)) {
    result.error = errors::Error("wait: " + SystemMessage(::GetLastError()));
    result.shellStatus = 1;
    return result;
  }
  if (code != 0) result.error = errors::Error(describeExitCode(code));
  // Codes of 2^31 and above (an NTSTATUS such as 0xC0000005) come out negative here and
  // whole again when the program ends with them.
  result.shellStatus = static_cast<int>(code);
  return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                         OutputMode mode) {
  ProcessResult result;
  std::string path = LookPath(program);
  if (path.empty()) {
    result.error = errors::Error("exec: \"" + program + "\": executable file not found in %PATH%");
    result.shellStatus = kNotFoundStatus;
    return result;
  }
  // The child starts in `dir`, so a relative program path must be taken from ours.
  if (!IsAbsPath(path)) {
    if (auto cwd = CurrentDir()) path = JoinPath({*cwd, path});
  }

  if (isBatchFile(path)) {
    // A batch file runs in cmd, which reads its command line by rules of its own: every
    // word is quoted for cmd, so none of & | < > ^ % in an argument can start anything.
    std::string line = "cmd.exe /d /e:on /v:off /s /c \"";
    std::optional<std::string> quotedPath = QuoteCmdArg(path);
    if (!quotedPath) {
      result.error = errors::Error("fork/exec " + path + ": a batch file's name cannot hold a line break");
      result.shellStatus = kNotRunnableStatus;
      return result;
    }
    line += *quotedPath;
    for (const std::string& arg : args) {
      std::optional<std::string> quoted = QuoteCmdArg(arg);
      if (!quoted) {
        result.error = errors::Error("fork/exec " + path + ": a batch file's arguments cannot hold line breaks");
        result.shellStatus = kNotRunnableStatus;
        return result;
      }
      line += ' ';
      line += *quoted;
    }
    line += '"';
    return RunCommandLine(CommandInterpreter(), line, dir, mode);
  }

  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommandLine(path, JoinWindowsCommandLine(argv), dir, mode);
}

std::string ShellBuiltinCommandLine(const std::string& name, const std::vector<std::string>& args) {
  std::string text = name;
  for (const std::string& arg : args) text += " " + arg;
  // /s: cmd drops the outer quotes and reads what is between them exactly as typed.
  return "cmd.exe /s /c \"" + text + "\"";
}

ProcessResult RunShellBuiltin(const std::string& name, const std::vector<std::string>& args, const std::string& dir) {
  return RunCommandLine(CommandInterpreter(), ShellBuiltinCommandLine(name, args), dir, OutputMode::Interactive);
}

}  // namespace platform
