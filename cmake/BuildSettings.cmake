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

# Unity build of the areas: each area's sources are compiled in batches, one translation unit
# per batch, so the Qt and QCoro headers that every source includes are read once per batch.
# A source whose file-local names (anonymous namespace, static, `using namespace`) clash with a
# neighbour's stays on its own: it goes into the list below. A clash shows as a redefinition
# error in a unity_src_*.cxx file. -DVANTORELL_UNITY_BUILD=OFF compiles every source alone.
option(VANTORELL_UNITY_BUILD "Compile each area's sources in batches" ON)
set(VANTORELL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
set(vt_unity_alone
    app/core/media/image_cache.cpp
    app/core/media/media_downloader.cpp
    app/core/store/credential_store.cpp
    app/core/store/keychain_vault.cpp
    app/core/text/link_policy.cpp
    app/core/text/link_text.cpp
    app/core/text/rich_text.cpp
    app/data/db/app_database.cpp
    app/data/db/contact_dao.cpp
    app/data/db/conversation_dao.cpp
    app/data/db/wal_checkpointer.cpp
    app/data/model/conversation.cpp
    app/data/model/global_config.cpp
    app/data/model/group_join_info.cpp
    app/data/model/message.cpp
    app/data/model/news_card.cpp
    app/data/model/user_detail.cpp
    app/data/store/cleared_chats_store.cpp
    app/data/store/conversation_id_set.cpp
    app/data/store/recent_emoji_notifier.cpp
    app/data/store/saved_accounts_store.cpp
    app/domain/call/call_machine.cpp
    app/domain/call/one_to_one_call_controller.cpp
    app/domain/message_actions/message_payloads.cpp
    app/domain/mine/app_update_flow.cpp
    app/domain/tunora/tunora_player.cpp
    app/features/chat/chat_content_actions.cpp
    app/features/chat/chat_controller.cpp
    app/features/chat/chat_message_actions.cpp
    app/features/chat/chat_record_context.cpp
    app/features/chat/chat_record_controller.cpp
    app/features/chat/chat_sending.cpp
    app/features/chat/composer_controller.cpp
    app/features/chat_panels/emoji_manage_controller.cpp
    app/features/chat_panels/more_panel_controller.cpp
    app/features/chat_panels/voice_record_controller.cpp
    app/features/group_card/group_card_controller.cpp
    app/features/group_card/group_member_picker_controller.cpp
    app/features/group_card/group_notice_controller.cpp
    app/features/group_members/group_member_admin.cpp
    app/features/group_members/group_members_controller.cpp
    app/features/media_viewer/image_preview_controller.cpp
    app/features/media_viewer/video_preview_controller.cpp
    app/features/mine/about_controller.cpp
    app/features/mine/accounts_controller.cpp
    app/features/mine/setting_controller.cpp
    app/features/news/news_list_page_controller.cpp
    app/features/people/friend_data_controller.cpp
    app/features/people/group_join_controller.cpp
    app/features/people/new_friends_controller.cpp
    app/features/people/user_detail_controller.cpp
    app/features/people/user_search_controller.cpp)
list(TRANSFORM vt_unity_alone PREPEND ${PROJECT_SOURCE_DIR}/)

# vt_unity_sources(<target> <source>...): puts the target's own .cpp sources into unity batches.
function(vt_unity_sources target)
    if(NOT VANTORELL_UNITY_BUILD)
        return()
    endif()
    set(batched)
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(path MATCHES "\\.cpp$" AND NOT path IN_LIST vt_unity_alone)
            list(APPEND batched ${path})
        endif()
    endforeach()
    list(LENGTH batched count)
    if(count LESS 2)
        return()
    endif()
    set(index 0)
    foreach(path IN LISTS batched)
        math(EXPR group "${index} / ${VANTORELL_UNITY_BATCH}")
        set_source_files_properties(${path} PROPERTIES UNITY_GROUP src_${group})
        math(EXPR index "${index} + 1")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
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
]] @ONLY)
    set(vt_moc_command ${vt_moc_dir}/moc)
    file(CONFIGURE OUTPUT ${vt_moc_command} CONTENT [[
#!/bin/sh
exec "@PROJECT_SOURCE_DIR@/cmake/moc-own-headers" "@vt_moc_real@" "@vt_moc_macros@" "@PROJECT_SOURCE_DIR@" "@PROJECT_BINARY_DIR@" "$@"
]] @ONLY)
    file(CHMOD ${vt_moc_command} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

# vt_moc_settings(): run once all folders are read; gives every target with AUTOMOC the command
# above.
function(vt_moc_settings)
    if(NOT VANTORELL_MOC_OWN_HEADERS)
        return()
    endif()
    set(dirs ${PROJECT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${vt_moc_command})
            endif()
        endforeach()
    endwhile()
endfunction()
