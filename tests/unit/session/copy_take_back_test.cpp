// The copy of ignored files into a new session, stopped by an interrupt halfway, and the
// session taken back with what was copied, though the session's own rules do not ignore
// the copies. In a child process, as the interrupt stays recorded for the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "platform/interrupt.h"
#include "session/manager.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

class CopyTakeBack : public testing_support::InProcessRepoTest {
 protected:
  // Makes a session, copies into it until the third file, where an interrupt comes, and
  // takes it back: 0 when all went as it should, else the step that did not.
  int copyAndTakeBack() {
    platform::InterruptScope interrupts;
    session::Manager manager = session::NewManager(repo.path());
    auto made = manager.CreateSession("Add login");
    if (!made.ok()) return 2;
    session::RepoSetup setup;
    setup.Present = true;
    setup.Copy = {".env", "node_modules/"};
    session::CopyResult copied = manager.CopyIgnoredFiles(setup, made->Path, [](const session::CopyProgress& p) {
      if (p.Files == 3) ::raise(SIGINT);
    });
    if (!copied.Interrupted || copied.Files != 3) return 3;
    if (!fs::exists(made->Path + "/node_modules/pkg/a.js")) return 4;
    errors::Error back = manager.TakeBackNewSession(*made, true, copied);
    if (back.Message() != "interrupted, nothing was created") return 5;
    if (fs::exists(made->Path)) return 6;
    if (testing_support::HasBranch(repo, "feature/add-login")) return 7;
    return 0;
  }
};

TEST_F(CopyTakeBack, AnInterruptHalfwayTakesEverythingBack) {
  // Ignored in the main worktree only: its .gitignore is not committed.
  repo.Write(".gitignore", ".env\nnode_modules/\n");
  repo.Write(".env", "x\n");
  for (const char* f : {"a.js", "b.js", "c.js", "d.js"}) repo.Write(std::string("node_modules/pkg/") + f, "js\n");
  EXPECT_EXIT(::_exit(copyAndTakeBack()), testing::ExitedWithCode(0), "");
}

}  // namespace
