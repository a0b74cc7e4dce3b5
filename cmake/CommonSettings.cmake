# One target carries the compile settings every target of the project shares.
add_library(korvane_common INTERFACE)
target_compile_features(korvane_common INTERFACE cxx_std_20)
target_compile_options(korvane_common INTERFACE -Wall -Wextra)
target_compile_definitions(korvane_common INTERFACE
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS)

# GCC's variable tracking (the where-is-this-variable part of optimized debug information)
# takes half of an optimized compile of a large test function, and most of a clean build's
# time. Without it the debug information keeps lines, functions and types, and
# a debugger shows fewer locals in optimized code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(korvane_common INTERFACE -fno-var-tracking-assignments)
    # A unit includes its sources, so GCC takes each for a header and warns of a class with
    # a name of its own for the whole program that holds a type of the source's anonymous
    # namespace: a source's own classes belong in that namespace too, where no other
    # source's class of the same name can take their place.
    target_compile_options(korvane_common INTERFACE -Wsubobject-linkage)
endif()

# How much debug information a tree carries: "full" (the default) or "lines", line tables and
# function names, all a backtrace or a sanitizer report needs. Debug information never changes
# the code a compiler makes or the warnings it gives; it does make GCC's precompiled headers
# larger (206 MB in place of 172), and GCC maps the whole of one into each compile. With lines
# only a clean build of the GCC tree took 401 s in place of 471 s on two cores, so a tree built
# only to run the suite (CI's, .ci/run) takes lines.
set(KORVANE_DEBUG_INFO full CACHE STRING "Debug information: full or lines")
set_property(CACHE KORVANE_DEBUG_INFO PROPERTY STRINGS full lines)
if(KORVANE_DEBUG_INFO STREQUAL "lines")
    target_compile_options(korvane_common INTERFACE -g1)
elseif(NOT KORVANE_DEBUG_INFO STREQUAL "full")
    message(FATAL_ERROR "KORVANE_DEBUG_INFO is full or lines, not '${KORVANE_DEBUG_INFO}'")
endif()

# Every program links with lld where it is installed (scripts/setup installs it): a build
# links some 150 programs and a few large libraries, and lld links them in a quarter of
# the time GNU ld takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KORVANE_HAVE_LLD)
if(KORVANE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Sanitizer build (CI runs the suite once in it): -DKORVANE_SANITIZE=ON
option(KORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KORVANE_SANITIZE)
    target_compile_options(korvane_common INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(korvane_common INTERFACE -fsanitize=address,undefined)
    # Line tables and function names are all a sanitizer report needs. Full debug
    # information made each test program ~235 MB and the tree ~16 GB, enough to fill the
    # disk of a CI machine that builds three trees.
    target_compile_options(korvane_common INTERFACE -g1)
endif()

# ThreadSanitizer build (CI's optional lane, scripts/test tsan): -DKORVANE_TSAN=ON. It cannot be
# combined with AddressSanitizer. -O1 keeps the suite's run time within a few times the debug
# tree's; line tables are all a report needs.
option(KORVANE_TSAN "Build with ThreadSanitizer" OFF)
if(KORVANE_TSAN)
    if(KORVANE_SANITIZE)
        message(FATAL_ERROR "KORVANE_TSAN and KORVANE_SANITIZE cannot be combined")
    endif()
    target_compile_options(korvane_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
    target_link_options(korvane_common INTERFACE -fsanitize=thread)
    # Each program takes the clone that lets a started process share memory until it runs
    # (cmake/tsanclone.cpp), and the hook that drops the races of Qt's own hand-offs between
    # its threads (cmake/tsanqtreports.cpp); libraries do not, as a program's own definition
    # is the one used.
    add_library(korvane_tsanhooks OBJECT ${CMAKE_CURRENT_LIST_DIR}/tsanclone.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tsanqtreports.cpp)
    set_target_properties(korvane_tsanhooks PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(korvane_tsanhooks PRIVATE -fsanitize=thread -Wall -Wextra)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tsanqtreports.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=thread)
    target_sources(korvane_common INTERFACE
        $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:korvane_tsanhooks>>)
endif()

# libFuzzer build (clang only): -DKORVANE_FUZZ=ON. Our code gets coverage
# instrumentation and the sanitizers; the fuzz targets link the fuzzer runtime.
# Undefined behaviour aborts, as in the sanitizer build: a recoverable report would
# only be printed, and the fuzzer would go on as if the input had passed.
if(KORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KORVANE_FUZZ needs clang (CXX=clang++)")
    endif()
    target_compile_options(korvane_common INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(korvane_common INTERFACE -fsanitize=address,undefined)
    # A finding's report needs line tables only, as in the sanitizer build.
    target_compile_options(korvane_common INTERFACE -g1)
endif()

# korvane_loads_plugin(<target> <plugin>): <target> loads <plugin> at run time (the plugin
# links a large Qt library that start-up does not pay for), so building <target> builds the
# plugin too. Not in the fuzz tree: its targets load none.
function(korvane_loads_plugin target plugin)
    if(NOT KORVANE_FUZZ)
        add_dependencies(${target} ${plugin})
    endif()
endfunction()
