# Run by CPack on each package it made, before it copies them out of its
# staging folder: dpkg-deb makes the package again from what it holds, so
# that it is what Debian's own tool makes of the same files. Installed-Size
# is counted as dpkg-gencontrol counts it (a link as a link, where CPack
# counts its target's size again); the files' sums are listed by their
# installed names; a debug-symbol package's documents are its package's and
# its debug files are as dh_strip leaves them; and every file, the members
# of the package included, carries the source date (CPACK_KW_EPOCH), so
# that two builds of one commit give the same bytes.
if(NOT CPACK_KW_DPKG_DEB)
    message(FATAL_ERROR "dpkg-deb is needed to make the Debian package")
endif()

foreach(kw_package IN LISTS CPACK_PACKAGE_FILES)
    set(kw_tree "${kw_package}.tree")
    file(REMOVE_RECURSE "${kw_tree}")
    # The modes as they stand in the package, whatever the caller's umask.
    execute_process(COMMAND sh -c "umask 022 && exec \"$0\" -R \"$1\" \"$2\"" "${CPACK_KW_DPKG_DEB}"
                            "${kw_package}" "${kw_tree}"
        RESULT_VARIABLE kw_result ERROR_VARIABLE kw_error)
    if(NOT kw_result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not unpack ${kw_package}: ${kw_error}")
    endif()

    file(READ "${kw_tree}/DEBIAN/control" kw_control)
    # A debug-symbol package's documents are its package's, as debhelper
    # links them (the package it depends on is that one).
    if(kw_control MATCHES "(^|\n)Auto-Built-Package: debug-symbols"
       AND kw_control MATCHES "(^|\n)Package: ([a-z0-9.+-]+)")
        set(kw_name "${CMAKE_MATCH_2}")
        if(NOT kw_control MATCHES "(^|\n)Depends: ([a-z0-9.+-]+)")
            message(FATAL_ERROR "${kw_package} depends on no package")
        endif()
        file(MAKE_DIRECTORY "${kw_tree}/usr/share/doc")
        file(CREATE_LINK "${CMAKE_MATCH_2}" "${kw_tree}/usr/share/doc/${kw_name}" SYMBOLIC)
        # The debug files as dh_strip leaves them: sections compressed, not
        # executable.
        file(GLOB_RECURSE kw_debug_files LIST_DIRECTORIES false "${kw_tree}/usr/lib/debug/*.debug")
        foreach(kw_debug IN LISTS kw_debug_files)
            execute_process(COMMAND "${CPACK_KW_OBJCOPY}" --compress-debug-sections "${kw_debug}"
                RESULT_VARIABLE kw_result ERROR_VARIABLE kw_error)
            if(NOT kw_result EQUAL 0)
                message(FATAL_ERROR "objcopy could not compress ${kw_debug}: ${kw_error}")
            endif()
            file(CHMOD "${kw_debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        endforeach()
    endif()

    # Each file or link its size in KiB rounded up, every other entry (a
    # folder) one, the top folder included; the sums of the files, listed
    # anew (CPack's list of a debug-symbol package names the files by where
    # it staged them).
    file(GLOB_RECURSE kw_entries LIST_DIRECTORIES true "${kw_tree}/*")
    list(SORT kw_entries)
    set(kw_size 1)
    set(kw_sums "")
    string(LENGTH "${kw_tree}/" kw_prefix)
    foreach(kw_entry IN LISTS kw_entries)
        string(FIND "${kw_entry}" "${kw_tree}/DEBIAN" kw_in_control)
        if(kw_in_control EQUAL 0)
            continue()
        endif()
        if(IS_SYMLINK "${kw_entry}")
            file(READ_SYMLINK "${kw_entry}" kw_target)
            string(LENGTH "${kw_target}" kw_bytes)
        elseif(IS_DIRECTORY "${kw_entry}")
            math(EXPR kw_size "${kw_size} + 1")
            continue()
        else()
            file(SIZE "${kw_entry}" kw_bytes)
            file(MD5 "${kw_entry}" kw_sum)
            string(SUBSTRING "${kw_entry}" ${kw_prefix} -1 kw_relative)
            string(APPEND kw_sums "${kw_sum}  ${kw_relative}\n")
        endif()
        math(EXPR kw_size "${kw_size} + (${kw_bytes} + 1023) / 1024")
    endforeach()
    file(WRITE "${kw_tree}/DEBIAN/md5sums" "${kw_sums}")

    # The control file with that size, before the description (read whole:
    # the text holds semicolons, which CMake's lists would split at).
    string(REGEX REPLACE "(^|\n)Installed-Size:[^\n]*" "" kw_control "${kw_control}")
    string(STRIP "${kw_control}" kw_control)
    string(REGEX REPLACE "(^|\n)Description:" "\\1Installed-Size: ${kw_size}\nDescription:" kw_control
           "${kw_control}")
    file(WRITE "${kw_tree}/DEBIAN/control" "${kw_control}\n")

    if(NOT CPACK_KW_EPOCH STREQUAL "")
        execute_process(COMMAND find "${kw_tree}" -exec touch --no-dereference "--date=@${CPACK_KW_EPOCH}" {} +
            RESULT_VARIABLE kw_result ERROR_VARIABLE kw_error)
        if(NOT kw_result EQUAL 0)
            message(FATAL_ERROR "could not date the files of ${kw_package}: ${kw_error}")
        endif()
        set(kw_date_environment "SOURCE_DATE_EPOCH=${CPACK_KW_EPOCH}")
    else()
        set(kw_date_environment)
    endif()
    # One compressor thread: the output does not depend on the computer.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${kw_date_environment}
                            "${CPACK_KW_DPKG_DEB}" --root-owner-group -Zxz --threads-max=1 --build "${kw_tree}"
                            "${kw_package}"
        RESULT_VARIABLE kw_result OUTPUT_QUIET ERROR_VARIABLE kw_error)
    if(NOT kw_result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not make ${kw_package}: ${kw_error}")
    endif()
    file(REMOVE_RECURSE "${kw_tree}")
endforeach()
