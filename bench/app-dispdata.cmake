# The fare board of one stop composed in the real windows (DispData).
zuv_add_bench(app_dispdata_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/DispDataBench.cpp LIBS app Qt6::Widgets)
target_compile_definitions(app_dispdata_bench PRIVATE ZUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(app_dispdata_bench ZeR4Iri)
