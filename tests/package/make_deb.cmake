# Makes the Debian package of a build afresh, for the package tests:
#   cmake -DBUILD_DIR=<build> -DOUT=<folder> -DCPACK=<cpack> -P make_deb.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${OUT}")
# The archive members' modes follow the file-creation mask: the usual one, as
# scripts/package uses.
execute_process(COMMAND sh -c "umask 022 && exec \"$@\"" sh
                        "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status})")
endif()
