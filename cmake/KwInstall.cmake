# Installing and packing: the program in a private folder with its plug-in
# and libraries beside it, a link to it in bin/, and what the desktop needs
# (entry, icon, file types, manual page, the README). The Debian package
# (debian/, made by tools/package.sh) installs the program by these rules.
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

# The date the installed files carry (the manual page's and the release's):
# SOURCE_DATE_EPOCH when set (dpkg-buildpackage sets it from
# debian/changelog), else the last commit's time, else the time of
# configuring.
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
string(TIMESTAMP KW_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${kw_saved_epoch}")
configure_file("${KW_LINUX_SOURCE_DIR}/kerfwerks.1" "${KW_LINUX_BINARY_DIR}/kerfwerks.1" @ONLY)
# The store entry, named by its component id, for software centres.
set(KW_METAINFO_NAME "com.kerfwerks.kerfwerks.metainfo.xml")
configure_file("${KW_LINUX_SOURCE_DIR}/kerfwerks.metainfo.xml.in" "${KW_LINUX_BINARY_DIR}/${KW_METAINFO_NAME}" @ONLY)
install(FILES "${KW_LINUX_BINARY_DIR}/${KW_METAINFO_NAME}" DESTINATION share/metainfo)

# The manual page and the README it names; Debian wants them compressed the
# same way on every build (no name, no time stamp). The package's copyright
# file and change log are debian/'s, installed by debhelper.
set(KW_GZIPPED_DOCS)
foreach(doc "${KW_LINUX_BINARY_DIR}/kerfwerks.1" "${PROJECT_SOURCE_DIR}/README.md")
    get_filename_component(name "${doc}" NAME)
    add_custom_command(OUTPUT "${KW_LINUX_BINARY_DIR}/${name}.gz"
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" "${doc}" "${KW_LINUX_BINARY_DIR}/${name}.gz"
        DEPENDS "${doc}"
        VERBATIM)
    list(APPEND KW_GZIPPED_DOCS "${KW_LINUX_BINARY_DIR}/${name}.gz")
endforeach()
add_custom_target(kw_desktop_files ALL DEPENDS ${KW_ICON_PNGS} ${KW_GZIPPED_DOCS})
install(FILES "${KW_LINUX_BINARY_DIR}/kerfwerks.1.gz" DESTINATION share/man/man1)
install(FILES "${KW_LINUX_BINARY_DIR}/README.md.gz" DESTINATION share/doc/kerfwerks)
