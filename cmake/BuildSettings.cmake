# Build settings that keep a full build and its tree small.

# Debug info: line tables by default, enough for backtraces with files and lines; full debug
# info (types and locals, for a debugger) costs a fifth more compile time and four times the
# object size. VANTORELL_DEBUG_INFO=full brings it back.
set(VANTORELL_DEBUG_INFO "lines" CACHE STRING "Debug info of RelWithDebInfo builds: lines or full")
set_property(CACHE VANTORELL_DEBUG_INFO PROPERTY STRINGS lines full)
if(VANTORELL_DEBUG_INFO STREQUAL "lines")
    foreach(lang C CXX)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2"
            CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    endforeach()
endif()

# Linking: lld when the compiler can use it (several times faster than ld.bfd on the large app
# libraries), and thin archives, so the areas' objects are not copied again into their .a.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VT_HAVE_LLD)
if(VT_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# QML: qmlcachegen turns every QML file into C++. Compiling its bindings to C++ ahead of time
# (AOT) makes each file several times larger and costs about a third of a cold build; without
# it the files carry the same byte code, which the engine runs (and JIT-compiles when hot).
# Release builds keep AOT; other builds (the RelWithDebInfo tree of scripts/build and the tests)
# keep byte code only. -DVANTORELL_QML_AOT=ON|OFF overrides either.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(vt_qml_aot_default ON)
else()
    set(vt_qml_aot_default OFF)
endif()
option(VANTORELL_QML_AOT "Compile QML bindings to C++ ahead of time" ${vt_qml_aot_default})

# vt_qml_cache_settings(<target>): after qt_add_qml_module. Every generated QML file includes the
# same QtQml headers, which cost more than its own content: they are compiled in groups, one
# translation unit per group (each file keeps its own namespace, so they never clash).
function(vt_qml_cache_settings target)
    if(NOT VANTORELL_QML_AOT)
        set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
        set(group_size 1000)
    else()
        set(group_size 6)
    endif()
    get_target_property(sources ${target} SOURCES)
    set(index 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "/\\.rcc/qmlcache/${target}_[^/]*\\.cpp$")
            math(EXPR group "${index} / ${group_size}")
            set_source_files_properties(${source} PROPERTIES UNITY_GROUP qmlcache_${group})
            math(EXPR index "${index} + 1")
        endif()
    endforeach()
    if(index GREATER 0)
        # Only the sources given a group above are merged; every other source stays on its own.
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endif()
endfunction()

# vt_qml_plugin_init_settings(<target>): after qt_add_qml_module. Qt gives a static QML plugin an
# object library whose one source imports the plugin (Q_IMPORT_PLUGIN), a translation unit that
# reads the QtCore headers for one line. The app library imports every module's plugin itself
# (engine.cpp, qml_plugin_imports.inc), and so do the test bundles; a program that links the
# areas on its own imports the modules it loads. The source is not compiled.
function(vt_qml_plugin_init_settings target)
    if(NOT TARGET ${target}plugin_init)
        return()
    endif()
    get_target_property(sources ${target}plugin_init SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "_init\\.cpp$")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}plugin_init
                PROPERTIES HEADER_FILE_ONLY ON)
        endif()
    endforeach()
endfunction()

