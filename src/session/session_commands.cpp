// A session's setup and teardown commands: their environment and their runs.
#include "session/session_commands.h"

#include <fmt/core.h>

#include "platform/interrupt.h"
#include "platform/sha256.h"

namespace session {

// Prepares and runs a session's setup or teardown command, and computes a digest of the command
// lists. RunSessionCommand gets its variables from SessionCommandEnvironment, which takes the port
// from SessionPort. The port follows from the name alone and nothing is reserved, so two names can
// share one.
int SessionPort(std::string_view sessionName) {
  uint32_t hash = 2166136261u;
  for (char c : sessionName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return 10000 + static_cast<int>(hash % 10000);
}

platform::EnvChanges SessionCommandEnvironment(const SessionInfo& session, const std::string& mainPath) {
  platform::EnvChanges env;
  env.Set = {{"TANDREL_SESSION", session.Name},
             {"TANDREL_BRANCH", session.Branch},
             {"TANDREL_SESSION_PATH", session.Path},
             {"TANDREL_MAIN_PATH", mainPath},
             {"TANDREL_PORT", std::to_string(SessionPort(session.Name))}};
  env.Unset = {"TANDREL_HANDOFF_FILE"};
  return env;
}

CommandRun RunSessionCommand(const std::string& command, const SessionInfo& session, const std::string& mainPath) {
  platform::ProcessResult result =
      platform::RunShellCommand(command, session.Path, SessionCommandEnvironment(session, mainPath));
  CommandRun run;
  run.Status = result.shellStatus;
  run.error = result.error;
  // Read only after the command has returned, so an interrupt during the run is seen here.
  run.Interrupted = platform::Interrupted();
  // A run that ended reports its status or signal; anything else never began.
  run.Started = !result.error || result.error->Message().starts_with("exit status ") ||
                result.error->Message().starts_with("signal: ");
  return run;
}

std::string CommandListsDigest(const std::vector<std::string>& setup, const std::vector<std::string>& teardown) {
  std::string text;
  auto add = [&text](std::string_view name, const std::vector<std::string>& list) {
    text += fmt::format("{} {}\n", name, list.size());
    // The counts and lengths keep different lists apart: {"a b"} gives "setup 1", "3:a b", while
    // {"a", "b"} gives "setup 2", "1:a", "1:b". Changing this form changes the digest of unchanged
    // lists.
    for (const std::string& entry : list) text += fmt::format("{}:{}\n", entry.size(), entry);
  };
  add("setup", setup);
  add("teardown", teardown);
  return platform::Sha256(text);
}

}  // namespace session
