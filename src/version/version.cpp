// The version record, filled from values the build passes in.
#include "version/version.h"

#ifndef TANDREL_VERSION
#define TANDREL_VERSION "dev"
#endif
#ifndef TANDREL_COMMIT
#define TANDREL_COMMIT "unknown"
#endif
#ifndef TANDREL_BUILD_TIME
#define TANDREL_BUILD_TIME "unknown"
#endif
// The build names the target's system and processor ("linux", "windows"; "amd64").
#ifndef TANDREL_OS
#define TANDREL_OS "unknown"
#endif
#ifndef TANDREL_ARCH
#define TANDREL_ARCH "unknown"
#endif

namespace version {
namespace {

#if defined(__clang__)
// The clang test comes first because clang also defines __GNUC__ and would otherwise be reported
// as gcc.
constexpr const char* kToolchain = "clang";
constexpr const char* kToolchainVersion = __clang_version__;
#elif defined(__GNUC__)
constexpr const char* kToolchain = "gcc";
constexpr const char* kToolchainVersion = __VERSION__;
#elif defined(_MSC_VER)
constexpr const char* kToolchain = "msvc";
// Two steps are needed: # turns its argument into text unexpanded, so TANDREL_STR2 alone would
// give "_MSC_FULL_VER" and not the number.
#define TANDREL_STR2(x) #x
#define TANDREL_STR(x) TANDREL_STR2(x)
constexpr const char* kToolchainVersion = TANDREL_STR(_MSC_FULL_VER);
#else
constexpr const char* kToolchain = "c++";
constexpr const char* kToolchainVersion = "unknown";
#endif

}  // namespace

Info Get() {
  // The values are matched to the fields of Info by position. All are strings, so a swapped pair
  // would still compile.
  return Info{TANDREL_VERSION, TANDREL_COMMIT, TANDREL_BUILD_TIME, kToolchainVersion, TANDREL_OS, TANDREL_ARCH};
}

// The toolchain's name is not in the record; it comes from kToolchain above.
std::string Info::String() const {
  return "tandrel " + Version + " (commit: " + Commit + ", built: " + BuildTime + ", " + kToolchain + ": " +
         ToolchainVersion + ", " + OS + "/" + Arch + ")";
}

}  // namespace version
