# Build cost: the Qt and test framework headers are parsed once per layer, not once per file.
# Off under a compiler launcher (ccache caches whole files, and a precompiled header defeats it).
if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(_pellar_pch_default OFF)
else()
    set(_pellar_pch_default ON)
endif()
option(PELLAR_PRECOMPILED_HEADERS "Share precompiled Qt headers between targets" ${_pellar_pch_default})

# A faster linker, when there is one: tests and tools link the same large libraries many times.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" PELLAR_HAVE_LLD)
if(PELLAR_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Data-side headers only: a library below the windows must not see a widget header, even here.
set(PELLAR_PCH_DATA
    <QString> <QStringList> <QList> <QHash> <QMap> <QSet> <QVariant> <QDate> <QDateTime>
    <QDir> <QFile> <QFileInfo> <QObject> <QPointer> <QRegularExpression>
    <QSqlDatabase> <QSqlQuery> <QSqlRecord> <QSqlError>
    <functional> <memory> <vector>)
set(PELLAR_PCH_UI ${PELLAR_PCH_DATA}
    <QWidget> <QDialog> <QApplication> <QPushButton> <QLabel> <QLineEdit> <QCheckBox> <QComboBox>
    <QVBoxLayout> <QHBoxLayout> <QTableView> <QHeaderView>)

if(PELLAR_PRECOMPILED_HEADERS)
    # Owners of the shared headers; a library reuses the one of its kind (same flags: all Qt
    # code is position independent, executables apart).
    # A header is used only where every macro it was made with is defined: the owners take the
    # Sql headers' folders, not the module's macro, which a library without Sql lacks.
    add_library(pellar_pch_data STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
    target_link_libraries(pellar_pch_data PRIVATE Qt6::Core)
    target_include_directories(pellar_pch_data PRIVATE $<TARGET_PROPERTY:Qt6::Sql,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(pellar_pch_data PRIVATE ${PELLAR_PCH_DATA})
    add_library(pellar_pch_ui STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
    target_link_libraries(pellar_pch_ui PRIVATE Qt6::Widgets)
    target_include_directories(pellar_pch_ui PRIVATE $<TARGET_PROPERTY:Qt6::Sql,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(pellar_pch_ui PRIVATE ${PELLAR_PCH_UI})
endif()

# A warning in the program's own code stops the build, so that none slips in unread. Files that
# CMake generates (moc's) are left to their generator.
option(PELLAR_WERROR "Warnings in the sources of src/ stop the build" ON)
function(pellar_warnings_as_errors)
    if(PELLAR_WERROR AND NOT PELLAR_SANITIZE)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Werror)
    endif()
endfunction()

# pellar_use_pch(<target> data|ui|tests)
function(pellar_use_pch target kind)
    if(PELLAR_PRECOMPILED_HEADERS AND TARGET pellar_pch_${kind})
        target_precompile_headers(${target} REUSE_FROM pellar_pch_${kind})
    endif()
endfunction()

# pellar_add_library(<name> [UI] SOURCES ... [LIBS ...])
# A static library of one folder; its headers are reached as "<folder>/<file>.h" from src/.
# UI marks a library of windows; any other may not reach a widget header.
function(pellar_add_library name)
    cmake_parse_arguments(ARG "UI" "" "SOURCES;LIBS" ${ARGN})
    list(FILTER ARG_SOURCES INCLUDE REGEX "\\.cpp$")
    if(NOT ARG_SOURCES)
        return() # a folder whose code has not landed yet
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    pellar_warnings_as_errors(${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    if(ARG_UI)
        pellar_use_pch(${name} ui)
    else()
        pellar_use_pch(${name} data)
        # Widget headers are out of reach without the Widgets link; the spelling with the module's
        # folder would still find them, so it is refused here.
        foreach(source ${ARG_SOURCES})
            file(STRINGS ${source} widget_includes REGEX "#include <Qt(Widgets|PrintSupport)/")
            if(widget_includes)
                message(FATAL_ERROR "${source}: a library without windows includes ${widget_includes}")
            endif()
        endforeach()
    endif()
endfunction()

# pellar_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [PLATFORM <qpa>])
# One GoogleTest executable, registered with CTest test by test. PLATFORM: the Qt platform the
# tests run on (default "offscreen"; "offscreen:configfile=..." gives it other screens).
function(pellar_add_test name)
    cmake_parse_arguments(ARG "" "PLATFORM" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_PLATFORM)
        set(ARG_PLATFORM offscreen)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} pellar_test_main GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        PELLAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        PELLAR_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
    # Tests are read in a debugger seldom: line tables are enough, and they link much faster.
    if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
        target_compile_options(${name} PRIVATE -g1)
    endif()
    pellar_use_pch(${name} tests)
    include(GoogleTest)
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM}" LABELS "${ARG_LABELS}"
        DISCOVERY_TIMEOUT 60)
endfunction()

# pellar_add_tests(<name> [LIBS ...] [LABELS ...])
# Every tst_*.cpp of the calling folder in one executable: one link per library, not per class.
# The CTest names stay those of the test cases.
function(pellar_add_tests name)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    if(sources)
        pellar_add_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endif()
endfunction()

# Adds every listed subfolder that exists, so a subsystem joins the build when its folder lands.
function(pellar_add_subdirectories)
    foreach(dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
