# Fails when a lower layer includes a header of a higher one.
# A file belongs to the layer of the longest folder below that holds it (every
# subfolder is read); it may include its own and the lower layers only.
# Inside CoreGui, camera/ and app/ the rooms stand in one order of their own
# (coregui_rooms, camera_rooms, app_rooms); a file in no room of its
# library's order is refused, so that a new room takes its place.
# The other rules: the dialogs' subsystem folders stay apart, MainWindow's
# members live in app/window/, the controllers do without MainWindow.h, only
# app/window/ includes the window's whole form (a controller takes the
# widgets of its role), a dialog or camera file uses only its role's hooks,
# CoreGui keeps off Qt Widgets, the drivers' interfaces stand on foundation/
# alone, and only the drivers name a concrete driver class.
# -DROOT=<tree> -DQT_WIDGETS_DIR=<the QtWidgets include folder>
# CoreGui's rooms, bottom to top: the value types and basic services, the
# settings, the document's shapes with their own state and path algorithms,
# the operations on shapes (undo steps first: the others record them), the
# project files (their thumbnail is drawn by raster/), the job planner, the
# core services, and the machine state strip, a widget only the window uses.
# A room includes its own and the rooms below; every room but foundation/
# also reaches the drivers' interfaces (laser_interfaces).
set(coregui_rooms foundation settings document undo geometry raster projectfile planning services
    laserstatus)
set(order "CoreGui/laser")
set(rooms_below "")
foreach(room ${coregui_rooms})
    list(APPEND order "CoreGui/${room}")
    list(APPEND rooms_below "CoreGui/${room}/")
    set(allowed_CoreGui/${room} ${rooms_below})
    if(NOT room STREQUAL "foundation")
        list(APPEND allowed_CoreGui/${room} "CoreGui/laser/")
    endif()
endforeach()
list(APPEND order "CoreGui" "laser" "formats" "widgets" "dialogs")
# camera/ and app/ stand in rooms of their own order too, bottom to top; a
# room includes its own, the rooms below and what its library may include
# outside itself. camera/: the capture devices and frames, the calibration
# records and corrections, the Camera Control panel, the calibration and
# alignment wizards, the test tools. app/: the shell's services, the canvas
# and its tools, the cut-layer list, the edit commands, the job road, the
# device controller, the document controller, the main window.
set(camera_rooms capture calibration panel wizards tools)
set(app_rooms shell canvas layers edit jobroad device document window)
set(camera_outside "CoreGui/;laser/;widgets/;dialogs/")
set(app_outside "CoreGui/;laser/;formats/;widgets/;dialogs/;camera/")
foreach(lib camera app)
    set(rooms_below "")
    foreach(room ${${lib}_rooms})
        list(APPEND order "${lib}/${room}")
        list(APPEND rooms_below "${lib}/${room}/")
        set(allowed_${lib}/${room} ${${lib}_outside} ${rooms_below})
    endforeach()
    # A file at the library's root or in a folder of no room is refused.
    list(APPEND order "${lib}")
endforeach()
list(APPEND order "plugins")
list(APPEND roomed_libraries "CoreGui" "camera" "app")
# The program's entry is built into the program alone, above every room of
# app/: it starts the window and registers the drivers.
set(program_files "app/shell/main.cpp")
set(allowed_CoreGui "CoreGui/")
set(allowed_CoreGui/laser "CoreGui/")
set(allowed_laser "CoreGui/;laser/")
set(allowed_formats "CoreGui/;formats/")
set(allowed_widgets "CoreGui/;formats/;widgets/")
set(allowed_dialogs "CoreGui/;laser/;formats/;widgets/;dialogs/")
set(allowed_camera "${camera_outside};camera/")
set(allowed_app "${app_outside};app/")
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
# Those interfaces sit below every room but foundation/: each includes
# foundation/ and the other interfaces, and beyond them only what is named
# here for it (interface=included header|...). The G-code family, the
# transports and the drivers' own sources take any room of CoreGui.
if(DEFINED LASER_INTERFACE_EXTRAS)
    string(REPLACE "|" ";" laser_interface_extras "${LASER_INTERFACE_EXTRAS}")
else()
    set(laser_interface_extras "")
endif()

# A subsystem folder of dialogs/ includes only its own folder and kit/, and
# these few others (subsystem:included subsystem):
# - the device list imports and exports settings bundles;
# - the bundle import refreshes the material library panel's choices.
set(dialogs_sibling_uses
    "devicesetup:bundle"
    "bundle:cutsettings")

# The controllers work without the window class.
set(controller_folders "app/jobroad/;app/device/;app/document/;app/edit/;app/canvas/CanvasCommands;app/shell/HelpCommands;app/shell/PrefsCommands;app/shell/LocalCommandPort;app/shell/LanguageMenu")

