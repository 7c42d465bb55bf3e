// Dispatch: find the command, parse its flags, check its argument rule, run it.
#include <cstdio>

#include "cli/command.h"

namespace cli {

int Execute(Command& root, const std::vector<std::string>& args) {
  // Walk down the tree along positional words that name subcommands.
  Command* cmd = &root;
  size_t consumed = 0;
  std::vector<bool> isPath(args.size(), false);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w == "--") break;
    if (!w.empty() && w[0] == '-') continue;
    Command* child = cmd->FindChild(w);
    if (child == nullptr) break;
    cmd = child;
    isPath[i] = true;
    consumed = i + 1;
  }
  (void)consumed;

  std::vector<std::string> positional;
  bool help = false;
  bool flagsDone = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (isPath[i]) continue;
    const std::string& w = args[i];
    if (flagsDone || w.empty() || w[0] != '-' || w == "-") {
      positional.push_back(w);
      continue;
    }
    if (w == "--") {
      flagsDone = true;
      continue;
    }
    if (w == "-h" || w == "--help") {
      help = true;
      continue;
    }
    std::string name = w.substr(2);
    std::string value = "true";
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    BoolFlag* f = cmd->FindFlag(name);
    if (f == nullptr) {
      std::fprintf(stderr, "Error: unknown flag: %s\n", w.c_str());
      return 1;
    }
    f->value = value == "true" || value == "1";
  }
  if (help) {
    std::printf("%s\n", cmd->Long.empty() ? cmd->Short.c_str() : cmd->Long.c_str());
    return 0;
  }
  if (cmd == &root && cmd->Args == ArgRule::None && !positional.empty()) {
    std::fprintf(stderr, "Error: unknown command \"%s\" for \"%s\"\n", positional[0].c_str(),
                 root.CommandPath().c_str());
    return 1;
  }
  int n = static_cast<int>(positional.size());
  if ((cmd->Args == ArgRule::Exactly && n != cmd->ArgCount) ||
      (cmd->Args == ArgRule::AtLeast && n < cmd->ArgCount) || (cmd->Args == ArgRule::AtMost && n > cmd->ArgCount)) {
    std::fprintf(stderr, "Error: wrong number of arguments\n");
    return 1;
  }
  if (cmd->Run) cmd->Run(*cmd, positional);
  std::fflush(stdout);
  return cmd->ExitStatus();
}

}  // namespace cli
