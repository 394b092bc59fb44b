# Lays out a distribution folder: the setup program beside its payload, every shared library
# the program and its Qt plugins load beyond glibc's own, the plugins with a qt.conf that
# points Qt at them, Qt's Chinese translation, the Song face with its licence, and the
# person's README.txt. Run in script mode:
#
#   cmake -DINPUTS=build/dist-inputs.cmake -DPROGRAM=... -DPAYLOAD=... -DFOLDER=... \
#         -P dist/StageFolder.cmake
#
# PROGRAM_NAME, korvane-setup unless given, is the program's name in the folder (the start-up
# benchmark stages itself under its own). INPUTS is written by the build's configure step and names Qt's plugin and translation
# folders and the face. FOLDER must not exist yet; on any failure it is removed again, so a
# half-made folder never stays behind.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/ElfFiles.cmake)
include(${INPUTS})

# The platform integrations the window opens on (X11, Wayland with its xdg-shell and
# client-side decorations) and the input methods a Chinese person types with (IBus, and
# the compose-key table).
set(plugins
    platforms/libqxcb.so
    platforms/libqwayland-generic.so
    wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client/libbradient.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so)

function(fail)
    file(REMOVE_RECURSE "${FOLDER}")
    string(JOIN "" message ${ARGN})
    message(FATAL_ERROR "${message}")
endfunction()

function(require_file path what)
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        fail("${what} is missing: ${path}")
    endif()
endfunction()

function(copy_as source destination)
    # The copy takes the name the loader asks for; a library reached through its symbolic
    # link chain arrives as the file itself.
    file(REAL_PATH "${source}" real)
    get_filename_component(folder "${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${real}" "${destination}" RESULT copied)
    if(NOT copied EQUAL 0)
        fail("Cannot copy ${real} to ${destination}: ${copied}")
    endif()
    file(CHMOD "${destination}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        string(JOIN " " command ${ARGN})
        fail("${command} failed: ${error}")
    endif()
endfunction()

# Strips an ELF file and points its RUNPATH at the folder's lib/ from where it lies.
function(settle_elf file runpath)
    run(strip --strip-unneeded "${file}")
    run(patchelf --set-rpath "${runpath}" "${file}")
endfunction()

foreach(variable PROGRAM PAYLOAD FOLDER INPUTS)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "StageFolder.cmake needs -D${variable}=...")
    endif()
endforeach()
if(NOT DEFINED PROGRAM_NAME)
    set(PROGRAM_NAME korvane-setup)
endif()
if(EXISTS "${FOLDER}")
    message(FATAL_ERROR "The folder exists already: ${FOLDER}")
endif()
require_file("${PROGRAM}" "The setup program")
require_file("${PAYLOAD}" "The payload")
require_file("${QT_TRANSLATIONS_DIR}/qtbase_zh_CN.qm" "Qt's Chinese translation")
require_file("${SONG_FACE}" "The Song face")
foreach(licence IN LISTS SONG_FACE_LICENCES)
    require_file("${licence}" "The Song face's licence")
endforeach()
set(plugin_files)
foreach(plugin IN LISTS plugins)
    require_file("${QT_PLUGINS_DIR}/${plugin}" "Qt's plugin ${plugin}")
    list(APPEND plugin_files "${QT_PLUGINS_DIR}/${plugin}")
endforeach()

# The loader's view of what the program and its plugins need, closed over every library
# they bring in; glibc's own set stays the person's system's.
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${PROGRAM}"
    MODULES ${plugin_files}
    RESOLVED_DEPENDENCIES_VAR libraries
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    CONFLICTING_DEPENDENCIES_PREFIX conflicting
    POST_EXCLUDE_REGEXES ${GLIBC_OWN_REGEXES})
if(unresolved)
    string(JOIN ", " names ${unresolved})
    fail("Libraries that cannot be found: ${names}")
endif()
if(conflicting_FILENAMES)
    string(JOIN ", " names ${conflicting_FILENAMES})
    fail("Libraries found in more than one place: ${names}")
endif()

file(MAKE_DIRECTORY "${FOLDER}/lib")
copy_as("${PROGRAM}" "${FOLDER}/${PROGRAM_NAME}")
file(CHMOD "${FOLDER}/${PROGRAM_NAME}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
settle_elf("${FOLDER}/${PROGRAM_NAME}" "$ORIGIN/lib")
foreach(library IN LISTS libraries)
    get_filename_component(name "${library}" NAME)
    copy_as("${library}" "${FOLDER}/lib/${name}")
    settle_elf("${FOLDER}/lib/${name}" "$ORIGIN")
endforeach()
foreach(plugin IN LISTS plugins)
    copy_as("${QT_PLUGINS_DIR}/${plugin}" "${FOLDER}/plugins/${plugin}")
    settle_elf("${FOLDER}/plugins/${plugin}" "$ORIGIN/../../lib")
endforeach()

copy_as("${PAYLOAD}" "${FOLDER}/Setup.data")
copy_as("${QT_TRANSLATIONS_DIR}/qtbase_zh_CN.qm" "${FOLDER}/translations/qtbase_zh_CN.qm")
get_filename_component(face "${SONG_FACE}" NAME)
copy_as("${SONG_FACE}" "${FOLDER}/fonts/${face}")
foreach(licence IN LISTS SONG_FACE_LICENCES)
    get_filename_component(name "${licence}" NAME)
    copy_as("${licence}" "${FOLDER}/fonts/${face}.${name}.txt")
endforeach()
copy_as("${CMAKE_CURRENT_LIST_DIR}/qt.conf" "${FOLDER}/qt.conf")
copy_as("${CMAKE_CURRENT_LIST_DIR}/README.txt" "${FOLDER}/README.txt")
list(LENGTH libraries count)
message(STATUS "Staged ${FOLDER}: the program, ${count} libraries, the plugins, the face")
