# Runs CheckLayers.cmake on a fixture tree that holds a wrong include of each kind beside
# right ones, includes against the order of platform/'s parts, a platform file outside them,
# public platform headers that include privately linked libraries' headers, a part declaring
# another's namespace, and include cycles of two and three units beside two units sharing a
# header (which is none): the check must fail and name exactly the wrong ones.
#
#   cmake -DCHECKER=<CheckLayers.cmake> -DFIXTURE=<fixture root> -P CheckLayersSelfTest.cmake

cmake_minimum_required(VERSION 3.25)

set(expected
    "install/Sequence.cpp:3: install/ may not include sqlite3.h"
    "install/Sequence.cpp:5: install/ may not include app/ (app/Window.h)"
    "install/Sequence.cpp:6: install/ may not include tools/ (tools/tool/Tool.h)"
    "platform/Loose.cpp:1: platform/ holds its files in its parts: core, files, registry, xdg, shell, database"
    "platform/core/Dialogs.h:2: platform/ may not include the widget header QDialog"
    "platform/core/Dialogs.h:3: platform/ may not include utils/ (utils/Helpers.h)"
    "platform/core/Error.cpp:2: include cycle platform/core/Error -> platform/core/Text -> platform/core/Error"
    "platform/core/Text.h:3: platform/core/ may not include platform/files/ (platform/files/Files.h)"
    "platform/database/Store.cpp:4: platform/database/ may not include platform/registry/ (platform/registry/Keys.h)"
    "platform/database/Store.cpp:5: platform/database/ may include only the parts of platform/ (platform/Loose.h)"
    "platform/files/Files.cpp:2: include cycle platform/files/Files -> platform/files/Prefix -> platform/files/Paths -> platform/files/Files"
    "platform/files/Icons.h:3: a public header of platform/ may not include QImage: platform/ links it privately"
    "platform/files/Icons.h:4: a public header of platform/ may not include sqlite3.h: platform/ links it privately"
    "platform/files/Icons.h:7: platform/files/ declares namespace xdg: its names belong in files, win"
    "tools/tool/Wrong.cpp:1: tools/ may not include app/ (app/Window.h)"
    "tools/tool/Wrong.cpp:2: tools/ may not include install/ (install/Sequence.h)"
    "utils/Helpers.cpp:4: utils/ may not include the widget header QTreeWidget"
    "utils/Helpers.cpp:5: utils/ may not include the widget header QtWidgets/QLabel"
    "utils/Helpers.cpp:6: utils/ may not include the widget header QWidget"
    "utils/Helpers.cpp:7: utils/ may not include install/ (install/Sequence.h)"
)

execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECKER}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

if(result EQUAL 0)
    message(FATAL_ERROR "The wrong includes of the fixture passed:\n${output}")
endif()
string(REPLACE "\n" ";" lines "${output}")
list(FILTER lines INCLUDE REGEX "^[a-z]+/.*:[0-9]+: ")
list(SORT lines)
if(NOT lines STREQUAL expected)
    string(REPLACE ";" "\n" found "${lines}")
    string(REPLACE ";" "\n" wanted "${expected}")
    message(FATAL_ERROR "Reported:\n${found}\n\nExpected:\n${wanted}")
endif()
message("CheckLayers rejects each wrong include of the fixture and only those")
