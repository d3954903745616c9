# tb_add_test(NAME name [GUI] SOURCES ... LIBS ...): a GoogleTest executable registered with ctest. A GUI
# test gets a QApplication, any other a QCoreApplication (so a library test links no widget). Every test
# runs on the offscreen window system, in UTC and a fixed locale.
function(tb_add_test)
    cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    if(T_GUI)
        target_link_libraries(${T_NAME} PRIVATE tbtestmain_gui Qt6::Widgets)
    else()
        target_link_libraries(${T_NAME} PRIVATE tbtestmain_core)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tbtestsupport GTest::gtest GTest::gmock)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC"
        TIMEOUT 600)
endfunction()
