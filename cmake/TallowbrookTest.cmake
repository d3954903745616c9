# tb_add_test(NAME name [GUI] SOURCES ... LIBS ... [LOCALES ...] [ZONES ...]): a GoogleTest executable
# registered with ctest. A GUI test gets a QApplication, any other a QCoreApplication (so a library test
# links no widget). Every test runs on the offscreen window system, in UTC and the C locale, without the
# TALLOWBROOK_FOLDER of the shell it was started from; LOCALES (en_US, de_DE, ...) run it once more in
# each of those locales, ZONES (America/New_York, ...) once more in each of those time zones, as
# name.en_US or name.America_New_York.
function(tb_add_test)
    cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;LOCALES;ZONES" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    if(T_GUI)
        target_link_libraries(${T_NAME} PRIVATE tbtestmain_gui tbtestsupport_gui Qt6::Widgets)
    else()
        target_link_libraries(${T_NAME} PRIVATE tbtestmain_core)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tbtestsupport GTest::gtest GTest::gmock)
    tb_register_test(${T_NAME} ${T_NAME} C.UTF-8 UTC)
    foreach(locale IN LISTS T_LOCALES)
        tb_register_test(${T_NAME}.${locale} ${T_NAME} ${locale}.UTF-8 UTC)
    endforeach()
    foreach(zone IN LISTS T_ZONES)
        string(MAKE_C_IDENTIFIER "${zone}" zone_id)
        tb_register_test(${T_NAME}.${zone_id} ${T_NAME} C.UTF-8 ${zone})
    endforeach()
endfunction()

function(tb_register_test name target locale zone)
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=${locale};LANG=${locale};TZ=${zone}"
        # A program folder named for the installed program in the developer's shell is never a test's.
        ENVIRONMENT_MODIFICATION "TALLOWBROOK_FOLDER=unset:"
        TIMEOUT 600)
endfunction()
