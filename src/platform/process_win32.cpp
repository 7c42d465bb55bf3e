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

// The pipes a run's output is collected through: standard output (with standard error
// in Combined mode), and standard error on a pipe of its own in Separate mode. Only the
// child's ends are inherited.
struct OutputPipes {
  Handle outRead, outWrite, errRead, errWrite;

  errors::Status Open(OutputMode mode) {
    if (CollectsOutput(mode)) {
      if (errors::Status st = open(outRead, outWrite); !st.ok()) return st;
    }
    if (mode == OutputMode::Separate) return open(errRead, errWrite);
    return {};
  }

  void CloseChildEnds() {
    outWrite.reset();
    errWrite.reset();
  }

 private:
  static errors::Status open(Handle& readEnd, Handle& writeEnd) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!::CreatePipe(&readEnd.h, &writeEnd.h, &sa, 0))
      return errors::Error("pipe: " + SystemMessage(::GetLastError()));
    ::SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
    return {};
  }
};

// The handles a child starts with as its standard ones (nullptr for none): standard input
// is NUL but in Interactive mode, the outputs are as the mode says. Those opened for it
// here (NUL, or inheritable copies of ours) are ours to close once it started.
struct ChildHandles {
  ChildHandles(OutputMode mode, const OutputPipes& pipes) {
    openedIn.h = mode == OutputMode::Interactive ? inheritableStd(0) : openNul(false);
    switch (mode) {
      case OutputMode::Combined:
      case OutputMode::Separate:
        break;
      case OutputMode::Stdout:
        openedErr.h = openNul(true);
        break;
      case OutputMode::Silent:
        openedOut.h = openNul(true);
        openedErr.h = openNul(true);
        break;
      case OutputMode::Terminal:
      case OutputMode::Interactive:
        openedOut.h = inheritableStd(1);
        openedErr.h = inheritableStd(2);
        break;
    }
    for (Handle* opened : {&openedIn, &openedOut, &openedErr}) {
      if (opened->h == INVALID_HANDLE_VALUE) opened->h = nullptr;
    }
    in = openedIn.h;
    out = CollectsOutput(mode) ? pipes.outWrite.h : openedOut.h;
    err = mode == OutputMode::Combined   ? pipes.outWrite.h
          : mode == OutputMode::Separate ? pipes.errWrite.h
                                         : openedErr.h;
  }

  void CloseOpened() {
    openedIn.reset();
    openedOut.reset();
    openedErr.reset();
  }

  HANDLE in = nullptr;
  HANDLE out = nullptr;
  HANDLE err = nullptr;

 private:
  Handle openedIn, openedOut, openedErr;
};

// The list of handles a child inherits, which the child's start is told of: its standard
// ones and nothing else of ours. Without it (no handles, or the list could not be made)
// the child inherits every inheritable handle.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::initializer_list<HANDLE> handles) {
    for (HANDLE h : handles) {
      if (h != nullptr && std::find(handles_.begin(), handles_.end(), h) == handles_.end()) handles_.push_back(h);
    }
    if (handles_.empty()) return;
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    updated_ = ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                           handles_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~InheritedHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // The list, or nullptr when there is none to give.
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return updated_ ? list_ : nullptr; }

 private:
  std::vector<HANDLE> handles_;  // the list points into it
  std::vector<unsigned char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool updated_ = false;
};

STARTUPINFOEXW startupInfo(const ChildHandles& handles, const InheritedHandles& inherited) {
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = handles.in;
  si.StartupInfo.hStdOutput = handles.out;
  si.StartupInfo.hStdError = handles.err;
  si.lpAttributeList = inherited.Get();
  return si;
}

// Why CreateProcess failed with `error`. A folder that cannot be entered fails the start
// too; the folder is named then.
ProcessResult startFailure(DWORD error, const std::string& application, const std::string& dir) {
  DWORD attrsOfDir = dir.empty() ? 0 : ::GetFileAttributesW(Widen(dir).c_str());
  if (!dir.empty() && attrsOfDir == INVALID_FILE_ATTRIBUTES) {
    return ProcessResult::NotStarted(errors::Error("chdir " + dir + ": " + SystemMessage(::GetLastError())), 1);
  }
  if (!dir.empty() && !(attrsOfDir & FILE_ATTRIBUTE_DIRECTORY)) {
    return ProcessResult::NotStarted(errors::Error("chdir " + dir + ": " + SystemMessage(ERROR_DIRECTORY)), 1);
  }
  return ProcessResult::NotStarted(errors::Error("CreateProcess " + application + ": " + SystemMessage(error)), kNotRunnableStatus);
}

