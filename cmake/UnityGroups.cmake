# Sources compile a few to a unit (CMake's unity build, KORVANE_UNITY): most of a small source's
# compile goes to the headers it parses first, so a unit of eight of the app's sources takes
# about half the CPU time of the eight compiled alone.
#
# A unit holds sources of one folder only: each folder's sources, in the order of their names,
# eight to a unit. A file added to a folder regroups that folder's units and no other, so a
# file-local name (an anonymous namespace's, a static, a constant) can only ever meet the names
# of the other sources of its folder in the same target; scripts/check-unity fails on two such
# names. A source that cannot share a unit is named with its reason (korvane_compile_alone);
# a source with compile definitions or options of its own is compiled alone by CMake itself.

# The one switch: -DKORVANE_UNITY=OFF compiles each source alone. CMake's own CMAKE_UNITY_BUILD
# follows it, and a differing value of its own given on the command line is overruled with a
# warning, so a tree never builds otherwise than its switch reads.
option(KORVANE_UNITY "Compile each folder's sources a few to a unit" ON)
# A value other than the one the last configure gave it came from the command line.
if(DEFINED CACHE{CMAKE_UNITY_BUILD} AND NOT "$CACHE{CMAKE_UNITY_BUILD}" STREQUAL "$CACHE{KORVANE_UNITY_GIVEN}"
        AND NOT ((CMAKE_UNITY_BUILD AND KORVANE_UNITY) OR (NOT CMAKE_UNITY_BUILD AND NOT KORVANE_UNITY)))
    message(WARNING "CMAKE_UNITY_BUILD=${CMAKE_UNITY_BUILD} is overruled by KORVANE_UNITY=${KORVANE_UNITY}, "
        "the switch of this project's unit build: set -DKORVANE_UNITY=ON or OFF instead.")
endif()
set(CMAKE_UNITY_BUILD ${KORVANE_UNITY} CACHE BOOL "Follows KORVANE_UNITY" FORCE)
set(KORVANE_UNITY_GIVEN ${KORVANE_UNITY} CACHE INTERNAL "The value CMAKE_UNITY_BUILD was given")

set(KORVANE_UNIT_SIZE 8)

# korvane_compile_alone(<target> <source> ... REASON <why>): the sources of <target> are never
# put in a unit. Called in the folder whose CMakeLists.txt lists them.
function(korvane_compile_alone target)
    cmake_parse_arguments(A "" "REASON" "" ${ARGN})
    if(NOT A_REASON)
        message(FATAL_ERROR "korvane_compile_alone: say why the source cannot share a unit (REASON)")
    endif()
    list(TRANSFORM A_UNPARSED_ARGUMENTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${A_UNPARSED_ARGUMENTS} TARGET_DIRECTORY ${target} PROPERTIES
        SKIP_UNITY_BUILD_INCLUSION ON KORVANE_ALONE_REASON "${A_REASON}")
endfunction()

# Groups each target's sources by folder and writes what it made to unity-groups.tsv in the
# build tree (target, unit or "alone", source, reason), which scripts/check-unity reads. The
# groups are worked out whether or not the unit build is on, so the check is the same either way.
# Call once, last, at the top level.
function(korvane_unity_groups)
    set(listing "")
    korvane_all_targets(targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        set(folders "")
        foreach(source ${sources})
            if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
                continue()
            endif()
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${target_dir})
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
            if(relative MATCHES "^\\.\\./" OR path MATCHES "^${PROJECT_BINARY_DIR}/")
                continue()
            endif()
            set(reason "")
            get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
            get_source_file_property(why ${path} TARGET_DIRECTORY ${target} KORVANE_ALONE_REASON)
            if(skip)
                set(reason "${why}")
            else()
                foreach(own COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
                    get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${own})
                    if(value)
                        set(reason "its own ${own}")
                        break()
                    endif()
                endforeach()
            endif()
            if(reason)
                string(APPEND listing "${target}\talone\t${relative}\t${reason}\n")
                continue()
            endif()
            get_filename_component(folder ${relative} DIRECTORY)
            string(MAKE_C_IDENTIFIER "${folder}" key)
            if(NOT key IN_LIST folders)
                list(APPEND folders ${key})
                set(folder_${key} "")
                set(name_${key} "${folder}")
            endif()
            list(APPEND folder_${key} "${relative}|${path}")
        endforeach()
        foreach(key ${folders})
            list(SORT folder_${key})
            set(index 0)
            foreach(entry ${folder_${key}})
                string(REPLACE "|" ";" entry "${entry}")
                list(GET entry 0 relative)
                list(GET entry 1 path)
                math(EXPR unit "${index} / ${KORVANE_UNIT_SIZE}")
                set(group "${key}_${unit}")
                set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
                string(APPEND listing "${target}\t${name_${key}}#${unit}\t${relative}\t\n")
                math(EXPR index "${index} + 1")
            endforeach()
        endforeach()
        set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    endforeach()
    file(WRITE ${PROJECT_BINARY_DIR}/unity-groups.tsv "${listing}")
endfunction()
