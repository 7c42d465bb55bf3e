// The session manager's reading of each session's state for the list.
#include <mutex>

#include "session/manager.h"
#include "session/manager_facts.h"

namespace session {

errors::Status Manager::SessionStatuses(const std::vector<SessionInfo>& sessions,
                                        const std::function<void(size_t, SessionStatus)>& onEach) {
  for (size_t i = 0; i < sessions.size(); ++i) {
    SessionStatus status;
    status.Name = sessions[i].Name;
    status.Branch = sessions[i].Branch;
    status.Path = sessions[i].Path;
    onEach(i, std::move(status));
  }
  return {};
}

errors::Result<std::vector<SessionStatus>> Manager::SessionStatuses(const std::vector<SessionInfo>& sessions) {
  std::vector<SessionStatus> statuses(sessions.size());
  std::mutex mutex;
  TRY(SessionStatuses(sessions, [&](size_t i, SessionStatus status) {
    std::lock_guard<std::mutex> lock(mutex);
    statuses[i] = std::move(status);
  }));
  return statuses;
}

}  // namespace session
