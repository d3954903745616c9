# Record maintenance: the dated purge of half of a register of a million visits, through the library and
# as the clerk runs it on the purge form (count, question, delete, refill of the list).
tb_add_bench(NAME maintenance_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_purge.cpp
    LIBS tbmaintenance visitor tbdata tbsetup PkgConfig::SQLCIPHER Qt6::Widgets)

# The purge list in the program itself, from the menu click to the painted list, on 4 and 1,000,000 visits.
add_executable(purge_probe ${CMAKE_CURRENT_LIST_DIR}/purge_probe.cpp)
set_target_properties(purge_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/probes)
target_link_libraries(purge_probe PRIVATE tbshell)
target_include_directories(purge_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})
tb_add_bench(NAME purge_click_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_click.cpp ${CMAKE_CURRENT_LIST_DIR}/data_visits.h
    LIBS tbdata tbsetup PkgConfig::SQLCIPHER Qt6::Core)
add_dependencies(purge_click_bench purge_probe)
target_compile_definitions(purge_click_bench PRIVATE TB_PURGE_PROBE="$<TARGET_FILE:purge_probe>")