# vt_qml_plugin_class(<target>): after qt_add_qml_module(... NO_GENERATE_PLUGIN_SOURCE). The
# plugin class Qt writes for a module (from Qt's own template) is compiled in the area library,
# in one of its unity batches, instead of alone in the plugin library, where it read the QtCore
# and QtQml headers for a dozen lines; the plugin library keeps an empty source. The area is
# compiled as a static plugin's code (QT_STATICPLUGIN: what moc writes for the plugin class).
function(vt_qml_plugin_class target)
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    get_target_property(class_name ${target}plugin QT_PLUGIN_CLASS_NAME)
    if(NOT uri OR NOT class_name)
        return()
    endif()
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" escaped_uri "${uri}")
    set(register_types qml_register_types_${escaped_uri})
    set(base ${target}_${class_name})
    set(qt_qml_plugin_class_name ${class_name})
    set(qt_qml_plugin_moc_include_name ${base}.moc)
    set(qt_qml_plugin_intro "extern void ${register_types}();\nQ_GHS_KEEP_REFERENCE(${register_types})")
    set(qt_qml_plugin_outro "")
    set(qt_qml_plugin_constructor_content
        "volatile auto registration = &${register_types};\n        Q_UNUSED(registration)")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${base}.cpp)
    configure_file(${__qt_qml_macros_module_base_dir}/Qt6QmlPluginTemplate.cpp.in ${source} @ONLY)
    target_sources(${target} PRIVATE ${source})
    target_compile_definitions(${target} PRIVATE QT_STATICPLUGIN)
    # moc of a tree built before the class moved here reads the new source too.
    set_target_properties(${target} PROPERTIES VT_QML_PLUGIN_SOURCE ${source})
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${source})
    # That dependency is order-only under Ninja: a tree whose autogen step never read the source
    # loses its stamp once, so the step runs again and writes the source's .moc.
    set(autogen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
    if(EXISTS ${autogen_dir}/deps)
        file(READ ${autogen_dir}/deps autogen_deps)
        string(FIND "${autogen_deps}" "${source}" read_at)
        if(read_at EQUAL -1)
            file(REMOVE ${autogen_dir}/timestamp)
        endif()
    endif()
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}plugin_empty.cpp)
    file(CONFIGURE OUTPUT ${empty}
        CONTENT "// The plugin class is compiled in the area library (vt_qml_plugin_class).\n")
    target_sources(${target}plugin PRIVATE ${empty})
endfunction()

# Unity build of the areas: each area's sources are compiled in batches, one translation unit
# per batch, so the Qt and QCoro headers that every source includes are read once per batch.
# What is generated from the area's headers joins its last batch: the QML type registrations
# and the meta-object code (mocs_compilation.cpp, see vt_autogen_settings), which would each
# read those headers again on their own. File-local names (anonymous namespace, static) must be
# unique within an area: a clash shows as a redefinition error in a unity_src_*.cxx file.
# -DVANTORELL_UNITY_BUILD=OFF compiles every source alone.
option(VANTORELL_UNITY_BUILD "Compile each area's sources in batches" ON)
set(VANTORELL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# vt_unity_sources(<target> <source>...): puts the target's own .cpp sources into unity batches.
function(vt_unity_sources target)
    if(NOT VANTORELL_UNITY_BUILD)
        return()
    endif()
    set(batched)
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(path MATCHES "\\.cpp$")
            list(APPEND batched ${path})
        endif()
    endforeach()
    get_target_property(plugin_source ${target} VT_QML_PLUGIN_SOURCE)
    if(plugin_source)
        list(APPEND batched ${plugin_source})
    endif()
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    if(uri)
        # Named as qt_add_qml_module names it; written by qmltyperegistrar at build time.
        string(TOLOWER "${target}_qmltyperegistrations.cpp" registrations)
        list(APPEND batched ${CMAKE_CURRENT_BINARY_DIR}/${registrations})
    endif()
    list(LENGTH batched count)
    if(count EQUAL 0)
        return()
    endif()
    set(index 0)
    foreach(path IN LISTS batched)
        math(EXPR group "${index} / ${VANTORELL_UNITY_BATCH}")
        set_source_files_properties(${path} PROPERTIES UNITY_GROUP src_${group})
        math(EXPR index "${index} + 1")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP
        VT_UNITY_LAST_GROUP src_${group})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # In a batch every source but the first counts as an included file, so GCC takes a
        # coroutine frame holding a file-local lambda for a header type that leaks it.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(uri AND NOT VANTORELL_QML_AOT)
        vt_qml_cache_join(${target} src_${group})
    endif()
endfunction()

