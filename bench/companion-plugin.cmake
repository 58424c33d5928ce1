# Ticket plug-ins: reading a .4SP file, drawing a ticket, encoding its bar
# code, and the whole drawing call the console makes at every stop.
zuv_add_bench(companion_plugin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/PluginBench.cpp
              LIBS companion companion_plugin Qt6::Gui)
target_compile_definitions(companion_plugin_bench PRIVATE ZUV_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/samples/plugins")
