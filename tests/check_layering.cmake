# Fails when a lower layer includes a header of a higher one.
# A file belongs to the layer of the longest folder below that holds it (every
# subfolder is read); it may include its own and the lower layers only.
set(order "CoreGui/foundation" "CoreGui/laser" "CoreGui" "laser" "formats" "widgets"
          "dialogs" "camera" "app" "plugins")
set(allowed_CoreGui/foundation "CoreGui/foundation/")
set(allowed_CoreGui "CoreGui/")
set(allowed_CoreGui/laser "CoreGui/")
set(allowed_laser "CoreGui/;laser/")
set(allowed_formats "CoreGui/;formats/")
set(allowed_widgets "CoreGui/;formats/;widgets/")
set(allowed_dialogs "CoreGui/;laser/;formats/;widgets/;dialogs/")
set(allowed_camera "CoreGui/;laser/;widgets/;dialogs/;camera/")
set(allowed_app "CoreGui/;laser/;formats/;widgets/;dialogs/;camera/;app/")
set(allowed_plugins "plugins/")
# The icon theme value is the one definition both deliverables share.
set(plugin_shared_headers "CoreGui/foundation/KWIconTheme.h")
set(ours "CoreGui/;laser/;formats/;widgets/;dialogs/;camera/;app/;plugins/")

# The rest of CoreGui (planner, project files, core services) reaches the
# drivers only through these abstract interfaces and value records, never
# through a concrete driver, the G-code family (CoreGui/laser/gcode/) or a
# transport.
set(laser_interfaces
    "CoreGui/laser/Protocol.h"
    "CoreGui/laser/ProtocolRegistry.h"
    "CoreGui/laser/ProtocolMsgCallback.h"
    "CoreGui/laser/JobOptions.h"
    "CoreGui/laser/MachineLimits.h"
    "CoreGui/laser/MachineSetting.h"
    "CoreGui/laser/ControllerFile.h"
    "CoreGui/laser/transport/Connection.h"
    "CoreGui/laser/transport/ConnectionRegistry.h")

function(starts_with str prefix out)
    string(FIND "${str}" "${prefix}" pos)
    if(pos EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

set(failures "")
set(checked_CoreGui 0)
set(seen "")
foreach(layer ${order})
    file(GLOB_RECURSE files "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
    foreach(f ${files})
        # A file is checked once, under the first (most specific) layer listed.
        list(FIND seen "${f}" idx)
        if(NOT idx EQUAL -1)
            continue()
        endif()
        list(APPEND seen "${f}")
        starts_with("${layer}" "CoreGui" in_coregui)
        if(in_coregui)
            math(EXPR checked_CoreGui "${checked_CoreGui} + 1")
        endif()
        file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line ${lines})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
            set(is_ours FALSE)
            foreach(prefix ${ours})
                starts_with("${inc}" "${prefix}" hit)
                if(hit)
                    set(is_ours TRUE)
                endif()
            endforeach()
            if(NOT is_ours)
                continue()
            endif()
            set(ok FALSE)
            foreach(prefix ${allowed_${layer}})
                starts_with("${inc}" "${prefix}" hit)
                if(hit)
                    set(ok TRUE)
                endif()
            endforeach()
            if(layer STREQUAL "plugins")
                list(FIND plugin_shared_headers "${inc}" shared)
                if(NOT shared EQUAL -1)
                    set(ok TRUE)
                endif()
            endif()
            if(layer STREQUAL "CoreGui")
                starts_with("${inc}" "CoreGui/laser/" into_laser)
                if(into_laser)
                    list(FIND laser_interfaces "${inc}" iface)
                    if(iface EQUAL -1)
                        set(ok FALSE)
                    endif()
                endif()
            endif()
            if(layer STREQUAL "laser")
                # Each driver family has its own folder; a family may use the
                # shared files at laser/ root and its own folder, never
                # another family's.
                string(REGEX MATCH "^laser/([^/]+)/" inc_family "${inc}")
                if(inc_family)
                    set(inc_family "${CMAKE_MATCH_1}")
                    get_filename_component(root_abs "${ROOT}" ABSOLUTE)
                    file(RELATIVE_PATH rel "${root_abs}" "${f}")
                    string(REGEX MATCH "^laser/([^/]+)/" own_family "${rel}")
                    if(own_family)
                        set(own_family "${CMAKE_MATCH_1}")
                    endif()
                    if(NOT inc_family STREQUAL own_family)
                        set(ok FALSE)
                    endif()
                endif()
            endif()
            if(NOT ok)
                list(APPEND failures "${f}: ${inc}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(checked_CoreGui EQUAL 0)
    message(FATAL_ERROR "Layering: no file found to check in ${ROOT}/CoreGui")
endif()
if(failures)
    # One unwrapped line per violation, then the failure.
    foreach(v ${failures})
        message(STATUS "Layering violation: ${v}")
    endforeach()
    list(LENGTH failures n)
    message(FATAL_ERROR "${n} layering violation(s)")
endif()
message(STATUS "Layering OK (${checked_CoreGui} CoreGui files)")
