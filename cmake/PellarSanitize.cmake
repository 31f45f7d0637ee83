# PELLAR_SANITIZE=ON: AddressSanitizer and UndefinedBehaviorSanitizer in every target; any undefined
# behaviour stops the program. Every executable carries its default sanitizer options (and the leak
# suppressions), so test discovery, ctest and the end-to-end runs need no environment.
option(PELLAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PELLAR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Called once every target exists.
function(pellar_sanitize_executables)
    if(NOT PELLAR_SANITIZE)
        return()
    endif()
    set(_options ${CMAKE_SOURCE_DIR}/cmake/sanitize/options.cpp)
    set(dirs ${CMAKE_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                target_sources(${target} PRIVATE ${_options})
                set_property(SOURCE ${_options} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS
                    PELLAR_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/cmake/sanitize/lsan.supp")
            endif()
        endforeach()
    endwhile()
endfunction()
