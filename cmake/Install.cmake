# What `cmake --install` puts where, and the packages CPack makes of it: a .deb on
# Linux, tandrel-<version>-windows-<arch>.zip on Windows.
include(GNUInstallDirs)

# Folders the install makes get the same bits whatever the builder's file-creation mask,
# so that the package does not depend on it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The one time a package of this build carries (file times, the changelog's date): the
# commit's date, so that building one commit twice gives the same bytes; a
# SOURCE_DATE_EPOCH the build is given wins. A source tree that is no clone has no date
# of its own, and takes the time it is configured.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(TANDREL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(NOT "${TANDREL_COMMIT_EPOCH}" STREQUAL "")
  set(TANDREL_SOURCE_DATE_EPOCH "${TANDREL_COMMIT_EPOCH}")
else()
  string(TIMESTAMP TANDREL_SOURCE_DATE_EPOCH "%s" UTC)
endif()

# The manual page and the completion scripts come from the built program, so that they
# describe exactly the commands it has. A program built for another system cannot run
# here to write them, and Windows has no place for them.
set(TANDREL_DOCS OFF)
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  set(TANDREL_DOCS ON)
endif()

if(WIN32)
  # The zip holds the program and a short README side by side.
  install(TARGETS tandrel RUNTIME DESTINATION .)
  install(FILES packaging/windows/README.txt DESTINATION .)
else()
  install(TARGETS tandrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TANDREL_DOCS)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  # The page comes from a small program of its own, so that tandrel carries no command
  # that only its build uses; the completion scripts come from tandrel itself.
  add_executable(tandrel_manpage tools/manpage.cpp)
  target_link_libraries(tandrel_manpage PRIVATE tandrel_core tandrel_warnings)
  set(docs_dir "${CMAKE_BINARY_DIR}/share")
  set(docs "${docs_dir}/tandrel.1.gz" "${docs_dir}/tandrel.bash" "${docs_dir}/_tandrel" "${docs_dir}/tandrel.fish")
  add_custom_command(
    OUTPUT ${docs}
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:tandrel>" "-DMANPAGE=$<TARGET_FILE:tandrel_manpage>"
            "-DOUT=${docs_dir}" "-DGZIP=${GZIP_PROGRAM}" -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateDocs.cmake"
    DEPENDS tandrel tandrel_manpage "${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateDocs.cmake"
    COMMENT "Writing the manual page and the completion scripts"
    VERBATIM)
  add_custom_target(tandrel_docs ALL DEPENDS ${docs})

  install(FILES "${docs_dir}/tandrel.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  # bash-completion loads a command's completion on first use from a file of its name.
  install(FILES "${docs_dir}/tandrel.bash" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
          RENAME tandrel)
  install(FILES "${docs_dir}/tandrel.fish" DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")

  # Debian's policy wants a copyright file and the changelog in the package's doc folder.
  # The package is native (its version has no Debian revision), so the changelog is
  # changelog.gz, in Debian's changelog format, with one entry for the commit built.
  tandrel_debian_version("${TANDREL_VERSION}" "${TANDREL_COMMIT}" "${TANDREL_BUILD_TIME}" changelog_version)
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${TANDREL_SOURCE_DATE_EPOCH}")
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  file(CONFIGURE OUTPUT "${docs_dir}/changelog" @ONLY CONTENT
"tandrel (@changelog_version@) unstable; urgency=medium

  * Built from commit @TANDREL_COMMIT@ (version @TANDREL_VERSION@).

 -- @TANDREL_MAINTAINER@  @changelog_date@
")
  add_custom_command(
    OUTPUT "${docs_dir}/changelog.gz"
    # -n leaves out the file's name and time, so that the same text gives the same bytes.
    COMMAND "${GZIP_PROGRAM}" -9 -n -f -k "${docs_dir}/changelog"
    DEPENDS "${docs_dir}/changelog"
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(tandrel_changelog ALL DEPENDS "${docs_dir}/changelog.gz")
  add_dependencies(tandrel_docs tandrel_changelog)
  set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/tandrel")
  install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/copyright" "${docs_dir}/changelog.gz"
          DESTINATION "${doc_dir}")
  # The lintian tag the fully static program carries on purpose, with its reason.
  if(TANDREL_STATIC AND NOT TANDREL_SANITIZE)
    install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/lintian-overrides"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME tandrel)
  endif()
  # zsh's folder depends on the prefix the install runs with (CPack's is /usr, whatever
  # the build was configured with), so it is chosen then.
  install(CODE "
    set(zsh_dir [[${TANDREL_ZSH_COMPLETION_DIR}]])
    if(zsh_dir STREQUAL \"\")
      set(zsh_dir share/zsh/site-functions)
      if(CMAKE_INSTALL_PREFIX STREQUAL /usr)
        set(zsh_dir share/zsh/vendor-completions)
      endif()
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh_dir}\" TYPE FILE FILES [[${docs_dir}/_tandrel]])
  ")
  # An install into a staging folder (DESTDIR, as CPack's) gives every folder 0755,
  # also those made before the install ran, so the package does not depend on the
  # builder's file-creation mask. A plain install leaves the system's folders alone.
  install(CODE "
    if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      file(CHMOD_RECURSE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\" DIRECTORY_PERMISSIONS
           OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  ")
endif()

include(cmake/GitVersion.cmake)
set(CPACK_PACKAGE_NAME tandrel)
set(CPACK_PACKAGE_VENDOR tandrel)
set(CPACK_PACKAGE_VERSION "${TANDREL_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Manage development sessions across git worktrees")
# dpkg shows the lines as they are written here.
set(CPACK_PACKAGE_DESCRIPTION [[
tandrel keeps each piece of work you do in a git repository in a session:
a git worktree with its own branch, stored under ~/.tandrel/worktrees.
It makes, lists, switches between and removes sessions, rebases work
between them, and opens pull requests with gh.]])
set(CPACK_PACKAGE_CONTACT "${TANDREL_MAINTAINER}")
# The package holds exactly what `cmake --install --strip` installs: the program without
# its symbols, as Debian's policy asks.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" arch)
  if(arch STREQUAL "amd64" OR arch STREQUAL "x64" OR arch STREQUAL "")
    set(arch x86_64)
  endif()
  set(CPACK_PACKAGE_FILE_NAME "tandrel-${TANDREL_VERSION}-windows-${arch}")
else()
  set(CPACK_GENERATOR DEB)
  tandrel_debian_version("${TANDREL_VERSION}" "${TANDREL_COMMIT}" "${TANDREL_BUILD_TIME}" TANDREL_DEB_VERSION)
  set(CPACK_DEBIAN_PACKAGE_VERSION "${TANDREL_DEB_VERSION}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TANDREL_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gh)
  # A program linked against shared libraries also depends on the packages that hold them.
  if(NOT TANDREL_STATIC OR TANDREL_SANITIZE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  # Installed under /usr with DESTDIR, so that the install sees the prefix it runs for.
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_SET_DESTDIR ON)
  # Every time in the package (file times in both archives and the archive members'
  # own) is TANDREL_SOURCE_DATE_EPOCH: CPack's Debian generator takes it from the
  # environment, which this file, read by cpack itself, sets for any cpack run.
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackReproducible.cmake")
  file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" @ONLY CONTENT
       "set(ENV{SOURCE_DATE_EPOCH} \"@TANDREL_SOURCE_DATE_EPOCH@\")\n")
endif()
include(CPack)
