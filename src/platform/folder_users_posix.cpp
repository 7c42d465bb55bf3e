// Processes in a folder on POSIX: /proc on Linux, libproc on macOS; other systems list
// none.
#include "platform/folder_users.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/env.h"
#include "platform/files.h"

#if defined(__linux__)
#include <dirent.h>

#include <cstdlib>
#include <string_view>
#elif defined(__APPLE__)
#include <libproc.h>
#include <sys/proc_info.h>
#endif

namespace platform {
namespace {

// What one process is and where it stands.
struct ProcessFacts {
  int Pid = 0;
  int Parent = 0;
  int Group = 0;
  std::string Program;
  // Stays empty when the system does not give it; inAny() then finds no match, so a missing value
  // never ties a process to a folder.
  std::string WorkingFolder;
  // May hold folders as well as files; FolderUsers() tells them apart with isFolder(), and only
  // for paths inside the folders asked about.
  std::vector<std::string> OpenFiles;
};

#if defined(__linux__)

// Gives "" on failure, so callers need no separate error path. readlink() writes no terminating
// null, so the length it returns is what cuts the buffer to size.
std::string readLink(const std::string& path) {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n <= 0) return "";
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

// Parent and process group from /proc/<pid>/stat: "pid (name) state ppid pgrp ...", where
// the name may hold blanks and parentheses, so the fields are read after its last ")".
bool readStat(const std::string& dir, ProcessFacts& facts) {
  // Files in /proc report a size of 0, so here the limit takes effect while ReadWholeFile() reads,
  // not in its check of the size beforehand.
  errors::Result<std::string> stat = ReadWholeFile(dir + "/stat", 1 << 16);
  if (!stat.ok()) return false;
  size_t close = stat->rfind(')');
  if (close == std::string::npos) return false;
  std::string_view rest = std::string_view(*stat).substr(close + 1);
  // " S ppid pgrp"
  char* end = nullptr;
  // For "42 (a) b) S 7 42 ..." the rest is " S 7 42 ...", and dropping three characters leaves "7
  // 42 ...": Parent becomes 7, and the second strtol() goes on from `end` to give Group 42. The
  // min() keeps substr() from throwing when the rest is shorter than that.
  std::string tail(rest.substr(std::min<size_t>(3, rest.size())));
  facts.Parent = static_cast<int>(std::strtol(tail.c_str(), &end, 10));
  facts.Group = static_cast<int>(std::strtol(end, nullptr, 10));
  return true;
}

// Gives nothing only when the stat file cannot be used, as when the process ended after it was
// listed. Other details that cannot be read stay empty, and the process is still returned because
// the ancestor walk needs its parent.
std::optional<ProcessFacts> readProcess(int pid, bool withFiles) {
  std::string dir = "/proc/" + std::to_string(pid);
  ProcessFacts facts;
  facts.Pid = pid;
  if (!readStat(dir, facts)) return std::nullopt;
  if (errors::Result<std::string> comm = ReadWholeFile(dir + "/comm", 4096); comm.ok()) {
    facts.Program = *comm;
    while (!facts.Program.empty() && facts.Program.back() == '\n') facts.Program.pop_back();
  }
  facts.WorkingFolder = readLink(dir + "/cwd");
  if (!withFiles) return facts;
  std::string fdDir = dir + "/fd";
  if (DIR* fds = ::opendir(fdDir.c_str())) {
    while (dirent* entry = ::readdir(fds)) {
      if (entry->d_name[0] == '.') continue;
      std::string target = readLink(fdDir + "/" + entry->d_name);
      // Sockets and pipes read as "socket:[123]" or "pipe:[123]"; only a target starting with "/"
      // can be a path.
      if (!target.empty() && target.front() == '/') facts.OpenFiles.push_back(std::move(target));
    }
    ::closedir(fds);
  }
  return facts;
}

std::vector<ProcessFacts> allProcesses() {
  std::vector<ProcessFacts> all;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return all;
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // The whole name must be a number: "self" stops strtol() at its first character, and "12x"
    // leaves `end` on the "x".
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    if (std::optional<ProcessFacts> facts = readProcess(static_cast<int>(pid), true)) all.push_back(std::move(*facts));
  }
  ::closedir(proc);
  return all;
}

#elif defined(__APPLE__)

std::vector<ProcessFacts> allProcesses() {
  std::vector<ProcessFacts> all;
  int count = ::proc_listallpids(nullptr, 0);
  if (count <= 0) return all;
  // Processes may start between the two calls, so there is room for 64 more than were counted.
  std::vector<pid_t> pids(static_cast<size_t>(count) + 64);
  count = ::proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
  if (count <= 0) return all;
  pids.resize(std::min(pids.size(), static_cast<size_t>(count)));
  for (pid_t pid : pids) {
    if (pid <= 0) continue;
    ProcessFacts facts;
    facts.Pid = pid;
    struct proc_bsdinfo bsd {};
    // The call returns the number of bytes it filled in; anything but the full size means there is
    // no usable parent or group, and the process is left out.
    if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &bsd, sizeof bsd) != static_cast<int>(sizeof bsd)) continue;
    facts.Parent = static_cast<int>(bsd.pbi_ppid);
    facts.Group = static_cast<int>(bsd.pbi_pgid);
    char name[2 * MAXCOMLEN + 1] = {};
    if (::proc_name(pid, name, sizeof name) > 0) facts.Program = name;
    struct proc_vnodepathinfo paths {};
    if (::proc_pidinfo(pid, PROC_PIDVNODEPATHINFO, 0, &paths, sizeof paths) == static_cast<int>(sizeof paths)) {
      facts.WorkingFolder = paths.pvi_cdir.vip_path;
    }
    int size = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
    if (size > 0) {
      std::vector<struct proc_fdinfo> fds(static_cast<size_t>(size) / sizeof(struct proc_fdinfo) + 16);
      size = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(), static_cast<int>(fds.size() * sizeof(struct proc_fdinfo)));
      // The size comes back in bytes, so it is divided into entries; a failed call gives 0 and the
      // loop is skipped.
      size_t n = size > 0 ? static_cast<size_t>(size) / sizeof(struct proc_fdinfo) : 0;
      for (size_t i = 0; i < n && i < fds.size(); ++i) {
        if (fds[i].proc_fdtype != PROX_FDTYPE_VNODE) continue;
        struct vnode_fdinfowithpath file {};
        if (::proc_pidfdinfo(pid, fds[i].proc_fd, PROC_PIDFDVNODEPATHINFO, &file, sizeof file) ==
            static_cast<int>(sizeof file)) {
          facts.OpenFiles.emplace_back(file.pvip.vip_path);
        }
      }
    }
    all.push_back(std::move(facts));
  }
  return all;
}

