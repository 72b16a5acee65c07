# Tests on a Wayland session: a headless KWin with XWayland, the desktop portal and an
# accessibility bus of their own (scripts/wayland-session), a Wayland-native Chromium on the
# imitation call page, and keys pressed on KWin's own keyboard by a small program KWin lets do
# that. Labelled "wayland"; they skip (exit 77) where KWin cannot start, and fail there on CI.
enable_language(C)
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
find_program(WAYLAND_SCANNER wayland-scanner)
set(FAKE_INPUT_XML /usr/share/plasma-wayland-protocols/fake-input.xml)
if(NOT WAYLAND_CLIENT_FOUND OR NOT WAYLAND_SCANNER OR NOT EXISTS ${FAKE_INPUT_XML})
    # CI installs both (scripts/install-deps): there, leaving the tests out would hide a fault.
    if(DEFINED ENV{CI})
        message(FATAL_ERROR "Wayland tests: libwayland-dev or plasma-wayland-protocols is missing")
    endif()
    message(STATUS "Wayland tests left out: libwayland-dev or plasma-wayland-protocols is missing")
    return()
endif()

set(fake_input_dir ${CMAKE_CURRENT_BINARY_DIR}/fake-input)
file(MAKE_DIRECTORY ${fake_input_dir})
add_custom_command(
    OUTPUT ${fake_input_dir}/fake-input-client-protocol.h ${fake_input_dir}/fake-input-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${FAKE_INPUT_XML} ${fake_input_dir}/fake-input-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${FAKE_INPUT_XML} ${fake_input_dir}/fake-input-protocol.c
    DEPENDS ${FAKE_INPUT_XML})
add_executable(wayland_fake_keys ${CMAKE_CURRENT_LIST_DIR}/fake_keys.c ${fake_input_dir}/fake-input-protocol.c
    ${fake_input_dir}/fake-input-client-protocol.h)
target_include_directories(wayland_fake_keys PRIVATE ${fake_input_dir})
target_link_libraries(wayland_fake_keys PRIVATE PkgConfig::WAYLAND_CLIENT)

add_executable(wayland_draft_window ${CMAKE_CURRENT_LIST_DIR}/draft_window_main.cpp)
target_link_libraries(wayland_draft_window PRIVATE Qt6::Widgets)

add_executable(wayland_checks
    ${CMAKE_CURRENT_LIST_DIR}/wayland_checks.cpp
    ${CMAKE_SOURCE_DIR}/tests/desktop/accessible_page.cpp
    ${CMAKE_SOURCE_DIR}/tests/desktop/accessible_page.h
    ${CMAKE_SOURCE_DIR}/tests/desktop/meet_page_server.cpp
    ${CMAKE_SOURCE_DIR}/tests/desktop/meet_page_server.h)
target_link_libraries(wayland_checks PRIVATE larkspan_views test_helpers Qt6::DBus Qt6::Widgets)
add_dependencies(wayland_checks larkspan wayland_fake_keys wayland_draft_window)

add_test(NAME Wayland.HotkeysAndSendsOnKWin
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/wayland-session --fake-keys $<TARGET_FILE:wayland_fake_keys>
        $<TARGET_FILE:wayland_checks>)
set_tests_properties(Wayland.HotkeysAndSendsOnKWin PROPERTIES
    LABELS "wayland;integration" SKIP_RETURN_CODE 77 TIMEOUT 900)
