# Settings file: encoding and decoding a full record, saving and loading it.
zuv_add_bench(settings_file_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SettingsFileBench.cpp LIBS settings)
