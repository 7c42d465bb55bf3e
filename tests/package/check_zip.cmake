# Makes the Windows zip of a build and checks what it holds: tandrel.exe and README.txt
# in a folder named as the zip, tandrel-<version>-windows-x86_64.
#   cmake -DBUILD_DIR=<build> -DOUT=<folder> -DCPACK=<cpack> -DVERSION=<version> -P check_zip.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status})")
endif()

set(name "tandrel-${VERSION}-windows-x86_64")
file(GLOB zips RELATIVE "${OUT}" "${OUT}/*.zip")
if(NOT zips STREQUAL "${name}.zip")
  message(FATAL_ERROR "expected ${name}.zip, found: ${zips}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${OUT}/${name}.zip"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REPLACE "\n" ";" listing "${listing}")
list(REMOVE_ITEM listing "")
list(SORT listing)
if(NOT status EQUAL 0 OR NOT listing STREQUAL "${name}/README.txt;${name}/tandrel.exe")
  message(FATAL_ERROR "${name}.zip holds: ${listing}")
endif()
