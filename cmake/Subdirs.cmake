# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
# Folders grow by concern (shell/client, shell/ui, platform/ble, ...), each listing
# its own sources next to their headers.
function(korvane_add_subdirs)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Automoc scans a target's sources again only when one it scanned, or the CMakeLists.txt
# of the folder that defines the target, has changed (and the target's AUTOGEN_TARGET_DEPENDS
# only order its step). Sources that a subfolder adds (as above) change neither, so a new
# file's "moc_x.cpp" would be missing. When a target's list of sources differs from the
# one of the last configure, its automoc stamp is dropped and the build scans again.
# Every target's automoc also runs moc through cmake/moc.in, which gives moc the project's
# own include folders only.
# Call once, last, at the top level.
function(korvane_automoc_follows_sources)
    get_target_property(qt_moc Qt6::moc LOCATION)
    set(own_moc ${PROJECT_BINARY_DIR}/korvane-moc)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/moc.in ${own_moc} @ONLY)
    korvane_all_targets(targets)
    foreach(target ${targets})
        get_target_property(automoc ${target} AUTOMOC)
        get_target_property(type ${target} TYPE)
        if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${own_moc})
        get_target_property(sources ${target} SOURCES)
        string(SHA1 listed "${sources}")
        get_target_property(bindir ${target} BINARY_DIR)
        set(record ${bindir}/CMakeFiles/${target}_autogen.dir/sources.sha1)
        set(scanned "")
        if(EXISTS ${record})
            file(READ ${record} scanned)
        endif()
        if(NOT scanned STREQUAL listed)
            file(REMOVE ${bindir}/${target}_autogen/timestamp)
            file(WRITE ${record} ${listed})
        endif()
    endforeach()
endfunction()

# Every target defined in the current folder and the folders below it, into <out>.
function(korvane_all_targets out)
    set(all "")
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND all ${targets})
    endwhile()
    set(${out} ${all} PARENT_SCOPE)
endfunction()
