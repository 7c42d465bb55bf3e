// Processes in a folder on Windows: not listed. Windows itself refuses to delete a file
// that a process holds open, or the folder a process stands in, and the removal reports
// that refusal.
#include "platform/folder_users.h"

namespace platform {

std::vector<FolderUser> FolderUsers(const std::vector<std::string>&) { return {}; }

}  // namespace platform
