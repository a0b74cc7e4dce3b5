# Builds the small project in SOURCE (a library whose subfolder adds its sources) in WORK,
# adds a Q_OBJECT class to the subfolder, as a merge does, and builds again: the second
# build fails when automoc does not look at the new source ("moc_added.cpp: No such file").
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/ DESTINATION ${WORK}/src)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${out}")
    endif()
endfunction()

run(${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
    -DKORVANE_CMAKE=${PROJECT_CMAKE})
run(${CMAKE_COMMAND} --build ${WORK}/build)

file(WRITE ${WORK}/src/part/added.h [[
#pragma once
#include <QObject>
class Added : public QObject
{
    Q_OBJECT
public:
    Added();
};
]])
file(WRITE ${WORK}/src/part/added.cpp [[
#include "added.h"
Added::Added() = default;
#include "moc_added.cpp"
]])
file(APPEND ${WORK}/src/part/CMakeLists.txt "target_sources(sample PRIVATE added.h added.cpp)\n")
run(${CMAKE_COMMAND} --build ${WORK}/build)
