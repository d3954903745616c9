# Record maintenance: the dated purge of half of a register of a million visits, through the library and
# as the clerk runs it on the purge form (count, question, delete, refill of the list).
tb_add_bench(NAME maintenance_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_purge.cpp
    LIBS tbmaintenance visitor tbdata tbsetup PkgConfig::SQLCIPHER Qt6::Widgets)
