# The presets.json race at a person's pace takes minutes, so it runs alone with the load
# tests (see the loop in cmake/tests.cmake); it starts the real application through the endpoint
# tests' fixtures.
if(TARGET itest_endpoint_load)
    target_sources(itest_endpoint_load PRIVATE ${CMAKE_SOURCE_DIR}/tests/endpoint/app_fixture.cpp
        ${CMAKE_SOURCE_DIR}/tests/endpoint/presets_race_fixture.cpp)
    target_include_directories(itest_endpoint_load PRIVATE ${CMAKE_SOURCE_DIR}/tests/endpoint)
    add_dependencies(itest_endpoint_load larkspan)
endif()
