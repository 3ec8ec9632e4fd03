# Run by CPack once the package's files are in its staging folder, before
# it splits the debug information off into the dbgsym package: removes the
# sections dh_strip removes from every ELF file (the compilers' version
# notes), which CPack's own stripping keeps.
file(GLOB_RECURSE kw_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(kw_file IN LISTS kw_files)
    if(IS_SYMLINK "${kw_file}")
        continue()
    endif()
    file(READ "${kw_file}" kw_magic LIMIT 4 HEX)
    if(NOT kw_magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${CPACK_KW_OBJCOPY}" --remove-section=.comment --remove-section=.note "${kw_file}"
        RESULT_VARIABLE kw_result ERROR_VARIABLE kw_error)
    if(NOT kw_result EQUAL 0)
        message(FATAL_ERROR "objcopy could not clean ${kw_file}: ${kw_error}")
    endif()
endforeach()
