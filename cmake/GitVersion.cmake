# The values `tandrel version` shows, read from git when the build is not given them.
#
# tandrel_version_from_git(<source dir> <version var> <commit var> <time var>)
#   Each variable that still holds its default ("dev" or "unknown") is filled from the
#   clone at <source dir>: `git describe --tags --always --dirty` (a leading "v" before a
#   digit dropped), the short commit, and the commit's date in UTC, so that building the
#   same commit twice gives the same program. A source tree that is not the top of its own
#   clone (an unpacked archive, even one inside another repository) keeps the defaults.
#   Sets TANDREL_GIT_DIR to the clone's git folder ("" without one), so that the caller
#   can configure again when HEAD moves, and TANDREL_COMMIT_EPOCH to the commit's date in
#   seconds since 1970 ("" without a clone), from which the packages take their times.
#
# tandrel_debian_version(<version> <commit> <build time> <out var>)
#   The version as dpkg orders it: "1.2.3" stays, "1.2.3-4-gabc1234" becomes
#   "1.2.3+4.gabc1234", a bare commit becomes "0~<date>.g<commit>", anything else that
#   does not begin with a digit is put after "0~", and a "-dirty" ending becomes "+dirty"
#   (".dirty" after a "+").
#
# Run as a script (cmake -DSOURCE_DIR=<dir> -P GitVersion.cmake), it prints the three
# values and the Debian version, one a line.

# The local names begin with "_tv_", so that they never hide the caller's variables,
# whose names the functions are given.

function(tandrel_version_from_git _tv_source _tv_version_var _tv_commit_var _tv_time_var)
  set(TANDREL_GIT_DIR "" PARENT_SCOPE)
  set(TANDREL_COMMIT_EPOCH "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_EXECUTABLE)
    return()
  endif()
  # These would point git at another repository than the source tree's.
  unset(ENV{GIT_DIR})
  unset(ENV{GIT_WORK_TREE})
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel --absolute-git-dir
                  WORKING_DIRECTORY "${_tv_source}"
                  RESULT_VARIABLE _tv_status OUTPUT_VARIABLE _tv_out ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _tv_status EQUAL 0)
    return()
  endif()
  string(REPLACE "\n" ";" _tv_out "${_tv_out}")
  list(LENGTH _tv_out _tv_count)
  if(NOT _tv_count EQUAL 2)
    return()
  endif()
  list(GET _tv_out 0 _tv_top)
  list(GET _tv_out 1 _tv_git_dir)
  file(REAL_PATH "${_tv_top}" _tv_top)
  file(REAL_PATH "${_tv_source}" _tv_source_real)
  if(NOT _tv_top STREQUAL _tv_source_real)
    return()
  endif()

  # A clone without a commit has nothing to describe.
  execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%h%n%ct HEAD
                  WORKING_DIRECTORY "${_tv_source}"
                  RESULT_VARIABLE _tv_status OUTPUT_VARIABLE _tv_out ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _tv_status EQUAL 0)
    return()
  endif()
  string(REPLACE "\n" ";" _tv_out "${_tv_out}")
  list(GET _tv_out 0 _tv_commit)
  list(GET _tv_out 1 _tv_epoch)
  set(TANDREL_GIT_DIR "${_tv_git_dir}" PARENT_SCOPE)
  set(TANDREL_COMMIT_EPOCH "${_tv_epoch}" PARENT_SCOPE)

  if("${${_tv_version_var}}" STREQUAL "dev")
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --tags --always --dirty
                    WORKING_DIRECTORY "${_tv_source}"
                    RESULT_VARIABLE _tv_status OUTPUT_VARIABLE _tv_described ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_tv_status EQUAL 0 AND NOT _tv_described STREQUAL "")
      string(REGEX REPLACE "^v([0-9])" "\\1" _tv_described "${_tv_described}")
      set(${_tv_version_var} "${_tv_described}" PARENT_SCOPE)
    endif()
  endif()
  if("${${_tv_commit_var}}" STREQUAL "unknown")
    set(${_tv_commit_var} "${_tv_commit}" PARENT_SCOPE)
  endif()
  if("${${_tv_time_var}}" STREQUAL "unknown")
    # string(TIMESTAMP) tells the time of SOURCE_DATE_EPOCH when that is set.
    set(_tv_saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${_tv_epoch}")
    string(TIMESTAMP _tv_date "%Y-%m-%dT%H:%M:%SZ" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${_tv_saved}")
    set(${_tv_time_var} "${_tv_date}" PARENT_SCOPE)
  endif()
endfunction()

function(tandrel_debian_version _tv_version _tv_commit _tv_time _tv_out_var)
  set(_tv_v "${_tv_version}")
  set(_tv_dirty FALSE)
  if(_tv_v MATCHES "^(.+)-dirty$")
    set(_tv_v "${CMAKE_MATCH_1}")
    set(_tv_dirty TRUE)
  endif()
  if(_tv_v MATCHES "^([0-9][^-]*)-([0-9]+)-g([0-9a-f]+)$")
    set(_tv_v "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
  elseif(_tv_v STREQUAL _tv_commit)
    set(_tv_date "0")
    if(_tv_time MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])")
      set(_tv_date "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
    endif()
    set(_tv_v "0~${_tv_date}.g${_tv_commit}")
  endif()
  # dpkg takes letters, digits and . + ~ in a version; a "-" would begin a revision.
  string(REPLACE "-" "~" _tv_v "${_tv_v}")
  string(REGEX REPLACE "[^A-Za-z0-9.+~]" "." _tv_v "${_tv_v}")
  if(NOT _tv_v MATCHES "^[0-9]")
    set(_tv_v "0~${_tv_v}")
  endif()
  if(_tv_dirty)
    if(_tv_v MATCHES "[+]")
      string(APPEND _tv_v ".dirty")
    else()
      string(APPEND _tv_v "+dirty")
    endif()
  endif()
  set(${_tv_out_var} "${_tv_v}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  set(version "dev")
  set(commit "unknown")
  set(build_time "unknown")
  if(DEFINED VERSION)
    set(version "${VERSION}")
  endif()
  tandrel_version_from_git("${SOURCE_DIR}" version commit build_time)
  tandrel_debian_version("${version}" "${commit}" "${build_time}" debian)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}\n${commit}\n${build_time}\n${debian}")
endif()