#else

std::vector<ProcessFacts> allProcesses() { return {}; }

#endif

// An open folder is a place to stand, as the working folder is (fish keeps one open for
// its own); only other files take writes.
bool isFolder(const std::string& path) {
  // A path that cannot be looked at counts as a file, so its holder is reported as having files
  // open rather than as only standing there.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool inAny(const std::string& path, const std::vector<std::string>& folders) {
  if (path.empty()) return false;
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::string& folder) { return PathIsWithin(path, folder); });
}

}  // namespace

std::vector<FolderUser> FolderUsers(const std::vector<std::string>& folders) {
  std::vector<std::string> resolved;
  for (const std::string& folder : folders) {
    // The paths found for processes have their links resolved, so the folders must be resolved too
    // before they are compared. One that cannot be resolved is dropped.
    if (errors::Result<std::string> real = RealPath(folder); real.ok()) resolved.push_back(*real);
  }
  std::vector<FolderUser> users;
  if (resolved.empty()) return users;

  const int self = static_cast<int>(::getpid());
  std::vector<ProcessFacts> all = allProcesses();
  std::map<int, const ProcessFacts*> byPid;
  // The map points into `all`, which must not grow or be reordered from here on.
  for (const ProcessFacts& p : all) byPid[p.Pid] = &p;
  // The chain of processes that started this one, up to the first.
  std::vector<int> ancestors;
  // With parent 50, whose parent is 1, whose parent is 0, this collects 50 and 1. An id is added
  // before it is looked up, so a parent that was not listed still counts. Facts are gathered one
  // process at a time and ids can be reused, so the limit of 256 ends a walk that would go in a
  // circle.
  for (int pid = static_cast<int>(::getppid()); pid > 0 && ancestors.size() < 256;) {
    ancestors.push_back(pid);
    auto found = byPid.find(pid);
    if (found == byPid.end() || found->second->Parent == pid) break;
    pid = found->second->Parent;
  }
  const int parent = static_cast<int>(::getppid());
  const int group = static_cast<int>(::getpgrp());

  for (const ProcessFacts& p : all) {
    if (p.Pid == self) continue;
    bool filesOpen = false;
    bool standsThere = inAny(p.WorkingFolder, resolved);
    for (const std::string& file : p.OpenFiles) {
      if (!inAny(file, resolved)) continue;
      if (isFolder(file)) {
        standsThere = true;
      } else {
        filesOpen = true;
      }
    }
    if (!filesOpen && !standsThere) continue;
    FolderUser user;
    user.Pid = p.Pid;
    user.Program = p.Program;
    // Having passed the test above, a process without open files must be standing there.
    user.WorkingFolderOnly = !filesOpen;
    // A child of this process matches neither test: its parent is this process, not the one that
    // started us.
    user.RunsUs = std::find(ancestors.begin(), ancestors.end(), p.Pid) != ancestors.end() ||
                  (p.Parent == parent && p.Group == group);
    users.push_back(std::move(user));
  }
  return users;
}

}  // namespace platform