# The hooks interfaces (headers named *Hooks.h) a file of dialogs/ or camera/
# may include, each with the folders of its role: header=folder,folder. The
# one window interface serves every role until it is split.
if(DEFINED HOOKS_ROLES)
    string(REPLACE "|" ";" hooks_roles "${HOOKS_ROLES}")
else()
    set(hooks_roles "CoreGui/foundation/MainWindowHooks.h=dialogs/,camera/"
        "CoreGui/foundation/DeviceHooks.h=dialogs/devicesetup/,dialogs/jobrun/,dialogs/bundle/"
        "CoreGui/foundation/LayerHooks.h=dialogs/cutsettings/,dialogs/bundle/,camera/wizards/"
        "CoreGui/foundation/DocumentHooks.h=dialogs/bundle/,dialogs/jobrun/,camera/wizards/"
        "CoreGui/foundation/JobRoadHooks.h=dialogs/jobrun/,camera/"
        "CoreGui/foundation/RotaryHooks.h=dialogs/jobrun/,camera/"
        "CoreGui/foundation/CaptureHooks.h=camera/panel/"
        "CoreGui/foundation/PrintAndCutHooks.h=dialogs/jobrun/"
        "CoreGui/foundation/SettingsHooks.h=dialogs/devicesetup/")
endif()

# The CoreGui files that still include Qt Widgets. This list only shrinks: a
# file that no longer needs Widgets comes off it.
set(coregui_widget_files
    "CoreGui/foundation/DialogFeedback.cpp"
    "CoreGui/foundation/MessageBoxes.cpp"
    "CoreGui/foundation/Units.cpp"
    "CoreGui/laser/ProtocolSettingsUI.cpp"
    "CoreGui/laser/ProtocolSettingsUI.h"
    "CoreGui/laserstatus/LaserStatus.cpp"
    "CoreGui/laserstatus/LaserStatus.h")

# Only the drivers' own folders name a concrete driver class (Protocol_...);
# the rest asks the Protocol interface. tests/ and bench/ are not checked.
set(driver_folders "CoreGui/laser/;laser/")

