# The MCP server reaches the application only over HTTP: it must link no library of ours and no
# Qt module beyond Core and Network.
add_test(NAME LinkRules.McpServerLinksOnlyQtCoreAndNetwork
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/mcp_links_only_core_and_network.sh $<TARGET_FILE:larkspan-mcp>)
set_tests_properties(LinkRules.McpServerLinksOnlyQtCoreAndNetwork PROPERTIES LABELS unit)
