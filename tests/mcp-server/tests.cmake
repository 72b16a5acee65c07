# The tool server's own test helpers and its peer test.

# A stand-in for the application, started by larkspan-mcp in the launch tests.
add_executable(mcp_standin_app ${CMAKE_CURRENT_LIST_DIR}/standin/standin_app.cpp)
target_link_libraries(mcp_standin_app PRIVATE Qt6::Core Qt6::Network)
if(TARGET itest_mcp_server)
    add_dependencies(itest_mcp_server mcp_standin_app larkspan-mcp)
endif()

# The official MCP TypeScript SDK client drives the real server. npm installs the SDK into the
# build tree when the test runs; the test is skipped (not failed) only when that install fails.
add_test(NAME mcp_server_sdk_peer
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/peer/run_peer_test.sh
        $<TARGET_FILE:larkspan-mcp> ${CMAKE_BINARY_DIR}/mcp-peer ${CMAKE_CURRENT_LIST_DIR}/peer)
set_tests_properties(mcp_server_sdk_peer PROPERTIES LABELS peer SKIP_RETURN_CODE 77 TIMEOUT 300)
