// Commands run in the test process, their output caught in strings.
#include "support/in_process.h"

#include "cmd/commands.h"
#include "ui/console.h"
#include "ui/signs.h"
#include "ui/sink.h"

namespace testing_support {

Printed RunInProcess(const std::vector<std::string>& args, const ui::StyleEnv& env) {
  ui::StringSink out(env);
  ui::StringSink err(env);
  Printed printed;
  {
    ui::ScopedSink sinks(out, err);
    printed.status = cmd::Execute(args);
  }
  ui::SetShowEmoji(true);
  ui::ForgetReportedFailure();
  printed.out = out.Text();
  printed.err = err.Text();
  return printed;
}

}  // namespace testing_support
