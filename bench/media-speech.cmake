# Spoken announcements: from a press of 送り to the first sample of speech on
# the mixer, and the Japanese reading alone.
zuv_add_bench(media_speech_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpeechBench.cpp LIBS media platform)
