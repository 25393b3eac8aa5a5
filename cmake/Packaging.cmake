# Installation layout and the Debian package.
#
# Layout under the prefix P (all relative to it, so the tree can be moved as a whole):
#   P/games/tumblix or P/bin/tumblix   launcher on the PATH: games/ when P is /usr, else bin/
#   P/libexec/tumblix/tumblix          the program (arch-dependent, so not under share/)
#   P/share/games/tumblix/Res/*.bmp    its pictures; the launcher runs the program from here
#   P/share/applications, icons/hicolor, metainfo, man/man6, doc/tumblix
# `cmake --install build --prefix P` lays this out; `cpack` builds tumblix_<version>_<arch>.deb.

include(GNUInstallDirs)

set(TUMBLIX_DATA_DIR "${CMAKE_INSTALL_DATADIR}/games/tumblix")
set(TUMBLIX_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tumblix")
set(TUMBLIX_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/tumblix")
set(TUMBLIX_APP_ID "org.tumblix.Tumblix")
set(TUMBLIX_PACKAGE_MAINTAINER "Tumblix developers <developers@tumblix.org>"
    CACHE STRING "Maintainer line of the Debian package")

# Folders made by the install get the usual modes whatever the umask, so that a package
# staged under another umask has the same folders.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TUMBLIX_PICTURES Res/bg.bmp Res/emblem.bmp Res/Victory.bmp)
set(TUMBLIX_ICON_SIZES 48 64 128 256)

# --- Removal ---------------------------------------------------------------------------------

# Runs before anything is installed: notes in install_folders.txt each folder that this
# install is about to make, so that `uninstall` can remove those folders again and only
# those. Staged installs (DESTDIR, as cpack makes) are not removed that way and note nothing.
set(TUMBLIX_INSTALL_FOLDERS
    "${TUMBLIX_PROGRAM_DIR}" "${TUMBLIX_DATA_DIR}/Res" "${CMAKE_INSTALL_DATADIR}/applications"
    "${CMAKE_INSTALL_DATADIR}/metainfo" "${CMAKE_INSTALL_MANDIR}/man6" "${TUMBLIX_DOC_DIR}")
foreach(size IN LISTS TUMBLIX_ICON_SIZES)
  list(APPEND TUMBLIX_INSTALL_FOLDERS "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(_tumblixFolders [==[${TUMBLIX_INSTALL_FOLDERS}]==])
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      list(APPEND _tumblixFolders games)
    else()
      list(APPEND _tumblixFolders [==[${CMAKE_INSTALL_BINDIR}]==])
    endif()
    set(_tumblixRecord [==[${PROJECT_BINARY_DIR}/install_folders.txt]==])
    set(_tumblixMade \"\")
    if(EXISTS \"\${_tumblixRecord}\")
      file(STRINGS \"\${_tumblixRecord}\" _tumblixMade)
    endif()
    foreach(_tumblixFolder IN LISTS _tumblixFolders)
      if(NOT IS_ABSOLUTE \"\${_tumblixFolder}\")
        set(_tumblixFolder \"\${CMAKE_INSTALL_PREFIX}/\${_tumblixFolder}\")
      endif()
      while(NOT EXISTS \"\${_tumblixFolder}\" AND NOT IS_SYMLINK \"\${_tumblixFolder}\")
        list(APPEND _tumblixMade \"\${_tumblixFolder}\")
        get_filename_component(_tumblixFolder \"\${_tumblixFolder}\" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES _tumblixMade)
    list(JOIN _tumblixMade \"\\n\" _tumblixMade)
    file(WRITE \"\${_tumblixRecord}\" \"\${_tumblixMade}\\n\")
  endif()
")

# `cmake --build build --target uninstall` undoes `cmake --install build`.
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
                  VERBATIM)

# --- The launcher ---------------------------------------------------------------------------

# Quotes a value for a POSIX shell: single quotes, with each ' written as '\''.
function(TumblixShellQuote value out)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

# Writes the launcher for one launcher directory (relative to the prefix, or absolute). With
# every directory relative, it finds the prefix from its own place; otherwise it names the
# configured absolute paths.
function(TumblixConfigureLauncher launcherDir outFile)
  set(relocatable TRUE)
  foreach(dir IN ITEMS "${launcherDir}" "${TUMBLIX_DATA_DIR}" "${TUMBLIX_PROGRAM_DIR}")
    if(IS_ABSOLUTE "${dir}")
      set(relocatable FALSE)
    endif()
  endforeach()
  if(relocatable)
    file(RELATIVE_PATH TUMBLIX_LAUNCHER_TO_PREFIX "/prefix/${launcherDir}" "/prefix")
    TumblixShellQuote("${TUMBLIX_DATA_DIR}" data)
    TumblixShellQuote("${TUMBLIX_PROGRAM_DIR}/tumblix" program)
    set(TUMBLIX_LAUNCHER_PATHS "data=\"$prefix\"/${data}\nprogram=\"$prefix\"/${program}")
  else()
    set(TUMBLIX_LAUNCHER_TO_PREFIX ".")
    TumblixShellQuote("${CMAKE_INSTALL_FULL_DATADIR}/games/tumblix" data)
    TumblixShellQuote("${CMAKE_INSTALL_FULL_LIBEXECDIR}/tumblix/tumblix" program)
    set(TUMBLIX_LAUNCHER_PATHS "data=${data}\nprogram=${program}")
  endif()
  if(TUMBLIX_LAUNCHER_TO_PREFIX STREQUAL "")
    set(TUMBLIX_LAUNCHER_TO_PREFIX ".")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/data/tumblix.in ${outFile} @ONLY)
endfunction()

# Which of the two launcher directories is used depends on the prefix given at install time
# (`cmake --install --prefix`, or /usr when CPack stages the package), so both launchers are
# written now and the install step picks one.
set(TUMBLIX_LAUNCHER_OUT ${PROJECT_BINARY_DIR}/launcher)
TumblixConfigureLauncher("games" ${TUMBLIX_LAUNCHER_OUT}/games/tumblix)
TumblixConfigureLauncher("${CMAKE_INSTALL_BINDIR}" ${TUMBLIX_LAUNCHER_OUT}/bin/tumblix)

install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(_tumblixLauncher \"${TUMBLIX_LAUNCHER_OUT}/games/tumblix\")
    set(_tumblixLauncherDir \"\${CMAKE_INSTALL_PREFIX}/games\")
  else()
    set(_tumblixLauncher \"${TUMBLIX_LAUNCHER_OUT}/bin/tumblix\")
    set(_tumblixLauncherDir \"${CMAKE_INSTALL_BINDIR}\")
    if(NOT IS_ABSOLUTE \"\${_tumblixLauncherDir}\")
      set(_tumblixLauncherDir \"\${CMAKE_INSTALL_PREFIX}/\${_tumblixLauncherDir}\")
    endif()
  endif()
  file(INSTALL DESTINATION \"\${_tumblixLauncherDir}\" TYPE PROGRAM FILES \"\${_tumblixLauncher}\")
")

# --- The program and its pictures ------------------------------------------------------------

if(TARGET tumblix)
  install(TARGETS tumblix RUNTIME DESTINATION ${TUMBLIX_PROGRAM_DIR})
endif()
install(FILES ${TUMBLIX_PICTURES} DESTINATION ${TUMBLIX_DATA_DIR}/Res)

# --- Desktop integration ----------------------------------------------------------------------

install(FILES data/tumblix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${TUMBLIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS TUMBLIX_ICON_SIZES)
  install(FILES data/icons/hicolor/${size}x${size}/apps/tumblix.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The man page and the changelog are installed compressed, as Debian expects; -n keeps the
# bytes reproducible.
find_program(TUMBLIX_GZIP gzip)
function(TumblixInstallCompressed source destination)
  get_filename_component(name ${source} NAME)
  if(NOT TUMBLIX_GZIP)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                     COMMAND ${TUMBLIX_GZIP} -9nf ${copy}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}")
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(tumblix_compress_${target} ALL DEPENDS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()
TumblixInstallCompressed(${PROJECT_SOURCE_DIR}/data/tumblix.6 ${CMAKE_INSTALL_MANDIR}/man6)
TumblixInstallCompressed(${PROJECT_SOURCE_DIR}/data/changelog ${TUMBLIX_DOC_DIR})

# The licence in the machine-readable form that Debian tools read.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licenceText)
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" licenceText "${licenceText}")  # title, copyright
string(STRIP "${licenceText}" licenceText)
string(REGEX REPLACE "\n\n" "\n.\n" licenceText "${licenceText}")
string(REPLACE "\n" "\n " licenceText "${licenceText}")
set(TUMBLIX_MIT_TEXT " ${licenceText}")
configure_file(data/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright DESTINATION ${TUMBLIX_DOC_DIR})

# --- The Debian package -----------------------------------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tumblix")
set(CPACK_PACKAGE_VENDOR "Tumblix developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TUMBLIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle game of turning blocks of numbers")
# Wrapped by hand: the control file shows the long description as it is.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tumblix is a small puzzle game for the desktop. Its board is a 4 x 4 grid\n"
       "holding the numbers 1 to 16. Each of the nine 2 x 2 blocks of neighbouring\n"
       "cells turns a quarter turn when clicked: anticlockwise with the left mouse\n"
       "button, clockwise with any other. The game deals a board by 30 random turns,\n"
       "and the player wins by bringing every number back to its home cell.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Stage with DESTDIR so that the install step sees the real prefix /usr and puts the launcher
# in games/.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TUMBLIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The runtime libraries (SDL2's among them) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The times in the package come from the sources (see PackageTime.cmake.in); the build
# paths are kept out of the program by TUMBLIX_REPRODUCIBLE.
configure_file(${PROJECT_SOURCE_DIR}/cmake/PackageTime.cmake.in ${PROJECT_BINARY_DIR}/PackageTime.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/PackageTime.cmake)

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/out/")

include(CPack)
