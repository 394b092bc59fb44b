# Checks every #include of the source folders against the layers:
#   app -> install -> utils -> platform, and tools -> utils, platform
# (a folder may include itself and the layers it points to), and inside platform/ its parts:
#   shell -> xdg -> registry -> files -> core, and database -> files -> core
# (every platform file lies in one of them, and declares its names in its part's namespace or,
# for the Windows calls and types, in win); no header of platform/ but its parts' internal
# ones includes a header of a library platform/ links privately; no Qt Widgets header below app/;
# sqlite3.h only in platform/ and tools/. Inside a folder, no unit (a header and its source,
# named alike) may include another that comes back to it, directly or through others.
#
#   cmake -DROOT=<source root> [-DWIDGET_HEADERS=<Qt's QtWidgets include folder>] -P CheckLayers.cmake
#
# Prints each wrong include as "<file>:<line>: <rule>", each include cycle at the include
# that starts it, and fails when there is one.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "CheckLayers: ROOT (the source root) is not set")
endif()

set(layers app install utils platform tools)
set(allowed_app app install utils platform)
set(allowed_install install utils platform)
set(allowed_utils utils platform)
set(allowed_platform platform)
set(allowed_tools tools utils platform)
set(sqlite_folders platform tools)

# The headers of the libraries platform/ links privately: its users do not compile against
# them, so no header they include may need them. Those on the default include path would not
# show as a failed build.
set(private_library_headers "^sqlite3\\.h$" "^iconv\\.h$" "^nettle/" "^xxhash\\.h$" "^turbojpeg\\.h$"
    "^Qt[A-Za-z]*(/|$)" "^Q[A-Z][A-Za-z]*$")
# Headers that only a part's own sources (and a tool that links the library itself) include.
set(platform_internal_headers platform/database/Engine.h)

set(platform_parts core files registry xdg shell database)
# The namespaces each part declares its names in: its own, and win for the Windows calls and
# types, which keep their Windows names whichever part provides them; the code page has its own.
set(namespaces_core core cp936 win)
set(namespaces_files files win)
set(namespaces_registry registry win)
set(namespaces_xdg xdg)
set(namespaces_shell win)
set(namespaces_database database)
set(allowed_platform_core core)
set(allowed_platform_files files core)
set(allowed_platform_registry registry files core)
set(allowed_platform_xdg xdg registry files core)
set(allowed_platform_shell shell xdg registry files core)
set(allowed_platform_database database files core)

# The widget headers: the names every widget program uses, and every header Qt installs in
# its QtWidgets folder when that folder is given.
set(widget_headers QtWidgets QWidget QDialog QMessageBox QFileDialog QApplication)
if(WIDGET_HEADERS)
    file(GLOB installed RELATIVE ${WIDGET_HEADERS} ${WIDGET_HEADERS}/Q*)
    list(APPEND widget_headers ${installed})
endif()

function(is_widget_header header result)
    string(REGEX REPLACE "^QtWidgets/" "" name "${header}")
    set(${result} FALSE PARENT_SCOPE)
    if(header MATCHES "^QtWidgets(/|$)" OR name MATCHES "^Q[A-Za-z]*Widget")
        set(${result} TRUE PARENT_SCOPE)
    elseif(name IN_LIST widget_headers)
        set(${result} TRUE PARENT_SCOPE)
    endif()
endfunction()

# The part of platform/ a path lies in ("core" of platform/core/CodePage.h), or nothing.
function(platform_part path result)
    set(${result} "" PARENT_SCOPE)
    if(path MATCHES "^platform/([^/]+)/")
        set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
endfunction()

# The rule an include of a platform file breaks against the order of the parts, or nothing.
function(broken_part_rule source header result)
    set(${result} "" PARENT_SCOPE)
    platform_part("${source}" from)
    platform_part("${header}" to)
    if(NOT header MATCHES "^platform/" OR from STREQUAL "" OR NOT from IN_LIST platform_parts)
        return()
    endif()
    if(to STREQUAL "" OR NOT to IN_LIST platform_parts)
        set(${result} "platform/${from}/ may include only the parts of platform/ (${header})"
            PARENT_SCOPE)
    elseif(NOT to IN_LIST allowed_platform_${from})
        set(${result} "platform/${from}/ may not include platform/${to}/ (${header})" PARENT_SCOPE)
    endif()
endfunction()

