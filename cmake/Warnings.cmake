# Warnings on for our own targets; third-party headers come in as system includes.
add_library(vt_warnings INTERFACE)
target_compile_options(vt_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wno-missing-field-initializers>)

# A QCoro::Task started and dropped loses its failure: our sources see the type as
# [[nodiscard]] (app/core/util/task_nodiscard.h, included ahead of each of them) and a dropped
# one fails the build. Only the app and the host: the tests' precompiled header must come first.
add_library(vt_task_checks INTERFACE)
target_compile_options(vt_task_checks INTERFACE
    "$<$<CXX_COMPILER_ID:GNU,Clang>:SHELL:-include ${PROJECT_SOURCE_DIR}/app/core/util/task_nodiscard.h>"
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror=unused-result>)

# vt_startup_sections(<target>): each function and each constant in a section of its own, so
# the app library's link can lay out the code that runs at start-up together (its start-up
# order, app/CMakeLists.txt). The kernel maps 64 kB around every page first touched: with each
# object's functions in one block, the few hundred that run at start kept nearly all of the
# library's code resident.
function(vt_startup_sections target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    endif()
endfunction()

# vt_add_area(<target> [SOURCES ...] [LIBS ...])
# One static library per area folder, linked whole into the vantorell_app shared library.
set_property(GLOBAL PROPERTY VT_AREAS "")
function(vt_add_area target)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT A_SOURCES)
        file(GLOB A_SOURCES CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    add_library(${target} STATIC ${A_SOURCES})
    vt_unity_sources(${target} ${A_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(${target} PUBLIC ${A_LIBS} PRIVATE vt_warnings vt_task_checks)
    vt_startup_sections(${target})
    set_property(GLOBAL APPEND PROPERTY VT_AREAS ${target})
endfunction()

# vt_add_qml_area(<target> URI <uri> [QML_FILES ...] [SOURCES ...] [RESOURCES ...] [LIBS ...]
#                 [DEPENDENCIES <uri> ...])
# DEPENDENCIES names the modules whose C++ types this module's properties use (for qmllint).
# A feature or kit folder: a static library with its QML module (plugin linked statically).
function(vt_add_qml_area target)
    cmake_parse_arguments(A "" "URI" "QML_FILES;SOURCES;RESOURCES;LIBS;DEPENDENCIES" ${ARGN})
    add_library(${target} STATIC)
    string(REPLACE "." "/" uri_path "${A_URI}")
    qt_add_qml_module(${target}
        OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
        URI ${A_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        DEPENDENCIES QtQuick ${A_DEPENDENCIES}
        QML_FILES ${A_QML_FILES}
        SOURCES ${A_SOURCES}
        RESOURCES ${A_RESOURCES}
        NO_GENERATE_PLUGIN_SOURCE
    )
    vt_qml_cache_settings(${target})
    vt_qml_plugin_init_settings(${target})
    vt_qml_plugin_class(${target})
    vt_unity_sources(${target} ${A_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(${target} PUBLIC ${A_LIBS} Qt6::Quick Qt6::Qml PRIVATE vt_warnings
        vt_task_checks)
    vt_startup_sections(${target})
    set_property(GLOBAL APPEND PROPERTY VT_AREAS ${target} ${target}plugin)
    string(REPLACE "." "_" plugin_class "${A_URI}Plugin")
    set_property(GLOBAL APPEND PROPERTY VT_QML_PLUGINS ${plugin_class})
endfunction()
