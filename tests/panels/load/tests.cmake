# The Quick Panel under load keeps every core busy while it runs, so it runs alone (see the loop
# in cmake/tests.cmake); it shares the panel tests' world.
if(TARGET dtest_panels_load)
    target_sources(dtest_panels_load PRIVATE ${CMAKE_SOURCE_DIR}/tests/panels/quick_panel_fixture.cpp)
    target_include_directories(dtest_panels_load PRIVATE ${CMAKE_SOURCE_DIR}/tests/panels)
endif()
