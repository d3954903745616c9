# The Visitor library's operations on a register on a private PostgreSQL server (1,000 and 1,000,000
# visits), each beside the same statements over one bare libpq connection; eight desks checking in at once.
tb_add_bench(NAME server_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/server_visit.cpp
    LIBS visitor tbdata tbsetup PkgConfig::LIBPQ)
