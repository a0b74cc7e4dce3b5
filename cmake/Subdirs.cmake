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
