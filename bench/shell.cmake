# Start-up: from the company profile load to the main window shown, on a register of a million visits,
# with the splash's waits taken by a clock that moves a second per reading.
tb_add_bench(NAME shell_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_startup.cpp ${CMAKE_CURRENT_LIST_DIR}/data_visits.h
    LIBS tbshell visitor tbdata tbsetup PkgConfig::SQLCIPHER Qt6::Widgets)
