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

namespace version {
namespace {

#if defined(__clang__)
constexpr const char* kToolchain = "clang";
constexpr const char* kToolchainVersion = __clang_version__;
#elif defined(__GNUC__)
constexpr const char* kToolchain = "gcc";
constexpr const char* kToolchainVersion = __VERSION__;
#elif defined(_MSC_VER)
constexpr const char* kToolchain = "msvc";
#define TANDREL_STR2(x) #x
#define TANDREL_STR(x) TANDREL_STR2(x)
constexpr const char* kToolchainVersion = TANDREL_STR(_MSC_FULL_VER);
#else
constexpr const char* kToolchain = "c++";
constexpr const char* kToolchainVersion = "unknown";
#endif

#if defined(_WIN32)
constexpr const char* kOS = "windows";
#elif defined(__APPLE__)
constexpr const char* kOS = "darwin";
#elif defined(__linux__)
constexpr const char* kOS = "linux";
#elif defined(__FreeBSD__)
constexpr const char* kOS = "freebsd";
#else
constexpr const char* kOS = "unknown";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* kArch = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr const char* kArch = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr const char* kArch = "386";
#elif defined(__arm__)
constexpr const char* kArch = "arm";
#else
constexpr const char* kArch = "unknown";
#endif

}  // namespace

Info Get() {
  return Info{TANDREL_VERSION, TANDREL_COMMIT, TANDREL_BUILD_TIME, kToolchainVersion, kOS, kArch};
}

std::string Info::String() const {
  return "tandrel " + Version + " (commit: " + Commit + ", built: " + BuildTime + ", " + kToolchain + ": " +
         ToolchainVersion + ", " + OS + "/" + Arch + ")";
}

}  // namespace version
