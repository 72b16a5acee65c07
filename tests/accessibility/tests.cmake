# Larkspan's own windows read over a private accessibility bus (scripts/desktop-session): every
# control a person acts on has a name there, rows read as their text, states read as states.
find_package(Qt6 REQUIRED COMPONENTS DBus Test)
add_executable(a11y_walk_checks
    ${CMAKE_CURRENT_LIST_DIR}/walk_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bus_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bus_tree.h
    ${CMAKE_CURRENT_LIST_DIR}/own_windows_walk.cpp
    ${CMAKE_SOURCE_DIR}/tests/panels/quick_panel_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/vault/views/vault_views_fixture.cpp)
target_include_directories(a11y_walk_checks PRIVATE ${CMAKE_SOURCE_DIR}/tests/panels ${CMAKE_SOURCE_DIR}/tests/vault/views)
target_link_libraries(a11y_walk_checks PRIVATE larkspan_views test_views Qt6::DBus Qt6::Test Qt6::Widgets)

add_test(NAME Display.OwnWindowsOnTheAccessibilityBus
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/desktop-session $<TARGET_FILE:a11y_walk_checks>)
set_tests_properties(Display.OwnWindowsOnTheAccessibilityBus PROPERTIES
    LABELS "display" SKIP_RETURN_CODE 77 TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=xcb")
