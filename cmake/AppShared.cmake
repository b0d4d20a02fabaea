# vt_use_app_shared(<sources-var> <libs-var>)
# For test and benchmark programs: replaces the area libraries (and vt_assets) in <libs-var> with
# vt_app_shared, the app built once as a shared library with every symbol visible, and drops
# the engine's sources from <sources-var> (that library has them). A program that links the
# product library (vantorell_app, or vt_host on top of it) is left as it is: two copies of the
# app in one process would register its QML types twice.
function(vt_use_app_shared sources_var libs_var)
    if("vantorell_app" IN_LIST ${libs_var} OR "vt_host" IN_LIST ${libs_var})
        return()
    endif()
    get_property(app_libs GLOBAL PROPERTY VT_APP_SHARED_LIBS)
    set(libs vt_app_shared)
    foreach(lib IN LISTS ${libs_var})
        if(NOT lib IN_LIST app_libs)
            list(APPEND libs ${lib})
        endif()
    endforeach()
    set(sources)
    foreach(source IN LISTS ${sources_var})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT path STREQUAL "${PROJECT_SOURCE_DIR}/app/engine.cpp")
            list(APPEND sources ${source})
        endif()
    endforeach()
    set(${sources_var} ${sources} PARENT_SCOPE)
    set(${libs_var} ${libs} PARENT_SCOPE)
endfunction()
