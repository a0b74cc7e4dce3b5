# The test programs and benchmarks link the app's code from shared libraries: a hundred
# programs that each linked the whole app statically, a few hundred MB apiece, would make
# most of a build's disk and time. A shared twin is linked from the very objects of its
# static library, compiled once: Qt has every target that compiles against it build
# position-independent code, so korvane keeps its static link, its code unchanged. A process
# holds one copy of the code either way: a program links the static libraries or their
# twins, never both.

# korvane_shared_twin(<static library> LIBS <what the twin links, in place of the static one's links>)
# Makes <static library>_shared, with the static one's objects, those its Qt resources were
# compiled into (qt_add_resources keeps them in object libraries of their own), and its
# include folders and definitions.
function(korvane_shared_twin lib)
    cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
    set(twin ${lib}_shared)
    set(objects $<TARGET_OBJECTS:${lib}>)
    get_target_property(resources ${lib} _qt_generated_resource_target_count)
    if(resources)
        foreach(i RANGE 1 ${resources})
            # These only link Qt for their users, so they are not position-independent by Qt's say.
            set_target_properties(${lib}_resources_${i} PROPERTIES POSITION_INDEPENDENT_CODE ON)
            list(APPEND objects $<TARGET_OBJECTS:${lib}_resources_${i}>)
        endforeach()
    endif()
    add_library(${twin} SHARED ${objects})
    set_target_properties(${twin} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    target_link_libraries(${twin} PUBLIC ${S_LIBS})
    target_include_directories(${twin} INTERFACE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${twin} INTERFACE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
    # What the static library waits for (its plugins, generated sources), the twin waits for too.
    add_dependencies(${twin} ${lib})
endfunction()

# The libraries a test program or benchmark links: each of the app's static libraries that
# has a shared twin is replaced by it.
function(korvane_twin_libs out)
    set(libs)
    foreach(lib ${ARGN})
        if(TARGET ${lib}_shared)
            list(APPEND libs ${lib}_shared)
        else()
            list(APPEND libs ${lib})
        endif()
    endforeach()
    set(${out} ${libs} PARENT_SCOPE)
endfunction()
