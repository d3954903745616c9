# Visitor desk: the pick list of the purge form filled from 100,000 and 1,000,000 visits (to a shown,
# scrollable list), one header-click sort of a million rows, and one check-in save on a register of a
# million visits.
tb_add_bench(NAME desk_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/desk_list.cpp ${CMAKE_CURRENT_LIST_DIR}/data_visits.h
    LIBS tbdesk tbshell visitor tbdata tbsetup PkgConfig::SQLCIPHER Qt6::Widgets)
