# The route editor's window with a route at the format's limits: opening it
# and an edit with its repaint.
zuv_add_bench(editor_window_bench WINDOWS SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditorWindowBench.cpp LIBS editorui)