function(starts_with str prefix out)
    string(FIND "${str}" "${prefix}" pos)
    if(pos EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# TRUE when `str` starts with one of the prefixes in the list `prefixes`.
function(starts_with_any str prefixes out)
    set(hit FALSE)
    foreach(prefix ${prefixes})
        starts_with("${str}" "${prefix}" one)
        if(one)
            set(hit TRUE)
        endif()
    endforeach()
    set(${out} ${hit} PARENT_SCOPE)
endfunction()

# The Qt Widgets headers by class name (QWidget, QDialog, ...).
if(NOT QT_WIDGETS_DIR OR NOT IS_DIRECTORY "${QT_WIDGETS_DIR}")
    message(FATAL_ERROR "Layering: QT_WIDGETS_DIR is not the QtWidgets include folder: '${QT_WIDGETS_DIR}'")
endif()
file(GLOB widget_headers RELATIVE "${QT_WIDGETS_DIR}" "${QT_WIDGETS_DIR}/Q*")
list(FILTER widget_headers EXCLUDE REGEX "\\.")
list(FIND widget_headers "QWidget" has_qwidget)
if(has_qwidget EQUAL -1)
    message(FATAL_ERROR "Layering: no QWidget header in ${QT_WIDGETS_DIR}")
endif()

get_filename_component(root_abs "${ROOT}" ABSOLUTE)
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
        file(RELATIVE_PATH rel "${root_abs}" "${f}")
        starts_with("${layer}" "CoreGui" in_coregui)
        if(in_coregui)
            math(EXPR checked_CoreGui "${checked_CoreGui} + 1")
        endif()
        set(own_dialogs "")
        if(layer STREQUAL "dialogs")
            string(REGEX MATCH "^dialogs/([^/]+)/" own_dialogs "${rel}")
            if(own_dialogs)
                set(own_dialogs "${CMAKE_MATCH_1}")
            endif()
        endif()
        list(FIND roomed_libraries "${layer}" roomed)
        if(NOT roomed EQUAL -1)
            list(APPEND failures "${f}: in no room of ${layer}'s order")
        endif()
        set(allowed "${allowed_${layer}}")
        list(FIND program_files "${rel}" program)
        if(NOT program EQUAL -1)
            set(allowed "${allowed_app}")
        endif()
        starts_with("${rel}" "camera/" in_camera)
        starts_with_any("${rel}" "${controller_folders}" in_controller)
        starts_with("${rel}" "app/" in_app)
        starts_with("${rel}" "app/window/" in_window)
        list(FIND laser_interfaces "${rel}" laser_interface_index)
        if(laser_interface_index EQUAL -1)
            set(is_laser_interface FALSE)
        else()
            set(is_laser_interface TRUE)
        endif()
        file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line ${lines})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
            starts_with_any("${inc}" "${ours}" is_ours)
            if(NOT is_ours)
                continue()
            endif()
            starts_with_any("${inc}" "${allowed}" ok)
            if(layer STREQUAL "plugins")
                list(FIND plugin_shared_headers "${inc}" shared)
                if(NOT shared EQUAL -1)
                    set(ok TRUE)
                endif()
            endif()
            if(is_laser_interface)
                starts_with("${inc}" "CoreGui/foundation/" ok)
                list(FIND laser_interfaces "${inc}" iface)
                list(FIND laser_interface_extras "${rel}=${inc}" named)
                if(NOT iface EQUAL -1 OR NOT named EQUAL -1)
                    set(ok TRUE)
                endif()
            endif()
            if(in_coregui AND NOT layer STREQUAL "CoreGui/laser")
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
            # A dialogs file at the folder's root has no subsystem of its own.
            if(layer STREQUAL "dialogs")
                string(REGEX MATCH "^dialogs/([^/]+)/" inc_dialogs "${inc}")
                if(inc_dialogs)
                    set(inc_dialogs "${CMAKE_MATCH_1}")
                    list(FIND dialogs_sibling_uses "${own_dialogs}:${inc_dialogs}" listed)
                    if(NOT inc_dialogs STREQUAL own_dialogs AND NOT inc_dialogs STREQUAL "kit"
                       AND listed EQUAL -1)
                        list(APPEND failures "${f}: ${inc} (another dialogs subsystem)")
                    endif()
                endif()
            endif()
            if(layer STREQUAL "dialogs" OR in_camera)
                if(inc MATCHES "Hooks\\.h$")
                    set(role_ok FALSE)
                    foreach(entry ${hooks_roles})
                        string(REGEX REPLACE "=.*" "" header "${entry}")
                        string(REGEX REPLACE "^[^=]*=" "" folders "${entry}")
                        string(REPLACE "," ";" folders "${folders}")
                        if(header STREQUAL inc)
                            starts_with_any("${rel}" "${folders}" role_ok)
                        endif()
                    endforeach()
                    if(NOT role_ok)
                        list(APPEND failures "${f}: ${inc} (not a hooks interface of its role)")
                    endif()
                endif()
            endif()
            if(in_controller AND inc STREQUAL "app/window/MainWindow.h")
                list(APPEND failures "${f}: ${inc} (a controller includes the window)")
            endif()
            if(in_app AND NOT in_window AND inc STREQUAL "app/window/MainWindowForm.h")
                list(APPEND failures "${f}: ${inc} (a controller includes the whole form)")
            endif()
        endforeach()

        if(in_coregui)
            set(widgets_used "")
            file(STRINGS "${f}" system_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
            foreach(line ${system_lines})
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" inc "${line}")
                list(FIND widget_headers "${inc}" widget)
                if(NOT widget EQUAL -1 OR inc MATCHES "^QtWidgets(/|$)")
                    list(APPEND widgets_used "${inc}")
                endif()
            endforeach()
            list(FIND coregui_widget_files "${rel}" listed)
            if(widgets_used AND listed EQUAL -1)
                foreach(inc ${widgets_used})
                    list(APPEND failures "${f}: <${inc}> (Qt Widgets in CoreGui)")
                endforeach()
            elseif(NOT widgets_used AND NOT listed EQUAL -1)
                list(APPEND failures "${f}: no Qt Widgets header (take it off the list)")
            endif()
        endif()

        if(NOT in_window)
            # A definition starts its line: a return type or the class name
            # itself; calls and mentions are indented or follow '=' or '('.
            file(STRINGS "${f}" definitions REGEX
                "^([A-Za-z_][^=;(]*[^A-Za-z0-9_:])?MainWindow::[~A-Za-z_][A-Za-z0-9_]*[ \t]*(\\(|=|\\{|;|$)")
            foreach(line ${definitions})
                string(REGEX MATCH "MainWindow::[~A-Za-z_][A-Za-z0-9_]*" member "${line}")
                list(APPEND failures "${f}: defines ${member} (outside app/window/)")
            endforeach()
        endif()

        starts_with_any("${rel}" "${driver_folders}" in_drivers)
        if(NOT in_drivers)
            file(STRINGS "${f}" named REGEX "(^|[^A-Za-z0-9_])Protocol_[A-Z]")
            foreach(line ${named})
                string(REGEX MATCH "Protocol_[A-Z][A-Za-z0-9_]*" driver "${line}")
                list(APPEND failures "${f}: names the driver class ${driver}")
            endforeach()
        endif()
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
