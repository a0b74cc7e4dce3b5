# Installs the build tree BUILD into a staging folder under WORK and checks the list of
# files it holds, and the desktop entry's scheme registration.
file(REMOVE_RECURSE ${WORK})
set(stage ${WORK}/stage)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(SORT installed)
set(expected
    ${BINDIR}/glimmet
    ${BINDIR}/korvane
    ${DATADIR}/applications/korvane.desktop
    ${DATADIR}/icons/hicolor/scalable/apps/korvane.svg
    ${LIBDIR}/korvane/korvanebluetooth.so
    ${LIBDIR}/korvane/korvanenetwork.so
    ${LIBDIR}/korvane/korvanepositioning.so
    ${LIBDIR}/korvane/korvanesensors.so
    ${LIBDIR}/korvane/korvanewebengine.so)
list(SORT expected)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed_lines "${installed}")
    string(REPLACE ";" "\n  " expected_lines "${expected}")
    message(FATAL_ERROR "installed:\n  ${installed_lines}\nexpected:\n  ${expected_lines}")
endif()

foreach(program korvane glimmet)
    execute_process(COMMAND test -x ${stage}/${BINDIR}/${program} RESULT_VARIABLE not_executable)
    if(NOT not_executable EQUAL 0)
        message(FATAL_ERROR "${BINDIR}/${program} is not executable")
    endif()
endforeach()

file(READ ${stage}/${DATADIR}/applications/korvane.desktop entry)
foreach(line "Exec=korvane %u" "Icon=korvane"
             "MimeType=x-scheme-handler/zrt605768292;x-scheme-handler/ioswidgetapp;")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "korvane.desktop lacks the line \"${line}\":\n${entry}")
    endif()
endforeach()
message(STATUS "installed: ${installed}")
