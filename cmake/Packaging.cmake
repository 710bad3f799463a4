# Installation tree and the Debian package: the three programs, the desktop entry, icons,
# AppStream metainfo, MIME types, manual pages and the udev rule for the analysers' ports.
include(GNUInstallDirs)

set(VANTREL_APP_ID org.example.vantrel)
set(desktop ${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop)

install(TARGETS vantrel vantrel-cli vantrel-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${desktop}/${VANTREL_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/${VANTREL_APP_ID}.metainfo.xml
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
# udev reads /usr/lib/udev/rules.d whatever the prefix; a number below 73 so the seat rules
# see the uaccess tag.
install(FILES ${desktop}/70-vantrel.rules DESTINATION lib/udev/rules.d)

# Manual pages from each program's own --help and --version, so they cannot drift.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(descriptions
    "vantrel|desktop program for NanoVNA-family vector network analysers"
    "vantrel-cli|the NanoVNA-family analyser program for scripts"
    "vantrel-sim|a NanoVNA-family analyser simulated on a pseudo-terminal")
  set(pages)
  foreach(entry ${descriptions})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 program)
    list(GET parts 1 description)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.h2m)
    # vantrel-cli's page also carries each command's own help.
    if(program STREQUAL "vantrel-cli")
      set(write_include ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:${program}> -DOUTPUT=${include}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CommandsManSection.cmake)
      set(include_option --include=${include})
    else()
      set(write_include ${CMAKE_COMMAND} -E true)
      set(include_option)
    endif()
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${write_include}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        ${HELP2MAN} --no-info --section=1 --name=${description} ${include_option}
        --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CommandsManSection.cmake
      COMMENT "Manual page ${program}.1"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: the manual pages are neither built nor installed")
endif()

# The package's version is the program's own (upstream and Debian revision).
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/src/core/app/About.h version_line
  REGEX "version = \"[^\"]+\"")
string(REGEX REPLACE ".*version = \"([^\"]+)\".*" "\\1" VANTREL_PACKAGE_VERSION "${version_line}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${VANTREL_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "The Vantrel developers <vantrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "program for NanoVNA-family USB vector network analysers")
set(CPACK_PACKAGE_DESCRIPTION
  "Vantrel drives the small USB vector network analysers of the NanoVNA family (text shell and
V2 binary protocol), sweeps, calibrates and shows the measurements in charts with markers and
analyses, and loads and saves Touchstone and calibration files. vantrel-cli runs the same
measurements from scripts; vantrel-sim simulates an analyser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vantrel.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${desktop}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