// Reads the child's output to its end, then waits for it to end.
ProcessResult collectAndWait(HANDLE process, OutputPipes& pipes) {
  ProcessResult result;
  if (pipes.outRead.h != nullptr) {
    // Standard error on a thread of its own, so that neither pipe fills while the other
    // is read.
    std::thread errReader;
    if (pipes.errRead.h != nullptr) errReader = std::thread([&] { readAll(pipes.errRead.h, result.errorOutput); });
    readAll(pipes.outRead.h, result.output);
    if (errReader.joinable()) errReader.join();
  }
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) {
    return ProcessResult::NotStarted(errors::Error("wait: " + SystemMessage(::GetLastError())), 1);
  }
  if (code != 0) result.error = errors::Error(describeExitCode(code));
  // Codes of 2^31 and above (an NTSTATUS such as 0xC0000005) come out negative here and
  // whole again when the program ends with them.
  result.shellStatus = static_cast<int>(code);
  return result;
}

// The command line that runs a batch file in cmd, which reads it by rules of its own:
// every word is quoted for cmd, so none of & | < > ^ % in an argument can start anything.
errors::Result<std::string> batchCommandLine(const std::string& path, const std::vector<std::string>& args) {
  std::optional<std::string> quotedPath = QuoteCmdArg(path);
  if (!quotedPath) return errors::Error("run " + path + ": a batch file's name cannot hold a line break");
  std::string line = "cmd.exe /d /e:on /v:off /s /c \"" + *quotedPath;
  for (const std::string& arg : args) {
    std::optional<std::string> quoted = QuoteCmdArg(arg);
    if (!quoted) return errors::Error("fork/exec " + path + ": a batch file's arguments cannot hold line breaks");
    line += ' ';
    line += *quoted;
  }
  return line + '"';
}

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
                             OutputMode mode, bool recordInterrupts) {
  OutputPipes pipes;
  if (errors::Status st = pipes.Open(mode); !st.ok()) return ProcessResult::NotStarted(st.error(), 1);
  ChildHandles handles(mode, pipes);
  InheritedHandles inherited({handles.in, handles.out, handles.err});
  STARTUPINFOEXW si = startupInfo(handles, inherited);

  std::wstring wapp = Widen(application);
  std::wstring wline = Widen(commandLine);
  std::wstring wdir = Widen(dir);

  std::fflush(stdout);
  std::fflush(stderr);
  std::optional<IgnoreInterrupts> ignore;
  if (mode == OutputMode::Interactive && !recordInterrupts) ignore.emplace();

  DWORD creation = CREATE_UNICODE_ENVIRONMENT | (inherited.Get() != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
  // A shielded step must not stop halfway: a process group of its own does not get the
  // console's ctrl-c.
  if (ShieldChildren() && mode != OutputMode::Interactive) creation |= CREATE_NEW_PROCESS_GROUP;
  PROCESS_INFORMATION pi{};
  BOOL started = ::CreateProcessW(wapp.c_str(), wline.data(), nullptr, nullptr, TRUE, creation, nullptr,
                                  dir.empty() ? nullptr : wdir.c_str(), &si.StartupInfo, &pi);
  if (!started) return startFailure(::GetLastError(), application, dir);
  Handle process(pi.hProcess);
  Handle thread(pi.hThread);
  // Our copies of the child's ends go, so the pipes end when the child's do.
  pipes.CloseChildEnds();
  handles.CloseOpened();
  return collectAndWait(process.h, pipes);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                         OutputMode mode) {
  std::string path = LookPath(program);
  if (path.empty()) {
    return ProcessResult::NotStarted(errors::Error("exec: \"" + program + "\": executable file not found in %PATH%"), kNotFoundStatus);
  }
  // The child starts in `dir`, so a relative program path must be taken from ours.
  if (!IsAbsPath(path)) {
    if (auto cwd = CurrentDir()) path = JoinPath({*cwd, path});
  }
  if (isBatchFile(path)) {
    errors::Result<std::string> line = batchCommandLine(path, args);
    if (!line.ok()) return ProcessResult::NotStarted(line.error(), kNotRunnableStatus);
    return RunCommandLine(CommandInterpreter(), *line, dir, mode);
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
