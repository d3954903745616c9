# Start-up: from the company profile load to the main window shown, on a register of a million visits,
# with the splash's waits taken by a clock that moves a second per reading.
tb_add_bench(NAME shell_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_startup.cpp ${CMAKE_CURRENT_LIST_DIR}/data_visits.h
    LIBS tbshell visitor tbdata tbsetup PkgConfig::SQLCIPHER Qt6::Widgets)
# Start-up as a user waits for it: a process started, to its main window shown, the splash's own pauses
# taken out; beside a bare Qt main window started the same way.
add_executable(startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup_probe.cpp)
set_target_properties(startup_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/probes)
target_link_libraries(startup_probe PRIVATE tbshell)
add_executable(bare_window_probe ${CMAKE_CURRENT_LIST_DIR}/bare_window_probe.cpp)
set_target_properties(bare_window_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/probes)
target_link_libraries(bare_window_probe PRIVATE Qt6::Widgets)
tb_add_bench(NAME startup_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_process.cpp ${CMAKE_CURRENT_LIST_DIR}/data_visits.h
    LIBS tbdata tbsetup PkgConfig::SQLCIPHER Qt6::Core)
add_dependencies(startup_bench startup_probe bare_window_probe)
target_compile_definitions(startup_bench PRIVATE
    TB_STARTUP_PROBE="$<TARGET_FILE:startup_probe>" TB_BARE_WINDOW_PROBE="$<TARGET_FILE:bare_window_probe>")
