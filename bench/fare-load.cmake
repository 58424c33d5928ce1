# Fare file: loading a full route of 301 stops into the table.
zuv_add_bench(fare_load_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FareLoadBench.cpp LIBS fare)
