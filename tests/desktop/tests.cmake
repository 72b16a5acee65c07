# Tests on the real desktop: a throw-away X11 display with its own accessibility bus
# (scripts/desktop-session) holding a real Chromium on an imitation call page, and a small Qt
# Widgets program. Labelled "desktop". Without Chromium the run skips, except on CI.
add_executable(desktop_qt_probe ${CMAKE_CURRENT_LIST_DIR}/qt_probe_main.cpp)
target_link_libraries(desktop_qt_probe PRIVATE Qt6::Widgets)

add_executable(desktop_zoom_standin ${CMAKE_CURRENT_LIST_DIR}/zoom_standin_main.cpp)
target_link_libraries(desktop_zoom_standin PRIVATE Qt6::Widgets)

add_executable(desktop_checks
    ${CMAKE_CURRENT_LIST_DIR}/desktop_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/accessible_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/accessible_page.h
    ${CMAKE_CURRENT_LIST_DIR}/desktop_session.h
    ${CMAKE_CURRENT_LIST_DIR}/meet_page_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/meet_page_server.h
    ${CMAKE_CURRENT_LIST_DIR}/chromium_meet_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_mapping_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/two_windows_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zoom_standin_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/outside_session_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/long_chat_figures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_work_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_keys_checks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_windows.h
    ${CMAKE_CURRENT_LIST_DIR}/natural_typing_checks.cpp)
target_link_libraries(desktop_checks PRIVATE larkspan_core test_helpers Qt6::Gui xcb)
add_dependencies(desktop_checks larkspan desktop_qt_probe desktop_zoom_standin)

# Three runs, each on a display and with a Chromium of its own: the host's-keys checks take about as
# long as all the others together, and one run of both came near its time limit on a busy machine;
# the host typing naturally through sends is a run of its own too.
add_test(NAME Desktop.ChromiumAndQtOverTheAccessibilityBus
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/desktop-session $<TARGET_FILE:desktop_checks>
        --gtest_filter=-HostsKeys.*:HostTypesOn.*)
add_test(NAME Desktop.TheHostsKeysAroundSendsToChromium
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/desktop-session $<TARGET_FILE:desktop_checks> --gtest_filter=HostsKeys.*)
add_test(NAME Desktop.TheHostTypingOnThroughSendsToChromium
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/desktop-session $<TARGET_FILE:desktop_checks> --gtest_filter=HostTypesOn.*)
set_tests_properties(Desktop.ChromiumAndQtOverTheAccessibilityBus Desktop.TheHostsKeysAroundSendsToChromium
    Desktop.TheHostTypingOnThroughSendsToChromium PROPERTIES
    LABELS "desktop;integration" SKIP_RETURN_CODE 77 TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=xcb")
