# The music plane's songs, covers and banners, made with GStreamer at build time: each song
# is a short melody (square-ish tones one after another) in Ogg/Vorbis; no outside recordings.
set(music_media ${CMAKE_CURRENT_BINARY_DIR}/music_media)
# Note frequencies in Hz, played twice each.
set(music_melodies
    "523 587 659 523 659 784 659 587"
    "392 440 494 392 587 494 440 392"
    "330 392 440 523 440 392 330 294"
    "440 523 587 659 587 523 494 440"
    "262 330 392 523 392 330 262 196"
    "349 440 523 440 587 523 440 349")
set(music_files)
set(melody_no 0)
foreach(melody IN LISTS music_melodies)
    math(EXPR melody_no "${melody_no} + 1")
    set(out ${music_media}/melody-${melody_no}.ogg)
    string(REPLACE " " ";" notes "${melody} ${melody}")
    set(args concat name=c ! audioconvert ! audioresample ! vorbisenc quality=0.1 ! oggmux
        ! filesink location=${out})
    set(wave 0)
    math(EXPR wave "${melody_no} % 3")
    foreach(freq IN LISTS notes)
        list(APPEND args audiotestsrc wave=${wave} freq=${freq} volume=0.25 num-buffers=20 ! c.)
    endforeach()
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${music_media}
        COMMAND ${VT_GST_LAUNCH} -q ${args}
        VERBATIM)
    list(APPEND music_files ${out})
endforeach()
# Covers look like covers: a colour gradient with the title of the song, album, sheet or
# singer, one picture each. Related pictures share a colour
# (the seed's cover number). Without the text element (GStreamer's pango plugin) they are
# colour alone.
find_program(VT_GST_INSPECT gst-inspect-1.0)
set(no_textoverlay 1)
if(VT_GST_INSPECT)
    execute_process(COMMAND ${VT_GST_INSPECT} --exists textoverlay
        RESULT_VARIABLE no_textoverlay OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT no_textoverlay EQUAL 0)
    message(STATUS "No textoverlay (gstreamer1.0-x): the demo's music covers carry no titles")
endif()
# Light and deep end of each gradient (ARGB).
set(cover_colours
    0xff3a8ee0:0xff0b1f4a 0xffe0703a:0xff5a1634 0xff4cc38a:0xff0e3b3a
    0xffb36ae0:0xff2a1450 0xffe0b23a:0xff5a3210 0xffe05a7a:0xff3a0e2a)
set(music_seed ${CMAKE_CURRENT_SOURCE_DIR}/music_seed.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${music_seed})
file(READ ${music_seed} music_seed_text)
# vt_music_picture(<file> <width> <height> <colour number> <title> <title size> [<corner mark>])
function(vt_music_picture name width height colour title size)
    set(out ${music_media}/${name})
    math(EXPR slot "(${colour} - 1) % 6")
    if(slot LESS 0)
        set(slot 0)
    endif()
    list(GET cover_colours ${slot} pair)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 light)
    list(GET pair 1 deep)
    set(args videotestsrc num-buffers=1 pattern=gradient foreground-color=${light}
        background-color=${deep} ! video/x-raw,width=${width},height=${height})
    if(no_textoverlay EQUAL 0)
        # Sizes in points on the picture itself, not scaled to a 640-wide frame.
        list(APPEND args ! textoverlay "text=${title}" "font-desc=Noto Sans CJK SC Bold ${size}"
            auto-resize=false valignment=center halignment=center line-alignment=center wrap-mode=word
            shaded-background=false draw-shadow=true)
        if(ARGC GREATER 6)
            list(APPEND args ! textoverlay "text=${ARGV6}" "font-desc=Noto Sans 9"
                auto-resize=false valignment=bottom halignment=right)
        endif()
    endif()
    list(APPEND args ! jpegenc ! filesink location=${out})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${music_media}
        COMMAND ${VT_GST_LAUNCH} -q ${args}
        DEPENDS ${music_seed}
        VERBATIM)
    set(music_files ${music_files} ${out} PARENT_SCOPE)
endfunction()
foreach(kind IN ITEMS song album sheet singer)
    if(kind STREQUAL "singer")
        set(colour_key avatar)
    else()
        set(colour_key cover)
    endif()
    string(JSON n LENGTH "${music_seed_text}" ${kind}s)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
        string(JSON id GET "${music_seed_text}" ${kind}s ${i} id)
        string(JSON title GET "${music_seed_text}" ${kind}s ${i} name)
        string(JSON colour GET "${music_seed_text}" ${kind}s ${i} ${colour_key})
        vt_music_picture(${kind}-${id}.jpg 300 300 ${colour} "${title}" 30 Tunora)
    endforeach()
endforeach()
# The banners show their titles on the page: their pictures carry the service's name.
string(JSON n LENGTH "${music_seed_text}" banners)
math(EXPR last "${n} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${music_seed_text}" banners ${i} image)
    math(EXPR colour "${i} + 2")
    vt_music_picture(${name} 750 300 ${colour} "♪ Tunora" 48)
endforeach()
qt_add_resources(vt_test_backend vt_test_backend_music
    PREFIX /vantorell-backend/music
    BASE ${music_media}
    FILES ${music_files})
