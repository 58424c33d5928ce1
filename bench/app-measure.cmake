# Whole-program measurements: start-up, a step, a scrolling stop name and the
# peak memory of a session, with the real windows (bench/run runs them).
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(zuv4-measure ${CMAKE_CURRENT_LIST_DIR}/measure/Measure.cpp)
target_include_directories(zuv4-measure PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zuv4-measure PRIVATE app Qt6::Test)
target_compile_definitions(zuv4-measure PRIVATE ZUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(zuv4-measure ZeR4Iri)
# The sample setup it starts from.
if(TARGET sample-settings)
  add_dependencies(zuv4-measure sample-settings)
endif()
