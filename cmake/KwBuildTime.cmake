# The build time the About page shows ("Built on: "), in UTC as
# "yyyy-MM-ddThh:mm:ssZ": the time of the source's last commit, as the
# package's dates are, so that configuring again gives the same text and an
# unchanged tree is neither compiled nor linked again. SOURCE_DATE_EPOCH,
# when set, comes first; outside a checkout, the time of the top
# CMakeLists.txt.
#
#   kw_build_time(<variable> <source folder>)
function(kw_build_time out_var source_dir)
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT epoch MATCHES "^[0-9]+$")
        set(epoch "")
        find_package(Git QUIET)
        if(GIT_FOUND)
            execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                WORKING_DIRECTORY "${source_dir}"
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE result)
            if(NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
                set(epoch "")
            endif()
        endif()
    endif()
    if(epoch STREQUAL "")
        file(TIMESTAMP "${source_dir}/CMakeLists.txt" stamp "%Y-%m-%dT%H:%M:%SZ" UTC)
    else()
        # string(TIMESTAMP) gives the time SOURCE_DATE_EPOCH names.
        set(saved "$ENV{SOURCE_DATE_EPOCH}")
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
        string(TIMESTAMP stamp "%Y-%m-%dT%H:%M:%SZ" UTC)
        set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    endif()
    set(${out_var} "${stamp}" PARENT_SCOPE)
endfunction()
