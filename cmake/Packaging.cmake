# SPDX-License-Identifier: GPL-3.0-or-later
# Installation tree and the Debian package: the three programs, the desktop entry, icons,
# AppStream metainfo, MIME types, manual pages and the udev rule for the analysers' ports.
include(GNUInstallDirs)

option(VANTREL_PACKAGING "Building the package or an install: the manual pages are required" OFF)

set(VANTREL_APP_ID org.vantrel.Vantrel)
set(desktop ${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop)

# The version and the project's web page are the program's own, so the package, the metainfo,
# the about window and the start banner cannot disagree.
set(about_h ${CMAKE_CURRENT_SOURCE_DIR}/src/core/app/About.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${about_h})
file(STRINGS ${about_h} version_line REGEX "version = \"[^\"]+\"")
string(REGEX REPLACE ".*version = \"([^\"]+)\".*" "\\1" VANTREL_PACKAGE_VERSION "${version_line}")
string(REGEX REPLACE "-[^-]*$" "" VANTREL_UPSTREAM_VERSION "${VANTREL_PACKAGE_VERSION}")
file(STRINGS ${about_h} page_line REGEX "projectPage = \"[^\"]+\"")
string(REGEX REPLACE ".*projectPage = \"([^\"]+)\".*" "\\1" VANTREL_HOMEPAGE "${page_line}")
if(NOT VANTREL_PACKAGE_VERSION OR NOT VANTREL_HOMEPAGE)
  message(FATAL_ERROR "could not read the version and the project page from ${about_h}")
endif()

# The metainfo's newest release carries a date, so it is written by hand; a new version without
# its release entry stops the configuration rather than shipping a stale one.
set(VANTREL_BUGTRACKER "${VANTREL_HOMEPAGE}bugs/")
# The picture scripts/package makes of the demo window, published on the project's page.
set(VANTREL_SCREENSHOT_URL "${VANTREL_HOMEPAGE}screenshots/main-window.png")
set(metainfo_in ${desktop}/${VANTREL_APP_ID}.metainfo.xml.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo_in})
file(READ ${metainfo_in} metainfo_text)
if(NOT metainfo_text MATCHES "<release version=\"${VANTREL_UPSTREAM_VERSION}\"")
  message(FATAL_ERROR "${metainfo_in} has no release entry for ${VANTREL_UPSTREAM_VERSION}")
endif()
set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/desktop/${VANTREL_APP_ID}.metainfo.xml)
configure_file(${metainfo_in} ${metainfo} @ONLY)

