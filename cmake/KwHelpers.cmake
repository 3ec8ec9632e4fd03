# Shared settings for every target of ours.

set(KW_WARNINGS -Wall -Wextra)

function(kw_apply_warnings target)
    target_compile_options(${target} PRIVATE ${KW_WARNINGS})
    if(KW_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# kw_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [PCH])
function(kw_add_library name)
    cmake_parse_arguments(ARG "PCH" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(KW_SHARED_LIBS)
        add_library(${name} SHARED ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    kw_apply_warnings(${name})
    if(ARG_PCH AND CMAKE_DISABLE_PRECOMPILE_HEADERS)
        # The same headers, read by each compile: the code counts on them.
        kw_library_headers(headers)
        target_compile_options(${name} PRIVATE "SHELL:-include ${headers}")
    elseif(ARG_PCH)
        kw_library_pch()
        target_precompile_headers(${name} REUSE_FROM kw_lib_pch)
    endif()
endfunction()

# Qt headers that nearly every file of the libraries pulls in, named as
# system headers so that the generated header names no folder of ours.
set(KW_LIB_PCH_HEADERS <QtCore> <QtGui> <QtWidgets> <cmath> <algorithm> <vector>)

# Where a build without precompiled headers (CMAKE_DISABLE_PRECOMPILE_HEADERS,
# the Debian package's) finds them instead: in a plain header of the build
# folder. GCC's precompiled headers hold pointers into the compiler's memory,
# and the debug information of objects made with them follows the folders
# the build ran in.
function(kw_library_headers out)
    set(file "${PROJECT_BINARY_DIR}/kw_lib_headers.h")
    set(text "")
    foreach(header IN LISTS KW_LIB_PCH_HEADERS)
        string(APPEND text "#include ${header}\n")
    endforeach()
    file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
    set(${out} "${file}" PARENT_SCOPE)
endfunction()

# One precompiled header for every library that asks for one: each would
# otherwise carry its own copy of some 300 MB in the build folder. Only the
# libraries' own export macros and the Qt modules they link differ, and the
# headers in it use neither.
function(kw_library_pch)
    if(TARGET kw_lib_pch)
        return()
    endif()
    add_library(kw_lib_pch STATIC "${PROJECT_SOURCE_DIR}/cmake/kw_pch.cpp")
    target_link_libraries(kw_lib_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    set_target_properties(kw_lib_pch PROPERTIES POSITION_INDEPENDENT_CODE ${KW_SHARED_LIBS})
    kw_apply_warnings(kw_lib_pch)
    target_precompile_headers(kw_lib_pch PRIVATE ${KW_LIB_PCH_HEADERS})
endfunction()

# Qt Test names the build's folders in every test's compile, for
# QFINDTESTDATA, which no test of ours uses: left out, so that the tests
# compile alike in every checkout (another checkout's build takes them from
# the compiler cache). The tests' data folder is named in one small library
# only (tests/support/TestData.h).
get_target_property(kw_qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER kw_qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${kw_qt_test_definitions}")

function(kw_test_data_library)
    if(TARGET kw_test_data)
        return()
    endif()
    add_library(kw_test_data STATIC "${PROJECT_SOURCE_DIR}/tests/support/TestData.cpp")
    target_include_directories(kw_test_data PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(kw_test_data PUBLIC Qt6::Core)
    target_compile_definitions(kw_test_data PRIVATE KW_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    kw_apply_warnings(kw_test_data)
endfunction()

set(KW_TEST_ENVIRONMENT
    # Qt 6.4's watchdog can miss the start of a test function when the
    # machine is busy, and then times several functions against one
    # function's five minutes; CTest's limit of each test guards against a
    # hang instead.
    "QTEST_FUNCTION_TIMEOUT=3600000"
    # GCC 12's sanitizer run-time takes a thread's dynamic TLS block that
    # malloc happens to place 16 bytes into a page for an old glibc's
    # header, and reads a range from garbage: the leak check's tracer then
    # dies at exit now and then ("Tracer caught signal 11"). Without the
    # interception the blocks are still found through the threads' static
    # TLS.
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
if(KW_SANITIZE_THREAD)
    # Every report goes to a file of its process in tsan-reports/ and the run
    # goes on; tools/tsan-races.py judges them afterwards by where their two
    # sides lie (tools/test-threads.sh, which runs its planted races with the
    # same options, read from tsan-options). The longest history the
    # sanitizer keeps, so that it can restore the stack of an earlier access.
    # Children forked by QProcess exec at once: the sanitizer need not stop
    # them.
    set(KW_TSAN_OPTIONS "suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:halt_on_error=0:exitcode=0:second_deadlock_stack=1:history_size=7:die_after_fork=0")
    file(WRITE "${CMAKE_BINARY_DIR}/tsan-options" "${KW_TSAN_OPTIONS}\n")
    list(APPEND KW_TEST_ENVIRONMENT
        "TSAN_OPTIONS=${KW_TSAN_OPTIONS}:log_path=${CMAKE_BINARY_DIR}/tsan-reports/report")
endif()

# kw_thread_checked_spawn(<target>)
# In a ThreadSanitizer build, the executable starts its child processes in a
# way the sanitizer follows (tests/support/ThreadCheckedSpawn.cpp).
function(kw_thread_checked_spawn target)
    if(KW_SANITIZE_THREAD)
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/ThreadCheckedSpawn.cpp")
        target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    endif()
endfunction()

# kw_add_qt_test(<name> SOURCES ... LIBS ...)
# One Qt Test executable, registered with CTest and run on the offscreen platform.
function(kw_add_qt_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    kw_test_data_library()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test kw_test_data)
    kw_thread_checked_spawn(${name})
    kw_apply_warnings(${name})
    if(TARGET kw_test_pch)
        target_precompile_headers(${name} REUSE_FROM kw_test_pch)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    # Under ThreadSanitizer a test runs many times slower.
    set(timeout 300)
    if(KW_SANITIZE_THREAD)
        set(timeout 3600)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${KW_TEST_ENVIRONMENT}"
        TIMEOUT ${timeout})
endfunction()

# kw_add_window_test(<name> SOURCES ... LIBS ... [PROGRAM <target>])
# A real-window test: a Qt Test executable run under its own X server
# (tests/support/run-with-x-server.sh, 1920 x 1080 x 24) on the xcb platform,
# so it can start the program, drive it with xdotool and read it with xprop
# and ImageMagick. PROGRAM names an executable target the test starts, given
# to the code as ProgramPath() (tests/support/WindowTesting.h). Wait for windows with bounded polling, never
# fixed sleeps: tests run in parallel.
function(kw_add_window_test name)
    cmake_parse_arguments(ARG "" "PROGRAM" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    kw_test_data_library()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test kw_test_data)
    kw_thread_checked_spawn(${name})
    if(ARG_PROGRAM)
        # Relative to the test's own folder: an absolute path would make
        # each checkout compile the test anew.
        target_compile_definitions(${name} PRIVATE
            KW_PROGRAM_FROM_TEST="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${ARG_PROGRAM}>,$<TARGET_FILE_DIR:${name}>>")
        add_dependencies(${name} ${ARG_PROGRAM})
    endif()
    kw_apply_warnings(${name})
    if(TARGET kw_test_pch)
        target_precompile_headers(${name} REUSE_FROM kw_test_pch)
    endif()
    find_program(KW_XVFB Xvfb REQUIRED)
    # Each window test runs under an X server of its own, which takes a
    # free display number itself: tests started at the same moment, in this
    # build or in another on this computer, never share a display.
    add_test(NAME ${name} COMMAND sh "${PROJECT_SOURCE_DIR}/tests/support/run-with-x-server.sh"
        $<TARGET_FILE:${name}>)
    # The layer list's usage counts must match the document in every run
    # of the program: the programs' debug lines reach the test's output.
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;${KW_TEST_ENVIRONMENT}"
        FAIL_REGULAR_EXPRESSION "RefCount mismatch"
        TIMEOUT 300)
endfunction()
