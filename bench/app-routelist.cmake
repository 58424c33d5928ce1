# 路線一覧 on a folder of 1,000 routes: opening it with the kept reading
# index, and building that index.
zuv_add_bench(app_routelist_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RouteListBench.cpp LIBS app Qt6::Widgets)
