# The Visitor library's operations against a register of 1,000, 100,000 and 1,000,000 visits, each beside
# the same statements on one bare connection to the same encrypted file.
tb_add_bench(NAME library_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/library_visit.cpp
    LIBS visitor tbdata tbsetup PkgConfig::SQLCIPHER)
