# Peer tests of the Stream Deck plug-in folder: Elgato's own manifest validation (its CLI from
# the npm registry, installed into the build tree on first use), the plug-in's key presses
# under Node, and the property inspector in headless Chromium against a stand-in endpoint.
find_program(NODE_EXECUTABLE node)
set(STREAM_DECK_PLUGIN ${CMAKE_SOURCE_DIR}/resources/com.quorvane.larkspan.sdPlugin)

add_test(NAME peer.streamdeck.manifest
    COMMAND ${CMAKE_SOURCE_DIR}/tests/endpoint/validate_manifest.sh ${CMAKE_BINARY_DIR}/npm/elgato-cli ${STREAM_DECK_PLUGIN})
add_test(NAME peer.streamdeck.keys
    COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/endpoint/plugin_keys_peer.mjs ${STREAM_DECK_PLUGIN})
add_test(NAME peer.streamdeck.inspector
    COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/endpoint/choices_panel_peer.mjs ${STREAM_DECK_PLUGIN})
set_tests_properties(peer.streamdeck.manifest peer.streamdeck.keys peer.streamdeck.inspector
    PROPERTIES LABELS peer TIMEOUT 300)

# A web page in headless Chromium against the running application: no-cors, form and CORS posts
# from another loopback port are refused and nothing is posted, staged or run.
add_test(NAME peer.endpoint.browser
    COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/endpoint/browser_peer.mjs $<TARGET_FILE:larkspan>
        ${CMAKE_SOURCE_DIR}/resources/scenarios/demo-zoom.json)
set_tests_properties(peer.endpoint.browser PROPERTIES LABELS peer TIMEOUT 300)

# The integration tests start the real programs.
if(TARGET itest_endpoint)
    add_dependencies(itest_endpoint larkspan larkspan-mcp)
endif()
