# Stop-name strip: drawing one dot cell, laying out names, and the processor
# time a scrolling name costs.
zuv_add_bench(controls_chimei_bench WINDOWS SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ChimeiBench.cpp
              LIBS controls companion Qt6::Widgets)
