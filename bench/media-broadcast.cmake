# Broadcast file: loading a route's 500 announcements at a reset.
zuv_add_bench(media_broadcast_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/BroadcastBench.cpp LIBS media platform)