# vt_qml_cache_join(<target> <group>): the byte code of a QML module (no C++ of its own without
# AOT) and its cache loader join the module's last unity batch: on their own they were two
# translation units that each read the QtQml headers for a few kilobytes of data. The loader is
# made for an object library of Qt's (<target>_qmlcache), which is left without a source; in the
# area library it is linked whole like the rest, and kept wherever the type registrations beside
# it are.
function(vt_qml_cache_join target group)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "/\\.rcc/qmlcache/${target}_[^/]*\\.cpp$")
            set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${group})
        endif()
    endforeach()
    set(loader ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/${target}_qmlcache_loader.cpp)
    if(NOT TARGET ${target}_qmlcache)
        return()
    endif()
    get_target_property(loader_sources ${target}_qmlcache SOURCES)
    if(NOT loader IN_LIST loader_sources)
        return()
    endif()
    set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmlcache_loader_joined.cpp)
    file(CONFIGURE OUTPUT ${wrapper} CONTENT "#include \"${loader}\"\n")
    # Listed as a header of the area too: its batch then waits for qmlcachegen to write it.
    target_sources(${target} PRIVATE ${wrapper} ${loader})
    set_source_files_properties(${loader} PROPERTIES HEADER_FILE_ONLY ON SKIP_AUTOGEN ON)
    set_source_files_properties(${wrapper} PROPERTIES UNITY_GROUP ${group} SKIP_AUTOGEN ON)
endfunction()

# moc: run through cmake/moc-own-headers, which passes on only the project's include folders, so
# moc no longer reads the Qt headers behind every class (about five CPU-seconds a header). What
# moc learns from those headers comes instead from two small headers made here: the QML macros
# (and the interfaces and plugin IID the project uses) from Qt's own headers, and the Qt classes
# and types moc knows about (cmake/moc_knowledge.py). -DVANTORELL_MOC_OWN_HEADERS=OFF runs moc
# as CMake finds it.
option(VANTORELL_MOC_OWN_HEADERS "Run moc on the project's own headers only" ON)
find_package(Python3 COMPONENTS Interpreter)
if(VANTORELL_MOC_OWN_HEADERS AND NOT Python3_Interpreter_FOUND)
    message(STATUS "moc reads every header: no python3 to list what it needs from Qt's")
    set(VANTORELL_MOC_OWN_HEADERS OFF)
