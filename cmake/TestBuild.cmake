# How the test programs are built: one precompiled header that they all share, and
# which unit tests the Windows build runs.

# With the standard headers precompiled, g++ 12 at -O3 no longer keeps quiet about its
# own string code that the tests inline: it takes std::string copies for memcpy calls
# past any object's size (false alarms, like the one -Wno-restrict silences for the whole
# build).
function(tandrel_test_pch_options target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow -Wno-array-bounds>)
endfunction()

# GoogleTest, the standard headers most tests include, and the shared fixtures: parsed
# once for the support library, then used by every test program (they share its flags).
# A header that cannot be used stops the build (-Winvalid-pch under warnings as errors)
# rather than slowing it down unnoticed.
function(tandrel_test_precompiled_headers target)
  tandrel_test_pch_options(${target})
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h>
    <algorithm> <filesystem> <functional> <map> <memory> <optional> <sstream> <string> <vector>
    "${CMAKE_SOURCE_DIR}/tests/support/fixtures.h")
  set_property(GLOBAL PROPERTY TANDREL_TEST_PCH_TARGET ${target})
endfunction()

function(tandrel_test_reuse_precompiled_headers target)
  get_property(pch GLOBAL PROPERTY TANDREL_TEST_PCH_TARGET)
  tandrel_test_pch_options(${target})
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# Sets `out` to the unit tests of `ARGN` that the Windows build runs: the Windows side's
# own (*_win32_test.cpp), and the tests of pure code, which include nothing that reaches
# files, processes or terminals (the test support, <filesystem>, <fstream>, a POSIX
# header). Read from the sources, so a new test of pure code runs on Windows too; an
# edit to a test's includes configures the build again.
function(tandrel_windows_unit_tests out)
  set(chosen)
  foreach(source IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    if(source MATCHES "_posix_test\\.cpp$")
      continue()
    endif()
    if(NOT source MATCHES "_win32_test\\.cpp$")
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
      if(includes MATCHES "[<\"](support/|filesystem>|fstream>|unistd\\.h|fcntl\\.h|signal\\.h|termios\\.h|poll\\.h|spawn\\.h|pty\\.h|util\\.h|pthread\\.h|sys/)")
        continue()
      endif()
    endif()
    list(APPEND chosen "${source}")
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()
