# Fails when a member function (or static member) of a CoreGui class is
# defined outside the CoreGui room whose header declares the class, so that a
# reader of a class finds all its code in its own room.
# A class belongs to the room (CoreGui/<room>/, any depth) of the header that
# declares it; a class declared in a .cpp belongs to that file's room. Every
# source file of the tree but tests/ and bench/ is read for definitions.
# -DROOT=<tree>; -DALLOWED_OUTSIDE=<entries split by |> replaces the list
# below (fixtures).

if(NOT DEFINED ROOT)
    message(FATAL_ERROR "Members: pass -DROOT=<tree>")
endif()

# Definitions that may stand outside their room, each by file and member
# ("CoreGui/undo/Step.cpp:Shape::Grow"): none is left. The check fails on an
# entry it no longer finds, so that the list only shrinks.
set(allowed_outside "")
if(DEFINED ALLOWED_OUTSIDE)
    string(REPLACE "|" ";" allowed_outside "${ALLOWED_OUTSIDE}")
endif()

# The room of a file: CoreGui/<room> inside CoreGui, else its top folder.
function(room_of rel out)
    if(rel MATCHES "^CoreGui/([^/]+)/")
        set(${out} "CoreGui/${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(rel MATCHES "^([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(FILTER sources EXCLUDE REGEX "^(tests|bench|build[^/]*)/")
list(SORT sources)

# Pass 1: which rooms declare each class (a declaration, not a forward one).
# Every folder's classes count, so that a class of app/ that shares its name
# with a CoreGui one keeps its bodies in app/.
set(class_names "")
foreach(rel ${sources})
    room_of("${rel}" room)
    file(STRINGS "${ROOT}/${rel}" decls REGEX
        "^[ \t]*(template[ \t]*<[^>]*>[ \t]*)?(class|struct)[ \t]+([A-Z_][A-Z0-9_]*[ \t]+)?[A-Za-z_][A-Za-z0-9_]*([ \t]+final)?[ \t]*(:[^;]*|{.*)?$")
    foreach(line ${decls})
        string(REGEX REPLACE "^[ \t]*(template[ \t]*<[^>]*>[ \t]*)?(class|struct)[ \t]+([A-Z_][A-Z0-9_]*[ \t]+)?([A-Za-z_][A-Za-z0-9_]*).*" "\\4" name "${line}")
        list(APPEND class_names "${name}")
        list(APPEND rooms_of_${name} "${room}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES class_names)
set(coregui_classes "")
foreach(name ${class_names})
    list(FILTER rooms_of_${name} INCLUDE REGEX ".")
    string(REGEX MATCH "(^|;)CoreGui/" in_coregui "${rooms_of_${name}}")
    if(in_coregui)
        list(APPEND coregui_classes "${name}")
    endif()
endforeach()
set(class_names ${coregui_classes})
list(LENGTH class_names n_classes)
if(n_classes EQUAL 0)
    message(FATAL_ERROR "Members: no CoreGui class found in ${ROOT}")
endif()

# Pass 2: definitions. A definition starts its line with a return type or the
# class name itself; calls and mentions are indented or follow '=' or '('.
# The first Name:: of the qualified name is the class: a nested class lives
# where its outer one does.
set(failures "")
set(stale "")
set(found_allowed "")
foreach(rel ${sources})
    room_of("${rel}" room)
    file(STRINGS "${ROOT}/${rel}" definitions REGEX
        "^([A-Za-z_][^=;(]*[^A-Za-z0-9_:])?([A-Za-z_][A-Za-z0-9_]*::)+[~A-Za-z_][A-Za-z0-9_]*[ \t]*(\\(|=|{|;|$)")
    foreach(line ${definitions})
        string(REGEX MATCH "^([A-Za-z_][^=;(]*[^A-Za-z0-9_:])?(([A-Za-z_][A-Za-z0-9_]*::)+)([~A-Za-z_][A-Za-z0-9_]*)[ \t]*(\\(|=|{|;|$)" m "${line}")
        set(qualified "${CMAKE_MATCH_2}${CMAKE_MATCH_4}")
        string(REGEX REPLACE "::.*" "" class "${CMAKE_MATCH_2}")
        list(FIND class_names "${class}" known)
        if(known EQUAL -1)
            continue()
        endif()
        list(FIND rooms_of_${class} "${room}" own)
        if(NOT own EQUAL -1)
            continue()
        endif()
        set(entry "${rel}:${qualified}")
        list(FIND allowed_outside "${entry}" allowed)
        if(NOT allowed EQUAL -1)
            list(APPEND found_allowed "${entry}")
            continue()
        endif()
        set(home ${rooms_of_${class}})
        list(FILTER home INCLUDE REGEX "^CoreGui/")
        list(GET home 0 home)
        list(APPEND failures "${rel}: defines ${qualified} (its class lives in ${home}/)")
    endforeach()
endforeach()

foreach(entry ${allowed_outside})
    list(FIND found_allowed "${entry}" seen)
    if(seen EQUAL -1)
        list(APPEND stale "${entry}")
    endif()
endforeach()

list(REMOVE_DUPLICATES failures)
foreach(v ${failures})
    message(STATUS "Member outside its room: ${v}")
endforeach()
foreach(v ${stale})
    message(STATUS "Allowed member no longer found (take it off the list): ${v}")
endforeach()
if(failures OR stale)
    list(LENGTH failures n)
    list(LENGTH stale n_stale)
    message(FATAL_ERROR "${n} member definition(s) outside their room, ${n_stale} stale allowance(s)")
endif()
message(STATUS "Members OK (${n_classes} CoreGui classes)")
