# Installing and packing: the program in a private folder with its plug-in
# and libraries beside it, a link to it in bin/, and what the desktop needs
# (entry, icon, file types, manual page, package documents). The Debian
# package is made from these rules (tools/package.sh).
#
# <prefix>/lib/kerfwerks/Kerfwerks                   the program
# <prefix>/lib/kerfwerks/iconengines/libglyphtint.so the icon engine it loads
# <prefix>/lib/kerfwerks/libkw_*.so                  its libraries, when shared
# <prefix>/bin/kerfwerks -> ../lib/kerfwerks/Kerfwerks
#
# Everything else the program reads at run time is compiled into it.

set(KW_INSTALL_PROGRAM_DIR "lib/kerfwerks")
set(KW_LINUX_SOURCE_DIR "${PROJECT_SOURCE_DIR}/resources/linux")
set(KW_LINUX_BINARY_DIR "${PROJECT_BINARY_DIR}/linux")
file(MAKE_DIRECTORY "${KW_LINUX_BINARY_DIR}")

# The program and the libraries it links, found beside it once installed.
set(KW_INSTALLED_LIBRARIES kw_app kw_camera kw_dialogs kw_widgets kw_formats kw_laser kw_coregui)
if(KW_SHARED_LIBS)
    set_target_properties(Kerfwerks ${KW_INSTALLED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${KW_INSTALLED_LIBRARIES}
        LIBRARY DESTINATION "${KW_INSTALL_PROGRAM_DIR}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(TARGETS Kerfwerks RUNTIME DESTINATION "${KW_INSTALL_PROGRAM_DIR}")
# Where the program's own plug-in folder is, never Qt's, so that no other
# Qt program loads it.
install(TARGETS glyphtint
    LIBRARY DESTINATION "${KW_INSTALL_PROGRAM_DIR}/iconengines"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The command: a relative link, so it holds under any prefix and DESTDIR.
file(CREATE_LINK "../${KW_INSTALL_PROGRAM_DIR}/Kerfwerks" "${KW_LINUX_BINARY_DIR}/kerfwerks" SYMBOLIC)
install(FILES "${KW_LINUX_BINARY_DIR}/kerfwerks" DESTINATION bin)

# Desktop entry, file types and icon.
install(FILES "${KW_LINUX_SOURCE_DIR}/kerfwerks.desktop" DESTINATION share/applications)
install(FILES "${KW_LINUX_SOURCE_DIR}/kerfwerks-mime.xml" DESTINATION share/mime/packages RENAME kerfwerks.xml)
install(FILES "${KW_LINUX_SOURCE_DIR}/kerfwerks.svg" DESTINATION share/icons/hicolor/scalable/apps)
find_program(KW_RSVG_CONVERT rsvg-convert REQUIRED)
set(KW_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256)
    set(png "${KW_LINUX_BINARY_DIR}/icons/${size}x${size}/kerfwerks.png")
    add_custom_command(OUTPUT "${png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${KW_LINUX_BINARY_DIR}/icons/${size}x${size}"
        COMMAND "${KW_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${KW_LINUX_SOURCE_DIR}/kerfwerks.svg"
        DEPENDS "${KW_LINUX_SOURCE_DIR}/kerfwerks.svg"
        VERBATIM)
    list(APPEND KW_ICON_PNGS "${png}")
    install(FILES "${png}" DESTINATION "share/icons/hicolor/${size}x${size}/apps")
endforeach()

set(KW_PACKAGE_MAINTAINER "Kerfwerks maintainers <maintainers@kerfwerks.com>"
    CACHE STRING "Maintainer named in the package")

# The licence is the one the program shows at its first start.
file(READ "${PROJECT_SOURCE_DIR}/resources/docs/EULA.html" kw_eula)
string(REGEX REPLACE ".*<body>(.*)</body>.*" "\\1" kw_eula "${kw_eula}")
string(REGEX REPLACE "</(h[1-6]|p)>[ \t\r\n]*" "\n\n" kw_eula "${kw_eula}")
string(REGEX REPLACE "<[^>]*>" "" kw_eula "${kw_eula}")
string(STRIP "${kw_eula}" kw_eula)
string(REGEX REPLACE "\n\n+" "\n.\n" kw_eula "${kw_eula}")
string(REGEX REPLACE "\n" "\n " kw_eula "${kw_eula}")
set(KW_LICENSE_TEXT " ${kw_eula}")

# The dates the package's files carry (the manual page's, the change log's,
# the release's and the copyright year): SOURCE_DATE_EPOCH when set
# (tools/package.sh sets it from the commit), else the last commit's time,
# else the time of configuring.
set(kw_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT kw_epoch MATCHES "^[0-9]+$")
    set(kw_epoch "")
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE kw_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET RESULT_VARIABLE kw_commit_result)
        if(NOT kw_commit_result EQUAL 0 OR NOT kw_epoch MATCHES "^[0-9]+$")
            set(kw_epoch "")
        endif()
        # A new commit configures again, so that the dates follow it.
        execute_process(COMMAND "${GIT_EXECUTABLE}" symbolic-ref -q HEAD
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE kw_branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        foreach(kw_ref HEAD ${kw_branch} packed-refs)
            execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --git-path "${kw_ref}"
                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE kw_ref_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(kw_ref_file STREQUAL "")
                continue()
            endif()
            get_filename_component(kw_ref_file "${kw_ref_file}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
            if(EXISTS "${kw_ref_file}" AND NOT IS_DIRECTORY "${kw_ref_file}")
                set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kw_ref_file}")
            endif()
        endforeach()
    endif()
endif()
set(kw_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT kw_epoch STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${kw_epoch}")
endif()
string(TIMESTAMP KW_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP KW_COPYRIGHT_YEAR "%Y" UTC)
string(TIMESTAMP KW_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${kw_saved_epoch}")
configure_file("${KW_LINUX_SOURCE_DIR}/changelog.in" "${KW_LINUX_BINARY_DIR}/changelog" @ONLY)
configure_file("${KW_LINUX_SOURCE_DIR}/copyright.in" "${KW_LINUX_BINARY_DIR}/copyright" @ONLY)
configure_file("${KW_LINUX_SOURCE_DIR}/kerfwerks.1" "${KW_LINUX_BINARY_DIR}/kerfwerks.1" @ONLY)
# The store entry, named by its component id, for software centres.
set(KW_METAINFO_NAME "com.kerfwerks.kerfwerks.metainfo.xml")
configure_file("${KW_LINUX_SOURCE_DIR}/kerfwerks.metainfo.xml.in" "${KW_LINUX_BINARY_DIR}/${KW_METAINFO_NAME}" @ONLY)
install(FILES "${KW_LINUX_BINARY_DIR}/${KW_METAINFO_NAME}" DESTINATION share/metainfo)

# Manual page and package documents; Debian wants them compressed the
# same way on every build (no name, no time stamp). The README goes with
# them, as the manual page names it.
set(KW_GZIPPED_DOCS)
foreach(doc "${KW_LINUX_BINARY_DIR}/kerfwerks.1" "${KW_LINUX_BINARY_DIR}/changelog" "${PROJECT_SOURCE_DIR}/README.md")
    get_filename_component(name "${doc}" NAME)
    add_custom_command(OUTPUT "${KW_LINUX_BINARY_DIR}/${name}.gz"
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" "${doc}" "${KW_LINUX_BINARY_DIR}/${name}.gz"
        DEPENDS "${doc}"
        VERBATIM)
    list(APPEND KW_GZIPPED_DOCS "${KW_LINUX_BINARY_DIR}/${name}.gz")
endforeach()
add_custom_target(kw_desktop_files ALL DEPENDS ${KW_ICON_PNGS} ${KW_GZIPPED_DOCS})
install(FILES "${KW_LINUX_BINARY_DIR}/kerfwerks.1.gz" DESTINATION share/man/man1)
install(FILES "${KW_LINUX_BINARY_DIR}/copyright" "${KW_LINUX_BINARY_DIR}/changelog.gz"
    "${KW_LINUX_BINARY_DIR}/README.md.gz"
    DESTINATION share/doc/kerfwerks)

# ---- The Debian package (cpack -G DEB in a Release build: tools/package.sh)
# Its text is the README's first paragraph, under a one-line synopsis.
file(READ "${PROJECT_SOURCE_DIR}/README.md" kw_readme)
if(NOT kw_readme MATCHES "^# [^\n]*\n\n([^\n]+(\n[^\n]+)*)")
    message(FATAL_ERROR "README.md does not open with a title and a paragraph")
endif()
set(CPACK_PACKAGE_DESCRIPTION "${CMAKE_MATCH_1}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program for designing and running laser-cutter, engraver and galvo-marker jobs")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kerfwerks")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_CONTACT "${KW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kerfwerks.com")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries it links are found by dpkg-shlibdeps; what Qt loads at run
# time is not: the SVG reader behind the SVG icons; the image formats beyond
# Qt's own for imported pictures; and the GStreamer elements behind Qt
# Multimedia's cameras (the capture source is in "good", the conversions
# and the sink in "base"), without which no system camera is listed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-image-formats-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
# Stripped as dh_strip strips (the debug part split off into the
# kerfwerks-dbgsym package by CPack, the compiler's notes removed first),
# never by the install step, which would leave nothing to split off.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
find_program(KW_OBJCOPY objcopy REQUIRED)
find_program(KW_DPKG_DEB dpkg-deb)
set(CPACK_KW_OBJCOPY "${KW_OBJCOPY}")
set(CPACK_KW_DPKG_DEB "${KW_DPKG_DEB}")
set(CPACK_KW_EPOCH "${kw_epoch}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/KwPackageStrip.cmake")
# The packages made again by dpkg-deb: Installed-Size from the files as
# installed (CPack counts a link as its target's size), every date the
# source date.
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/KwPackageRepack.cmake")
include(CPack)