endif()
if(VANTORELL_MOC_OWN_HEADERS)
    get_target_property(vt_moc_real Qt6::moc IMPORTED_LOCATION)
    set(vt_moc_modules Core Gui Network Qml Quick QuickControls2 Test Multimedia WebSockets DBus
        Svg Concurrent HttpServer Widgets)
    set(vt_moc_include_dirs)
    set(vt_moc_defines)
    set(vt_moc_all_qt "")
    foreach(module IN LISTS vt_moc_modules)
        if(NOT TARGET Qt6::${module})
            find_package(Qt6 COMPONENTS ${module} QUIET)
        endif()
        if(TARGET Qt6::${module})
            get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
            list(APPEND vt_moc_include_dirs ${dirs})
            string(TOUPPER ${module} upper)
            if(module STREQUAL "Test")
                set(upper TESTLIB)
            endif()
            list(APPEND vt_moc_defines -DQT_${upper}_LIB)
            string(APPEND vt_moc_all_qt "#include <Qt${module}>\n")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES vt_moc_include_dirs)
    list(TRANSFORM vt_moc_include_dirs PREPEND -I)
    get_target_property(vt_qml_dirs Qt6::Qml INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(vt_qml_integration_dirs Qt6::QmlIntegration INTERFACE_INCLUDE_DIRECTORIES)
    find_file(VT_QQMLINTEGRATION_H qqmlintegration.h PATHS ${vt_qml_integration_dirs}
        NO_DEFAULT_PATH REQUIRED)
    set(vt_moc_qt_headers)
    # The QML macros, the interfaces the project's classes implement, and the plugins' IID.
    foreach(header qqmlregistration.h qqmlparserstatus.h qqmlextensioninterface.h)
        find_file(vt_found ${header} PATHS ${vt_qml_dirs} NO_DEFAULT_PATH NO_CACHE REQUIRED)
        string(APPEND vt_moc_qt_headers "#include \"${vt_found}\"\n")
        unset(vt_found)
    endforeach()

    set(vt_moc_dir ${CMAKE_BINARY_DIR}/moc-own-headers.dir)
    set(vt_moc_knowledge ${vt_moc_dir}/qt_knowledge.h)
    # Hashed: the include list holds newlines, which a cache entry cannot keep, and a value
    # that never compares equal would rewrite the header (and so re-run every moc) on each
    # configure.
    string(SHA256 vt_moc_inputs "${Qt6_VERSION};${vt_moc_all_qt};${CMAKE_CXX_COMPILER}")
    if(NOT EXISTS ${vt_moc_knowledge} OR NOT VT_MOC_KNOWLEDGE_INPUTS STREQUAL vt_moc_inputs)
        file(MAKE_DIRECTORY ${vt_moc_dir})
        file(WRITE ${vt_moc_dir}/all_qt.h "${vt_moc_all_qt}")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dM -E -c
                ${CMAKE_ROOT}/Modules/CMakeCXXCompilerABI.cpp
            OUTPUT_FILE ${vt_moc_dir}/predefs.h COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${vt_moc_real} -E ${vt_moc_defines} -DQT_NO_DEBUG
                --include ${vt_moc_dir}/predefs.h ${vt_moc_include_dirs}
                ${vt_moc_dir}/all_qt.h -o ${vt_moc_dir}/all_qt.i COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/moc_knowledge.py
                ${vt_moc_dir}/all_qt.i ${vt_moc_knowledge}.new COMMAND_ERROR_IS_FATAL ANY)
        # Same knowledge, same file time: the mocs that read it stay up to date.
        file(COPY_FILE ${vt_moc_knowledge}.new ${vt_moc_knowledge} ONLY_IF_DIFFERENT)
        file(REMOVE ${vt_moc_dir}/all_qt.i ${vt_moc_knowledge}.new)
        set(VT_MOC_KNOWLEDGE_INPUTS "${vt_moc_inputs}" CACHE INTERNAL "")
    endif()

    set(vt_moc_macros ${vt_moc_dir}/moc_macros.h)
    file(CONFIGURE OUTPUT ${vt_moc_macros} CONTENT [[
// Made by cmake/BuildSettings.cmake: what moc needs from the Qt headers it no longer reads.
#define QT_BEGIN_NAMESPACE
#define QT_END_NAMESPACE
#define QT_PREPEND_NAMESPACE(name) ::name
#include "@VT_QQMLINTEGRATION_H@"
@vt_moc_qt_headers@#include "@vt_moc_knowledge@"
#include "@vt_moc_dir@/predefs.h"
]] @ONLY)
    set(vt_moc_command ${vt_moc_dir}/moc)
    file(CONFIGURE OUTPUT ${vt_moc_command} CONTENT [[
#!/bin/sh
exec "@PROJECT_SOURCE_DIR@/cmake/moc-own-headers" "@vt_moc_real@" "@vt_moc_macros@" "@PROJECT_SOURCE_DIR@" "@PROJECT_BINARY_DIR@" "$@"
]] @ONLY)
    file(CHMOD ${vt_moc_command} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

# vt_needs_autogen(<target> <var>): whether moc (or uic) has anything to read in the target. Qt
# gives every QML module helper targets (its plugin's import, resources, the QML cache loader)
# which inherit AUTOMOC but hold no class: each still paid an autogen step. The module's own
# target always keeps it (its type registrations are made from moc's output).
function(vt_needs_autogen target var)
    set(${var} TRUE PARENT_SCOPE)
    get_target_property(options ${target} AUTOMOC_MOC_OPTIONS)
    if(options AND "--output-json" IN_LIST options)
        return()
    endif()
    get_target_property(plugin_init ${target} _is_qt_plugin_init_target)
    if(plugin_init)
        # Its one generated source imports the plugin: Q_IMPORT_PLUGIN needs no moc.
        set(${var} FALSE PARENT_SCOPE)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(compiled FALSE)
    set(macros "Q_OBJECT|Q_GADGET|Q_GADGET_EXPORT|Q_NAMESPACE|Q_NAMESPACE_EXPORT|Q_PLUGIN_METADATA")
    set(pattern "^[ \t]*(${macros})|#[ \t]*include[ \t]*[\"<]([^\">]*/)?(moc_[^\">/]*\\.cpp|[^\">]*\\.moc|ui_[^\">/]*\\.h)[\">]")
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            return()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        if(path MATCHES "\\.ui$")
            return()
        endif()
        if(NOT path MATCHES "\\.(cpp|cxx|cc|c\\+\\+|h|hpp|hxx|hh|h\\+\\+)$")
            continue()
        endif()
        set(compiled TRUE)
        get_source_file_property(skip_moc ${path} TARGET_DIRECTORY ${target} SKIP_AUTOMOC)
        get_source_file_property(skip_gen ${path} TARGET_DIRECTORY ${target} SKIP_AUTOGEN)
        if(skip_moc OR skip_gen)
            continue()
        endif()
        # moc also reads the header beside a source.
        get_filename_component(dir ${path} DIRECTORY)
        get_filename_component(stem ${path} NAME_WLE)
        set(files ${path})
        foreach(ext h hpp hxx hh)
            if(EXISTS ${dir}/${stem}.${ext})
                list(APPEND files ${dir}/${stem}.${ext})
            endif()
        endforeach()
        foreach(file IN LISTS files)
            if(NOT EXISTS ${file})
                # Written at build time: what Qt's resource and QML compilers write into .rcc/
                # holds no class; anything else may.
                if(file MATCHES "/\\.rcc/")
                    continue()
                endif()
                return()
            endif()
            file(STRINGS ${file} hits REGEX "${pattern}" LIMIT_COUNT 1)
            if(hits)
                return()
            endif()
        endforeach()
    endforeach()
    # A library whose objects all come from elsewhere (Qt's resource objects) keeps its one
    # source: mocs_compilation.cpp.
    if(compiled)
        set(${var} FALSE PARENT_SCOPE)
    endif()
endfunction()

# vt_autogen_settings(): run once all folders are read. A target with nothing for moc loses its
# autogen step; every other target with AUTOMOC gets the moc command above (whose macros header
# holds the compiler's predefined macros, made once, so each autogen step no longer runs the
# compiler to write its own moc_predefs.h); an area built in unity batches compiles its
# meta-object code in its last batch instead of in a translation unit of its own.
function(vt_autogen_settings)
    set(dirs ${PROJECT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(automoc ${target} AUTOMOC)
            if(NOT automoc)
                continue()
            endif()
            vt_needs_autogen(${target} needed)
            if(NOT needed)
                set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
                continue()
            endif()
            if(VANTORELL_MOC_OWN_HEADERS)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${vt_moc_command}
                    AUTOMOC_COMPILER_PREDEFINES OFF)
            endif()
            get_target_property(group ${target} VT_UNITY_LAST_GROUP)
            if(group)
                # CMake keeps mocs_compilation.cpp out of unity batches: a source of our own
                # includes it there, and the file itself is no longer compiled.
                get_target_property(binary_dir ${target} BINARY_DIR)
                get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
                if(NOT autogen_dir)
                    set(autogen_dir ${binary_dir}/${target}_autogen)
                endif()
                set(mocs ${autogen_dir}/mocs_compilation.cpp)
                set(wrapper ${binary_dir}/${target}_mocs.cpp)
                file(CONFIGURE OUTPUT ${wrapper} CONTENT "#include \"${mocs}\"\n")
                target_sources(${target} PRIVATE ${wrapper})
                set_source_files_properties(${mocs} TARGET_DIRECTORY ${target}
                    PROPERTIES HEADER_FILE_ONLY ON)
                set_source_files_properties(${wrapper} TARGET_DIRECTORY ${target}
                    PROPERTIES UNITY_GROUP ${group} SKIP_AUTOGEN ON)
            endif()
        endforeach()
    endwhile()
endfunction()
