// Test support on Windows: temporary folders, the environment's defaults and program
// runs through CreateProcessW, with the program's own quoting rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/command_line.h"
#include "platform/env.h"
#include "platform/text_win32.h"
#include "support/harness.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Fills in TempDir, TestEnv and the file helpers with Windows calls. Paths and variables are held
// as narrow strings and widened where a wide system call takes them. The TestEnv constructor
// copies a short list of variables from the test's own environment and points the home and
// temporary folders into its own folder. Run resolves the program through lookPath, starts it with
// inherited pipe ends, and serves its streams from separate threads, which are joined before the
// result is returned.
bool isFile(const std::string& path) {
  DWORD attrs = ::GetFileAttributesW(platform::Widen(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// `program` on the test environment's PATH, with the usual extensions.
std::string lookPath(const std::string& program, const std::string& pathVar) {
  // A name is taken as it stands only if the file exists and its last part has a dot; a dot in a
  // folder's name does not count. Otherwise the extensions are tried in order, so "git" can become
  // "git.exe", and a file without any extension is passed over.
  auto withExtension = [](const std::string& base) -> std::string {
    if (isFile(base) && base.find('.', base.find_last_of("/\\") + 1) != std::string::npos) return base;
    for (const char* ext : {".exe", ".com", ".bat", ".cmd"}) {
      if (isFile(base + ext)) return base + ext;
    }
    return "";
  };
  // A name with a folder or drive is not searched for on PATH; it only gets an extension if one
  // fits.
  if (program.find_first_of("/\\:") != std::string::npos) {
    std::string found = withExtension(program);
    return found.empty() ? program : found;
  }
  size_t start = 0;
  // The last entry has no ';' after it, so end becomes the size and start then passes it, which
  // ends the loop. An empty PATH makes one pass with an empty folder, which is skipped.
  while (start <= pathVar.size()) {
    size_t end = pathVar.find(';', start);
    if (end == std::string::npos) end = pathVar.size();
    std::string dir = pathVar.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    std::string found = withExtension(dir + "\\" + program);
    if (!found.empty()) return found;
  }
  return program;
}

// Returns once the pipe's write ends are all closed, since ReadFile then fails. A write end left
// open in this process would therefore block it forever.
void drain(HANDLE h, std::string& into) {
  char buf[8192];
  DWORD n = 0;
  while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
}

}  // namespace

std::string BesideTestProgram(const std::string& name) {
  wchar_t buf[32768];
  DWORD n = ::GetModuleFileNameW(nullptr, buf, 32768);
  std::string self = platform::Narrow(std::wstring_view(buf, n));
  return self.substr(0, self.find_last_of("\\/") + 1) + name;
}

// The build knows the program's path in the build machine's terms, which under Wine
// are not the test's: it is found from the test program instead, one folder up.
std::string TandrelBin() { return BesideTestProgram("..\\tandrel.exe"); }

TempDir::TempDir() {
  // TANDREL_TEST_TMP lets a run keep its folders where another system can reach them
  // (under Wine: a folder of the Linux side, so git sees the same paths).
  std::string base = platform::Getenv("TANDREL_TEST_TMP");
  if (base.empty()) {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    base = platform::Narrow(std::wstring_view(buf, n));
  }
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  std::random_device rd;
  std::mt19937_64 rng(rd() ^ (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // The mask keeps 24 bits, which fill the six hex digits.
    std::snprintf(name, sizeof name, "tandrel-test-%06llx", static_cast<unsigned long long>(rng() & 0xffffff));
    std::string candidate = base + "\\" + name;
    // CreateDirectoryW fails on a name that exists, so a folder is not shared with another run;
    // the loop then draws a new name.
    if (::CreateDirectoryW(platform::Widen(candidate).c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder under " + base);
}

void WriteFile(const std::string& path, const std::string& content, int /*mode*/) {
  // The u8string marks the bytes as UTF-8; a plain string would be read in the system's code page,
  // which spoils names outside ASCII.
  fs::path p(std::u8string(path.begin(), path.end()));
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

TestEnv::TestEnv() {
  home_ = tmp_.path() + "\\home";
  fs::create_directories(fs::path(std::u8string(home_.begin(), home_.end())));
  WriteFile(home_ + "\\.gitconfig",
            "[user]\n\tname = Test User\n\temail = test@example.com\n[init]\n\tdefaultBranch = main\n"
            "[advice]\n\tdetachedHead = false\n");
  // What Windows programs need to start at all, and nothing of the user's own.
  for (const char* keep : {"PATH", "PATHEXT", "SystemRoot", "SystemDrive", "windir", "ComSpec", "WINEPREFIX",
                           "WINEDEBUG", "WINEDLLOVERRIDES", "TANDREL_TEST_TMP", "TANDREL_LINUX_BIN"}) {
    // A variable that is empty is left out just like one that is not set.
    std::string v = platform::Getenv(keep);
    if (!v.empty()) vars_[keep] = v;
  }
  vars_["USERPROFILE"] = home_;
  vars_["GIT_CONFIG_NOSYSTEM"] = "1";
  vars_["LANG"] = "C.UTF-8";
  vars_["LC_ALL"] = "C.UTF-8";
  vars_["TEMP"] = tmp_.path();
  vars_["TMP"] = tmp_.path();
}

void TestEnv::PrependPath(const std::string& dir) { vars_["PATH"] = dir + ";" + vars_["PATH"]; }

// PATH is in the map only if the constructor found it or a test set it, so at() alone could throw.
std::string TestEnv::LookPath(const std::string& program) const {
  return lookPath(program, vars_.count("PATH") ? vars_.at("PATH") : "");
}

// A failed search returns the name unchanged, so an unchanged name counts as not found. That
// includes a full path already ending in its extension.
bool TestEnv::OnPath(const std::string& program) const {
  std::string found = LookPath(program);
  return found != program && isFile(found);
}

RunResult TestEnv::Run(const std::vector<std::string>& argv, const std::string& dir, const std::string& input) const {
  RunResult result;
  // TRUE makes both ends of each pipe inheritable, which the child's ends need to be.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr;
  if (!::CreatePipe(&inRead, &inWrite, &sa, 0) || !::CreatePipe(&outRead, &outWrite, &sa, 0) ||
      !::CreatePipe(&errRead, &errWrite, &sa, 0)) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  // This process's ends must not reach the child: with its own copy of inWrite it would not see
  // the end of its input.
  for (HANDLE ours : {inWrite, outRead, errRead}) ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  // The environment block: NAME=value pairs, each ended by NUL, the block by one more.
  std::wstring envBlock;
  for (const std::string& v : Vars()) {
    envBlock += platform::Widen(v);
    envBlock += L'\0';
  }
  envBlock += L'\0';

  std::string program = LookPath(argv[0]);
  std::vector<std::string> args = argv;
  // The child sees the resolved path as its first argument, not the name the test gave.
  args[0] = program;
  // Kept in a variable because CreateProcessW may write into the command line it is given.
  std::wstring line = platform::Widen(platform::JoinWindowsCommandLine(args));
  std::wstring wdir = platform::Widen(dir);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  BOOL ok = ::CreateProcessW(platform::Widen(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT, envBlock.data(), dir.empty() ? nullptr : wdir.c_str(), &si,
                             &pi);
  // Saved before the CloseHandle calls, which may replace the last error. Closing the child's ends
  // here lets the reads below come to an end.
  DWORD startError = ::GetLastError();
  ::CloseHandle(inRead);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  if (!ok) {
    ::CloseHandle(inWrite);
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    ADD_FAILURE() << "cannot start " << program << ": error " << startError;
    return result;
  }
  // Input, output and errors are served at the same time. Done one after another, a child blocked
  // on a full pipe would stop while this side waited on a different one.
  std::thread writer([&] {
    size_t written = 0;
    while (written < input.size()) {
      DWORD n = 0;
      // The write fails once the child has closed its input; the rest is dropped.
      if (!::WriteFile(inWrite, input.data() + written, static_cast<DWORD>(input.size() - written), &n, nullptr)) break;
      written += n;
    }
    ::CloseHandle(inWrite);
  });
  std::thread errReader([&] { drain(errRead, result.err); });
  // Each reader fills its own string, so no lock is needed.
  drain(outRead, result.out);
  errReader.join();
  writer.join();
  ::CloseHandle(outRead);
  ::CloseHandle(errRead);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
  result.status = static_cast<int>(code);
  return result;
}

}  // namespace testing_support
