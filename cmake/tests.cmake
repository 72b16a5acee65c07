# Tests mirror src/: every folder under tests/ that holds *_test.cpp files becomes one test
# program labelled "unit", its *_itest.cpp files one labelled "integration", and *_bench.cpp
# files become Google Benchmark programs that are built but not run by ctest. A folder may add
# tests of its own (peer tests, scripts) in a tests.cmake beside them. GoogleTest has been found
# by the caller.
find_package(benchmark QUIET)
include(GoogleTest)

# Helpers every test program may use (temporary HOME, fixture paths), and the shared main.
add_library(test_helpers STATIC
    ${CMAKE_SOURCE_DIR}/tests/support/temp_home.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/temp_home.h
    ${CMAKE_SOURCE_DIR}/tests/support/process_group.h)
target_include_directories(test_helpers PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(test_helpers PUBLIC Qt6::Core GTest::gtest GTest::gmock)
target_compile_definitions(test_helpers PUBLIC
    LARKSPAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LARKSPAN_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    LARKSPAN_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
foreach(variant core gui)
    add_library(test_support_${variant} STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(test_support_${variant} PUBLIC test_helpers)
endforeach()
target_compile_definitions(test_support_gui PRIVATE LARKSPAN_TEST_GUI)
target_link_libraries(test_support_gui PUBLIC Qt6::Widgets)

# Fakes around the engine core (runner harness, recording interface, alerts) for every test
# program that links the core, and the screenshot writer for the view tests.
add_library(test_fakes STATIC
    ${CMAKE_SOURCE_DIR}/tests/support/runner_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/runner_fixture.h
    ${CMAKE_SOURCE_DIR}/tests/support/recording_alert.h
    ${CMAKE_SOURCE_DIR}/tests/support/manual_scheduler.h
    ${CMAKE_SOURCE_DIR}/tests/support/zoom_people.h)
target_link_libraries(test_fakes PUBLIC larkspan_core test_helpers)
# Waiting for the window manager to take a display test's window on, before anything asks it to
# activate the window; every display test links it.
add_library(test_x_window STATIC
    ${CMAKE_SOURCE_DIR}/tests/support/managed_window.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/managed_window.h
    ${CMAKE_SOURCE_DIR}/tests/support/window_manager_held.h)
target_include_directories(test_x_window PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(test_x_window PUBLIC PkgConfig::XCB)
add_library(test_views STATIC
    ${CMAKE_SOURCE_DIR}/tests/support/screenshot.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/screenshot.h
    ${CMAKE_SOURCE_DIR}/tests/support/widget_events.h
    ${CMAKE_SOURCE_DIR}/tests/support/x_display.h
    ${CMAKE_SOURCE_DIR}/tests/support/recording_view_hooks.h)
target_link_libraries(test_views PUBLIC test_fakes test_x_window larkspan_views Qt6::Widgets)
target_compile_definitions(test_views PRIVATE LARKSPAN_BUILD_DIR="${CMAKE_BINARY_DIR}")

function(larkspan_test_links dir out)
    if(dir MATCHES "^mcp-server")
        set(${out} larkspan_mcp_lib test_support_core PARENT_SCOPE)
    elseif(dir MATCHES "^app")
        # The command line's tests drive it against the shared scriptable engines.
        set(${out} larkspan_app test_fakes test_support_core PARENT_SCOPE)
    elseif(dir MATCHES "^(ui|panels|shell)" OR dir MATCHES "/views$")
        set(${out} larkspan_views test_views test_support_gui PARENT_SCOPE)
    else()
        set(${out} larkspan_core test_fakes test_support_core PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE TEST_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/tests
    ${CMAKE_SOURCE_DIR}/tests/*_test.cpp ${CMAKE_SOURCE_DIR}/tests/*_itest.cpp ${CMAKE_SOURCE_DIR}/tests/*_dtest.cpp
    ${CMAKE_SOURCE_DIR}/tests/*_bench.cpp)
set(TEST_DIRS)
foreach(f IN LISTS TEST_FILES)
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND TEST_DIRS ${d})
endforeach()
list(REMOVE_DUPLICATES TEST_DIRS)

foreach(dir IN LISTS TEST_DIRS)
    string(REPLACE "/" "_" name ${dir})
    string(REPLACE "-" "_" name ${name})
    larkspan_test_links(${dir} links)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_fixture.cpp ${CMAKE_SOURCE_DIR}/tests/${dir}/*_fixture.h)
    foreach(kind test itest dtest)
        file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_${kind}.cpp)
        if(NOT files)
            continue()
        endif()
        set(platform offscreen)
        if(kind STREQUAL "test")
            set(target test_${name})
            set(label unit)
        elseif(kind STREQUAL "itest")
            set(target itest_${name})
            set(label integration)
        else()
            # Display tests run on a real X server of their own: scripts/with-x starts Xvfb
            # and a window manager around every run, the listing of the tests included.
            set(target dtest_${name})
            set(label display)
            set(platform xcb)
        endif()
        add_executable(${target} ${files} ${helpers})
        target_link_libraries(${target} PRIVATE ${links})
        if(kind STREQUAL "dtest")
            set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/with-x)
            target_link_libraries(${target} PRIVATE test_x_window)
        endif()
        # A folder named "load" holds tests that load the machine on purpose: each runs alone.
        set(serial FALSE)
        if(dir MATCHES "/load$")
            set(serial TRUE)
        endif()
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=${platform}" RUN_SERIAL ${serial}
            DISCOVERY_TIMEOUT 30
            # Suites named *ChildProcess are the bodies of helper processes that a test starts
            # itself; they are not tests of their own.
            TEST_FILTER "-*ChildProcess.*")
    endforeach()
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_bench.cpp)
    if(benches AND benchmark_FOUND)
        add_executable(bench_${name} ${benches} ${helpers})
        list(GET links 0 lib)
        target_link_libraries(bench_${name} PRIVATE ${lib} test_helpers benchmark::benchmark)
    endif()
endforeach()

file(GLOB_RECURSE EXTRA_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/tests.cmake)
foreach(extra IN LISTS EXTRA_TESTS)
    include(${extra})
endforeach()
