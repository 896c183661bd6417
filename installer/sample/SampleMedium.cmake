# The sample installation medium, built from installer/sample/ and the programs of
# this build into <build>/sample-medium/. Called once every target of the tree is
# known (deferred to the end of the top-level folder), since the medium carries
# programs from several folders.
function(vorn_sample_medium)
    if(NOT TARGET package_medium OR NOT TARGET setup)
        return()
    endif()
    set(src ${PROJECT_SOURCE_DIR}/installer/sample)
    set(payload ${CMAKE_BINARY_DIR}/sample-payload)
    set(medium ${CMAKE_BINARY_DIR}/sample-medium)

    if(TARGET change)
        set(change_file $<TARGET_FILE:change>)
        set(change_dep change)
    else()
        set(change_file ${src}/change_placeholder.sh)
        set(change_dep)
    endif()
    set(programs --program $<TARGET_FILE:setup>)
    set(program_deps setup)
    # The library goes by its unversioned name, which setup loads.
    if(TARGET vornFendra)
        list(APPEND programs --program $<TARGET_LINKER_FILE:vornFendra>)
        list(APPEND program_deps vornFendra)
    endif()
    if(TARGET regedit)
        list(APPEND programs --program $<TARGET_FILE:regedit>)
        list(APPEND program_deps regedit)
    endif()

    # The product icon as an icon theme below icons/, installed from there by setup.
    set(icon_src ${PROJECT_SOURCE_DIR}/installer/resources/icon)
    set(icon_commands COMMAND ${CMAKE_COMMAND} -E copy ${icon_src}/vorntest.svg
                              ${payload}/icons/hicolor/scalable/apps/vorntest.svg)
    set(icon_files ${icon_src}/vorntest.svg)
    foreach(size 16 24 32 48 64 128 256)
        list(APPEND icon_commands COMMAND ${CMAKE_COMMAND} -E copy ${icon_src}/vorntest-${size}.png
             ${payload}/icons/hicolor/${size}x${size}/apps/vorntest.png)
        list(APPEND icon_files ${icon_src}/vorntest-${size}.png)
    endforeach()

    add_custom_command(
        OUTPUT ${medium}/setup.ini
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${payload} ${medium}
        COMMAND make_sample_data ${payload}
        ${icon_commands}
        COMMAND ${CMAKE_COMMAND} -E copy ${change_file} ${payload}/bin/change
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vornprobe> ${payload}/vornprobe.so
        COMMAND package_medium --ini ${src}/setup.ini --payload ${payload} --out ${medium}
                --licence ${src}/license.txt --licence ${src}/license_en.txt ${programs}
                --method lzx:21
        DEPENDS make_sample_data vornprobe package_medium ${change_dep} ${program_deps}
                ${src}/setup.ini ${src}/license.txt ${src}/license_en.txt
                ${src}/change_placeholder.sh ${icon_files}
        COMMENT "Building the sample installation medium in ${medium}"
        VERBATIM)
    add_custom_target(sample_medium ALL DEPENDS ${medium}/setup.ini)
endfunction()
