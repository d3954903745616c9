# Reports: the checked-out list of 10,000 and 100,000 visits, from the report command to a PDF file.
tb_add_bench(NAME reports_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports_render.cpp
    LIBS tbreports tbreport tbdata tbsetup Qt6::Widgets)
