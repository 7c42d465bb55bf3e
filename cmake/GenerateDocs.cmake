# Writes the manual page and the completion scripts with the built programs:
#   cmake -DPROGRAM=<tandrel> -DMANPAGE=<tandrel_manpage> -DOUT=<folder> -DGZIP=<gzip> -P GenerateDocs.cmake
# Each file is written next to its final name first, so that a failed run leaves
# nothing half-written behind for the next build to take as done.
cmake_minimum_required(VERSION 3.20)

function(write_output file program)
  execute_process(COMMAND "${program}" ${ARGN}
                  OUTPUT_FILE "${OUT}/${file}.part" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${program} ${ARGN} failed (${status}): ${errors}")
  endif()
  file(RENAME "${OUT}/${file}.part" "${OUT}/${file}")
endfunction()

# The builder's own settings file must not change what the programs write (nor warn).
unset(ENV{HOME})
file(MAKE_DIRECTORY "${OUT}")
write_output(tandrel.1 "${MANPAGE}")
write_output(tandrel.bash "${PROGRAM}" completion bash)
write_output(_tandrel "${PROGRAM}" completion zsh)
write_output(tandrel.fish "${PROGRAM}" completion fish)
# -n leaves out the file's name and time, so that the same page gives the same bytes.
execute_process(COMMAND "${GZIP}" -9 -n -c "${OUT}/tandrel.1"
                OUTPUT_FILE "${OUT}/tandrel.1.gz.part" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed (${status})")
endif()
file(RENAME "${OUT}/tandrel.1.gz.part" "${OUT}/tandrel.1.gz")
