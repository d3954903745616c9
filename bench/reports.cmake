# Reports: the checked-out list of 10,000 to 1,000,000 visits: the command, the preview to its first page,
# the PDF page after page beside a bare QPdfWriter floor.
tb_add_bench(NAME reports_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports_render.cpp
    LIBS tbreports tbreport tbdata tbsetup Qt6::Widgets)
