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
