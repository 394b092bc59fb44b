# Stages a distribution folder, expects the closure check to pass on it, then breaks it one way
# at a time and expects the check to name each fault; staging with an input missing must fail
# and leave no folder.
cmake_minimum_required(VERSION 3.25)

set(folder "${SCRATCH}/Korvane-Setup-3.50")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

function(stage out_result out_output)
    cmake_parse_arguments(ARG "" "PAYLOAD;INPUTS" "" ${ARGN})
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DINPUTS=${ARG_INPUTS} -DPROGRAM=${PROGRAM}
                -DPAYLOAD=${ARG_PAYLOAD} -DFOLDER=${folder} -P ${DIST}/StageFolder.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake wraps a script's error message: compare it as one line.
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

function(check out_result out_output)
    execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -P ${DIST}/CheckFolder.cmake
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake wraps a script's error message: compare it as one line.
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN}: ${error}")
    endif()
endfunction()

# Staging that cannot be completed names what is missing and leaves no folder.
stage(result output PAYLOAD "${SCRATCH}/no-such-payload" INPUTS "${INPUTS}")
if(result EQUAL 0 OR NOT output MATCHES "The payload is missing: .*no-such-payload"
   OR EXISTS "${folder}")
    message(FATAL_ERROR "A missing payload was not refused cleanly:\n${output}")
endif()
file(READ "${INPUTS}" inputs)
string(REGEX REPLACE "set\\(QT_PLUGINS_DIR [^)]*\\)" "set(QT_PLUGINS_DIR \"${SCRATCH}\")"
       inputs "${inputs}")
file(WRITE "${SCRATCH}/no-plugins.cmake" "${inputs}")
stage(result output PAYLOAD "${PAYLOAD}" INPUTS "${SCRATCH}/no-plugins.cmake")
if(result EQUAL 0 OR NOT output MATCHES "Qt's plugin platforms/libqxcb.so is missing"
   OR EXISTS "${folder}")
    message(FATAL_ERROR "A missing plugin was not refused cleanly:\n${output}")
endif()

stage(result output PAYLOAD "${PAYLOAD}" INPUTS "${INPUTS}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Staging failed:\n${output}")
endif()
foreach(expected korvane-setup Setup.data README.txt qt.conf translations/qtbase_zh_CN.qm
                 fonts/uming.ttc fonts/uming.ttc.copyright.txt lib/libQt6Core.so.6
                 plugins/platforms/libqxcb.so plugins/platforms/libqwayland-generic.so
                 plugins/wayland-shell-integration/libxdg-shell.so)
    if(NOT EXISTS "${folder}/${expected}")
        message(FATAL_ERROR "The staged folder lacks ${expected}")
    endif()
endforeach()
file(SIZE "${PAYLOAD}" payload_size)
file(SIZE "${folder}/Setup.data" staged_size)
if(NOT payload_size EQUAL staged_size)
    message(FATAL_ERROR "Setup.data in the folder is not the payload")
endif()
check(result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The staged folder is not closed:\n${output}")
endif()

# Each fault made, checked for by its message, and undone.
set(program "${folder}/korvane-setup")
set(core "${folder}/lib/libQt6Core.so.6")
set(cases
    "lib-missing|file(RENAME ${core} ${SCRATCH}/core)|libQt6Core.so.6 is not found inside the folder|file(RENAME ${SCRATCH}/core ${core})"
    "absolute-runpath|run(patchelf --set-rpath /usr/lib ${program})|RUNPATH entry /usr/lib does not start at \\$ORIGIN|run(patchelf --set-rpath $ORIGIN/lib ${program})"
    "runpath-outside|run(patchelf --set-rpath $ORIGIN/.. ${program})|RUNPATH entry \\$ORIGIN/.. leads out of the folder|run(patchelf --set-rpath $ORIGIN/lib ${program})"
    "glibc-carried|file(COPY_FILE ${core} ${folder}/lib/libc.so.6)|lib/libc.so.6 is part of glibc|file(REMOVE ${folder}/lib/libc.so.6)")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 break)
    list(GET parts 2 expected)
    list(GET parts 3 mend)
    cmake_language(EVAL CODE "${break}")
    check(result output)
    if(result EQUAL 0 OR NOT output MATCHES "${expected}")
        message(FATAL_ERROR "${name}: the check did not report \"${expected}\":\n${output}")
    endif()
    cmake_language(EVAL CODE "${mend}")
endforeach()
check(result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The folder is not closed again after the faults were undone:\n${output}")
endif()
file(REMOVE_RECURSE "${folder}")