# A public header of platform/ that includes a privately linked library's header, or nothing.
function(broken_header_rule source header result)
    set(${result} "" PARENT_SCOPE)
    if(NOT source MATCHES "^platform/.*\\.h$" OR source IN_LIST platform_internal_headers)
        return()
    endif()
    foreach(pattern IN LISTS private_library_headers)
        if(header MATCHES "${pattern}")
            set(${result} "a public header of platform/ may not include ${header}: platform/ links it privately"
                PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# The rule an include breaks, or nothing.
function(broken_rule layer source header result)
    set(${result} "" PARENT_SCOPE)
    broken_part_rule("${source}" "${header}" part_rule)
    if(part_rule)
        set(${result} "${part_rule}" PARENT_SCOPE)
        return()
    endif()
    string(REGEX MATCH "^[^/]+" first "${header}")
    if(header MATCHES "/" AND first IN_LIST layers AND NOT first IN_LIST allowed_${layer})
        set(${result} "${layer}/ may not include ${first}/ (${header})" PARENT_SCOPE)
        return()
    endif()
    if(NOT layer STREQUAL "app")
        is_widget_header("${header}" widget)
        if(widget)
            set(${result} "${layer}/ may not include the widget header ${header}" PARENT_SCOPE)
            return()
        endif()
    endif()
    if(header STREQUAL "sqlite3.h" AND NOT layer IN_LIST sqlite_folders)
        set(${result} "${layer}/ may not include sqlite3.h" PARENT_SCOPE)
        return()
    endif()
    broken_header_rule("${source}" "${header}" header_rule)
    set(${result} "${header_rule}" PARENT_SCOPE)
endfunction()

# A unit is a file's path without its extension: platform/PathMapping.h and .cpp are one. Only
# includes within the file's own folder can close a cycle; those across folders are the
# layers' business above.
set(units "")
macro(add_unit_include layer source number header)
    string(REGEX REPLACE "\\.[a-z]+$" "" from_unit "${source}")
    string(REGEX REPLACE "\\.[a-z]+$" "" to_unit "${header}")
    if(header MATCHES "^${layer}/" AND NOT to_unit STREQUAL from_unit)
        string(MAKE_C_IDENTIFIER "${from_unit}" from_id)
        string(MAKE_C_IDENTIFIER "${to_unit}" to_id)
        list(APPEND units ${from_unit} ${to_unit})
        list(REMOVE_DUPLICATES units)
        if(NOT to_unit IN_LIST includes_${from_id})
            list(APPEND includes_${from_id} ${to_unit})
            set(where_${from_id}_${to_id} "${source}:${number}")
        endif()
    endif()
endmacro()

# The shortest cycle through start as the list of its units (start first), or nothing: a
# breadth-first walk along the includes that remembers where it came from.
function(find_cycle start result)
    set(${result} "" PARENT_SCOPE)
    set(queue ${start})
    set(seen "")
    while(queue)
        list(POP_FRONT queue unit)
        string(MAKE_C_IDENTIFIER "${unit}" id)
        foreach(next IN LISTS includes_${id})
            if(next IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${next})
            string(MAKE_C_IDENTIFIER "${next}" next_id)
            set(came_from_${next_id} ${unit})
            list(APPEND queue ${next})
        endforeach()
        if(start IN_LIST seen)
            break()
        endif()
    endwhile()
    if(NOT start IN_LIST seen)
        return()
    endif()
    string(MAKE_C_IDENTIFIER "${start}" id)
    set(cycle "")
    set(unit ${came_from_${id}})
    while(NOT unit STREQUAL start)
        list(PREPEND cycle ${unit})
        string(MAKE_C_IDENTIFIER "${unit}" id)
        set(unit ${came_from_${id}})
    endwhile()
    set(${result} ${start} ${cycle} PARENT_SCOPE)
endfunction()

set(violations 0)
set(files_checked 0)
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE sources RELATIVE ${ROOT}
        ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.cc)
    foreach(source IN LISTS sources)
        math(EXPR files_checked "${files_checked} + 1")
        platform_part("${source}" part)
        if(layer STREQUAL "platform" AND NOT part IN_LIST platform_parts)
            string(REPLACE ";" ", " parts "${platform_parts}")
            message("${source}:1: platform/ holds its files in its parts: ${parts}")
            math(EXPR violations "${violations} + 1")
        endif()
        file(STRINGS ${ROOT}/${source} lines)
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            if(part IN_LIST platform_parts AND line MATCHES "^namespace ([A-Za-z_]+)[A-Za-z_:]* {")
                if(NOT CMAKE_MATCH_1 IN_LIST namespaces_${part})
                    string(REPLACE ";" ", " allowed "${namespaces_${part}}")
                    message("${source}:${number}: platform/${part}/ declares namespace ${CMAKE_MATCH_1}: its names belong in ${allowed}")
                    math(EXPR violations "${violations} + 1")
                endif()
            endif()
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
                continue()
            endif()
            set(header "${CMAKE_MATCH_1}")
            broken_rule(${layer} ${source} "${header}" rule)
            if(rule)
                message("${source}:${number}: ${rule}")
                math(EXPR violations "${violations} + 1")
            endif()
            add_unit_include(${layer} ${source} ${number} "${header}")
        endforeach()
    endforeach()
endforeach()

foreach(unit IN LISTS units)
    find_cycle(${unit} cycle)
    if(NOT cycle)
        continue()
    endif()
    # The same cycle is found from each of its units: it is told once, from its first.
    set(sorted ${cycle})
    list(SORT sorted)
    list(GET sorted 0 first)
    list(FIND cycle ${first} at)
    list(SUBLIST cycle ${at} -1 tail)
    list(SUBLIST cycle 0 ${at} head)
    set(cycle ${tail} ${head})
    list(JOIN cycle " -> " text)
    if(text IN_LIST cycles_told)
        continue()
    endif()
    list(APPEND cycles_told "${text}")
    list(GET cycle 1 second)
    string(MAKE_C_IDENTIFIER "${first}" from)
    string(MAKE_C_IDENTIFIER "${second}" to)
    message("${where_${from}_${to}}: include cycle ${text} -> ${first}")
    math(EXPR violations "${violations} + 1")
endforeach()

# An empty or mistyped root would pass without looking at anything.
if(files_checked EQUAL 0)
    message(FATAL_ERROR "CheckLayers: no source file under ${ROOT}")
endif()
if(violations GREATER 0)
    message(FATAL_ERROR "CheckLayers: ${violations} include(s) against the layers")
endif()
message("CheckLayers: ${files_checked} files, every include within its layers")
