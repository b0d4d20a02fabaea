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
set(cover_patterns ball pinwheel spokes circular gradient checkers-8)
set(cover_no 0)
foreach(pattern IN LISTS cover_patterns)
    math(EXPR cover_no "${cover_no} + 1")
    set(out ${music_media}/cover-${cover_no}.jpg)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${music_media}
        COMMAND ${VT_GST_LAUNCH} -q videotestsrc num-buffers=1 pattern=${pattern}
            ! video/x-raw,width=300,height=300 ! jpegenc ! filesink location=${out}
        VERBATIM)
    list(APPEND music_files ${out})
endforeach()
foreach(banner IN ITEMS "1;bar" "2;smpte75")
    list(GET banner 0 n)
    list(GET banner 1 pattern)
    set(out ${music_media}/banner-${n}.jpg)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${music_media}
        COMMAND ${VT_GST_LAUNCH} -q videotestsrc num-buffers=1 pattern=${pattern}
            ! video/x-raw,width=750,height=300 ! jpegenc ! filesink location=${out}
        VERBATIM)
    list(APPEND music_files ${out})
endforeach()
qt_add_resources(vt_test_backend vt_test_backend_music
    PREFIX /vantorell-backend/music
    BASE ${music_media}
    FILES ${music_files})
