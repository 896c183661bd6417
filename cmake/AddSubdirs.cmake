# vorn_add_child_dirs(): adds every direct sub-folder of the current source
# folder that has a CMakeLists.txt, so that each component owns its own folder.
function(vorn_add_child_dirs)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