install(TARGETS vantrel vantrel-cli vantrel-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${desktop}/${VANTREL_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop}/vantrel-touchstone.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${desktop}/${VANTREL_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/icon_48x48.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME ${VANTREL_APP_ID}.png)
foreach(size 128 256)
  install(FILES ${desktop}/icons/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${VANTREL_APP_ID}.png)
endforeach()
# udev (Debian 12, systemd 252) reads /etc/udev/rules.d, /run/udev/rules.d,
# /usr/local/lib/udev/rules.d and /usr/lib/udev/rules.d (/lib is /usr/lib), so lib/udev/rules.d
# under the prefix serves the package (/usr) and an install to /usr/local; under any other prefix
# the install says how to copy the rule to /etc/udev/rules.d. The number is below 73 so the seat
# rules see the uaccess tag.
set(udev_rules lib/udev/rules.d)
install(FILES ${desktop}/70-vantrel.rules DESTINATION ${udev_rules})
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/?$\")
    message(STATUS \"udev does not read \${CMAKE_INSTALL_PREFIX}/${udev_rules}: to let the \"
      \"logged-in user open the analysers' ports, run: sudo cp \"
      \"\${CMAKE_INSTALL_PREFIX}/${udev_rules}/70-vantrel.rules /etc/udev/rules.d/\")
  endif()")

# Manual pages from each program's own --help and --version, so they cannot drift.
# Debian installs them compressed with gzip -9n (no name or time stamp, so the bytes repeat).
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(VANTREL_PACKAGING AND (NOT HELP2MAN OR NOT GZIP))
  message(FATAL_ERROR "help2man and gzip are needed for the manual pages of the package "
    "(scripts/setup installs them)")
endif()
if(HELP2MAN AND GZIP)
  set(descriptions
    "vantrel|desktop program for NanoVNA-family vector network analysers"
    "vantrel-cli|the NanoVNA-family analyser program for scripts"
    "vantrel-sim|a NanoVNA-family analyser simulated on a pseudo-terminal")
  set(pages)
  # The programs run here to print their help; in a sanitizer build Qt's own leaks at exit must
  # not fail the build.
  set(run_program ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
    LC_ALL=C.UTF-8)
  foreach(entry ${descriptions})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 program)
    list(GET parts 1 description)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.h2m)
    # Examples, files and see-also come from resources/man; vantrel-cli's page also carries
    # each command's own help.
    set(sections ${CMAKE_CURRENT_SOURCE_DIR}/resources/man/${program}.h2m)
    if(program STREQUAL "vantrel-cli")
      set(write_include ${run_program} ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:${program}>
        -DOUTPUT=${include} -DEXTRA=${sections}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CommandsManSection.cmake)
      set(include_option --include=${include})
    else()
      set(write_include ${CMAKE_COMMAND} -E true)
      set(include_option --include=${sections})
    endif()
    # help2man runs the program in its --locale (C by default), where Qt writes "?" for every
    # letter outside ASCII ("R/ω").
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${write_include}
      COMMAND ${run_program}
        ${HELP2MAN} --no-info --locale=C.UTF-8 --section=1 --name=${description}
        ${include_option} --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CommandsManSection.cmake ${sections}
      COMMENT "Manual page ${program}.1"
      VERBATIM)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${GZIP} -9nf --keep ${page}
      DEPENDS ${page}
      COMMENT "Compressing ${program}.1"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man or gzip not found: the manual pages are neither built nor installed")
endif()

# The Debian documents: the copyright file, the upstream and the Debian changelog, compressed as
# Debian does (gzip -9n: no name or time stamp, so the bytes repeat).
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/vantrel)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/copyright DESTINATION ${docdir})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vantrel)
if(GZIP)
  set(changelogs)
  foreach(pair "NEWS.md|changelog" "resources/debian/changelog|changelog.Debian")
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 source)
    list(GET parts 1 name)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/doc/${name}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source}
        ${CMAKE_CURRENT_BINARY_DIR}/doc/${name}
      COMMAND ${GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/doc/${name}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND changelogs ${out})
  endforeach()
  add_custom_target(changelogs ALL DEPENDS ${changelogs})
  install(FILES ${changelogs} DESTINATION ${docdir})
endif()

# Bash completion, where bash-completion looks for a command's script on first use.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/completion/vantrel-cli
  ${CMAKE_CURRENT_SOURCE_DIR}/resources/completion/vantrel-sim
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${VANTREL_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "The Vantrel developers <developers@vantrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "program for NanoVNA-family USB vector network analysers")
# Lines of at most 80 columns, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
  "Vantrel drives the small USB vector network analysers of the NanoVNA family
(text shell and V2 binary protocol), sweeps, calibrates and shows the
measurements in charts with markers and analyses, and loads and saves
Touchstone and calibration files. vantrel-cli runs the same measurements from
scripts; vantrel-sim simulates an analyser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VANTREL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${desktop}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped programs; scripts/package keeps their debug information in separate files beside the
# package (CPack's own dbgsym package lists its files by the build machine's paths).
set(CPACK_STRIP_FILES ON)
include(CPack)

# The picture of the demo window for the metainfo's screenshot; scripts/package runs it.
if(VANTREL_PACKAGING AND TARGET vantrel-sim)
  add_executable(demo-screenshot tools/demo-screenshot/main.cpp)
  target_link_libraries(demo-screenshot PRIVATE vantrel_gui)
endif()
