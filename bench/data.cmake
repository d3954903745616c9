# Data layer: the cost of an open with the cached key, and of reading a million visits into a record set.
tb_add_bench(NAME data_open_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_open.cpp
             LIBS tbdata PkgConfig::SQLCIPHER)
tb_add_bench(NAME data_load_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_load.cpp ${CMAKE_CURRENT_LIST_DIR}/data_visits.h
             LIBS tbdata PkgConfig::SQLCIPHER)
# The register on a private PostgreSQL server: the data layer against bare libpq.
tb_add_bench(NAME data_server_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_server.cpp
             LIBS tbdata visitor PkgConfig::LIBPQ)
