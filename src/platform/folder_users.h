// Which other processes stand in a folder or hold files open in it, so that a folder is
// not removed under a program still writing there.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FolderUser {
  int Pid = 0;
  std::string Program;
  // Its only tie to the folders is standing in them: its working folder, or a folder
  // of theirs it holds open; no other file of theirs is open.
  bool WorkingFolderOnly = false;
  // It runs this process: an ancestor (the shell that started us), or a command of the
  // same pipeline (the same parent and process group).
  bool RunsUs = false;

  bool operator==(const FolderUser&) const = default;
};

// The processes other than this one whose working folder, or one of whose open files or
// folders, lies in one of `folders` (links resolved), by process id. Processes this user may not
// look at are not seen. Empty where the platform cannot tell: Windows refuses to delete
// a file in use instead.
std::vector<FolderUser> FolderUsers(const std::vector<std::string>& folders);

}  // namespace platform
