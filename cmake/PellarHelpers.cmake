# pellar_add_library(<name> SOURCES ... [LIBS ...])
# A static library of one folder; its headers are reached as "<folder>/<file>.h" from src/.
function(pellar_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    list(FILTER ARG_SOURCES INCLUDE REGEX "\\.cpp$")
    if(NOT ARG_SOURCES)
        return() # a folder whose code has not landed yet
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# pellar_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable, registered with CTest test by test.
function(pellar_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} pellar_test_main GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        PELLAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        PELLAR_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
    include(GoogleTest)
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every listed subfolder that exists, so a subsystem joins the build when its folder lands.
function(pellar_add_subdirectories)
    foreach(dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
