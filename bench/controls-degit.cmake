# Redrawing the seven-segment digit controls of the fare board.
zuv_add_bench(controls_degit_bench WINDOWS SOURCES ${CMAKE_CURRENT_LIST_DIR}/DegitBench.cpp LIBS controls)
