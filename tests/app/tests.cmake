# The MCP server reaches the application only over HTTP: it must link no library of ours and no
# Qt module beyond Core and Network.
if(CMAKE_GENERATOR MATCHES "Ninja")
    set(MCP_LINK_LINE ${CMAKE_MAKE_PROGRAM} -C ${CMAKE_BINARY_DIR} -t commands larkspan-mcp)
else()
    set(MCP_LINK_LINE cat ${CMAKE_BINARY_DIR}/CMakeFiles/larkspan-mcp.dir/link.txt)
endif()
add_test(NAME LinkRules.McpServerLinksOnlyQtCoreAndNetwork
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/mcp_links_only_core_and_network.sh $<TARGET_FILE:larkspan-mcp>
        ${MCP_LINK_LINE})

# Core code reaches no GUI, widget, bus or keychain header: neither through its include paths
# nor by naming a module's folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME LinkRules.CoreReachesNoGuiBusOrKeychain
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/core_reaches_no_gui.py ${CMAKE_SOURCE_DIR}
        ${CMAKE_BINARY_DIR}/compile_commands.json)

# The shared controls in ui/ sit below every window that uses them, and no two interface folders
# lean on each other both ways.
add_test(NAME LinkRules.SharedControlsIncludeNoPanelShellOrViews
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/interface_includes.py ${CMAKE_SOURCE_DIR} shared-kit)
add_test(NAME LinkRules.InterfaceFoldersIncludeEachOtherOneWayOnly
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/interface_includes.py ${CMAKE_SOURCE_DIR} one-way)

# Core folders include only the layers below them: the engine reaches no runner, vault, meeting
# or connection header, and no core folder reaches the views.
add_test(NAME LinkRules.CoreFoldersIncludeOnlyTheLayersBelow
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/core_layers_point_down.py ${CMAKE_SOURCE_DIR})

set_tests_properties(LinkRules.McpServerLinksOnlyQtCoreAndNetwork LinkRules.CoreReachesNoGuiBusOrKeychain
    LinkRules.SharedControlsIncludeNoPanelShellOrViews LinkRules.InterfaceFoldersIncludeEachOtherOneWayOnly
    LinkRules.CoreFoldersIncludeOnlyTheLayersBelow PROPERTIES LABELS unit)

# Every C++ file under src/ and tests/ is as clang-format writes it.
find_program(CLANG_FORMAT_EXECUTABLE clang-format REQUIRED)
add_test(NAME Format.SourcesAreClangFormatted
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/format_check.sh ${CLANG_FORMAT_EXECUTABLE} ${CMAKE_SOURCE_DIR})
set_tests_properties(Format.SourcesAreClangFormatted PROPERTIES LABELS unit)
