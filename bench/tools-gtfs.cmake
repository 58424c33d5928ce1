# GTFS import: listing and converting a whole feed of a real operator's size.
zuv_add_bench(tools_gtfs_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/GtfsBench.cpp LIBS hy3tool)
