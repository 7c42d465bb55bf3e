// The build's version record and its one-line form.
#pragma once

#include <string>

namespace version {

struct Info {
  std::string Version;
  std::string Commit;
  std::string BuildTime;
  std::string ToolchainVersion;
  std::string OS;
  std::string Arch;

  // "tandrel dev (commit: unknown, built: unknown, gcc: 12.2.0, linux/amd64)"
  std::string String() const;
};

Info Get();

}  // namespace version
