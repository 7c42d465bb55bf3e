# The shell scripts under src/shell/ (the wrappers and the completion scripts) go into the
# program as constants of shell/scripts.h, a header written at build time from the files:
# the program reads no file of them when it runs.
file(GLOB TANDREL_SHELL_SCRIPTS CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.bash ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.zsh
  ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.fish ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.ps1)
set(TANDREL_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(TANDREL_SHELL_HEADER ${TANDREL_GENERATED_DIR}/shell/scripts.h)
string(REPLACE ";" "|" _tandrel_scripts "${TANDREL_SHELL_SCRIPTS}")
add_custom_command(OUTPUT ${TANDREL_SHELL_HEADER}
  COMMAND ${CMAKE_COMMAND} -DOUT=${TANDREL_SHELL_HEADER} -DNAMESPACE=shell "-DFILES=${_tandrel_scripts}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedFiles.cmake
  DEPENDS ${TANDREL_SHELL_SCRIPTS} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedFiles.cmake
  COMMENT "Embedding the shell scripts"
  VERBATIM)

# Gives `target` the header and its folder.
function(tandrel_embed_shell_scripts target)
  target_sources(${target} PRIVATE ${TANDREL_SHELL_HEADER})
  target_include_directories(${target} PRIVATE ${TANDREL_GENERATED_DIR})
endfunction()
