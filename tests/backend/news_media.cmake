# The news covers, made with GStreamer at build time as the music covers are (music_media.cmake
# finds the text element and names the colours): a colour gradient with a topic word, as a
# news site's thumbnails look, one picture per topic; "news.jpg" is the one a shared news card
# in the demo chats shows.
set(news_cover_topics 科技 数码 互联网 财经 汽车 游戏 开源 人工智能)
set(news_cover_files)
# vt_news_cover(<file> <colour number> <topic>)
function(vt_news_cover name colour topic)
    set(out ${demo_media}/${name})
    math(EXPR slot "(${colour} - 1) % 6")
    list(GET cover_colours ${slot} pair)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 light)
    list(GET pair 1 deep)
    set(args videotestsrc num-buffers=1 pattern=gradient foreground-color=${light}
        background-color=${deep} ! video/x-raw,width=400,height=300)
    if(no_textoverlay EQUAL 0)
        list(APPEND args ! textoverlay "text=${topic}" "font-desc=Noto Sans CJK SC Bold 40"
            auto-resize=false valignment=center halignment=center shaded-background=false
            draw-shadow=true
            ! textoverlay "text=Vantorell 资讯" "font-desc=Noto Sans CJK SC 11"
            auto-resize=false valignment=bottom halignment=right)
    endif()
    list(APPEND args ! jpegenc ! filesink location=${out})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${demo_media}
        COMMAND ${VT_GST_LAUNCH} -q ${args}
        VERBATIM)
    set(news_cover_files ${news_cover_files} ${out} PARENT_SCOPE)
endfunction()
set(topic_no 0)
foreach(topic IN LISTS news_cover_topics)
    math(EXPR topic_no "${topic_no} + 1")
    vt_news_cover(news-${topic_no}.jpg ${topic_no} ${topic})
endforeach()
vt_news_cover(news.jpg 5 资讯)
qt_add_resources(vt_test_backend vt_test_backend_news
    PREFIX /vantorell-backend/media
    BASE ${demo_media}
    FILES ${news_cover_files})
