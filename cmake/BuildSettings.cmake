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
