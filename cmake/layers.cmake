# The layers of the program are CMake targets; what each may link is the architecture.
# Sources are picked up by folder, so adding a file to a subsystem needs no edit here.

# A layer with no files yet still exists as a target, so the link graph stays the same.
function(larkspan_library name)
    if(ARGN)
        add_library(${name} STATIC ${ARGN})
    else()
        add_library(${name} INTERFACE)
    endif()
endfunction()

function(larkspan_link name)
    get_target_property(kind ${name} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${name} INTERFACE ${ARGN})
    else()
        target_link_libraries(${name} PUBLIC ${ARGN})
    endif()
endfunction()

function(larkspan_sources out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# --- where the user's runtime folder and desktop session are, as every start finds them: the
# application, its command line and the MCP server alike. QtCore only, so the MCP server links it.
larkspan_sources(SESSION_SOURCES src/platform/session)
add_library(larkspan_session STATIC ${SESSION_SOURCES})
target_include_directories(larkspan_session PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(larkspan_session PUBLIC Qt6::Core)

# --- platform: interfaces, the Linux implementations and the simulated desktop
larkspan_sources(PLATFORM_SOURCES src/platform src/platform/linux src/platform/sim)
add_library(larkspan_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(larkspan_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The GUI, the bus, the keychain and the X connection stay inside: no platform header names
# their types, so a layer above cannot reach them through this one.
target_link_libraries(larkspan_platform PUBLIC larkspan_session Qt6::Core Qt6::Network
    PRIVATE Qt6::Gui Qt6::DBus Qt6Keychain::Qt6Keychain PkgConfig::XCB)
# The clipboard of a Wayland session through the compositor's data-control protocol: its client
# code is generated from the protocol's description.
set(protocol_dir ${CMAKE_BINARY_DIR}/protocols)
set(data_control_xml ${CMAKE_SOURCE_DIR}/src/platform/linux/protocols/wlr-data-control-unstable-v1.xml)
file(MAKE_DIRECTORY ${protocol_dir})
add_custom_command(
    OUTPUT ${protocol_dir}/wlr-data-control-unstable-v1-client-protocol.h
        ${protocol_dir}/wlr-data-control-unstable-v1-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${data_control_xml}
        ${protocol_dir}/wlr-data-control-unstable-v1-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${data_control_xml}
        ${protocol_dir}/wlr-data-control-unstable-v1-protocol.c
    DEPENDS ${data_control_xml})
target_sources(larkspan_platform PRIVATE ${protocol_dir}/wlr-data-control-unstable-v1-client-protocol.h
    ${protocol_dir}/wlr-data-control-unstable-v1-protocol.c)
target_include_directories(larkspan_platform PRIVATE ${protocol_dir})
target_link_libraries(larkspan_platform PRIVATE PkgConfig::WAYLAND_CLIENT)

# --- core: engines and logic; no widgets, no GUI
set(CORE_DIRS src/engine src/runner src/meeting src/endpoint src/vault src/producer src/zoomlink)
larkspan_sources(CORE_SOURCES ${CORE_DIRS})
larkspan_library(larkspan_core ${CORE_SOURCES})
larkspan_link(larkspan_core larkspan_platform Qt6::Core Qt6::Network PkgConfig::SODIUM)

# --- views: the shared controls (ui), panels, the shell and each subsystem's views/
set(VIEW_DIRS src/ui src/panels src/shell)
foreach(dir IN LISTS CORE_DIRS)
    list(APPEND VIEW_DIRS ${dir}/views)
endforeach()
larkspan_sources(VIEW_SOURCES ${VIEW_DIRS})
larkspan_library(larkspan_views ${VIEW_SOURCES})
larkspan_link(larkspan_views larkspan_core Qt6::Widgets Qt6::Svg)

# --- the application: main.cpp, and beside it the program's front (the command line), kept in a
# library of its own so that tests can link it
larkspan_sources(APP_SOURCES src/app)
list(FILTER APP_SOURCES EXCLUDE REGEX "/main\\.cpp$")
larkspan_library(larkspan_app ${APP_SOURCES})
larkspan_link(larkspan_app larkspan_core)
add_executable(larkspan ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(larkspan PRIVATE larkspan_app larkspan_views)

# --- the MCP tool server: QtCore and QtNetwork only, none of the libraries above but the session's
file(GLOB MCP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/mcp-server/*.cpp ${CMAKE_SOURCE_DIR}/src/mcp-server/*.h)
list(FILTER MCP_SOURCES EXCLUDE REGEX "/main\\.cpp$")
larkspan_library(larkspan_mcp_lib ${MCP_SOURCES})
larkspan_link(larkspan_mcp_lib larkspan_session Qt6::Core Qt6::Network)
target_include_directories(larkspan_mcp_lib INTERFACE ${CMAKE_SOURCE_DIR}/src/mcp-server)
add_executable(larkspan-mcp ${CMAKE_SOURCE_DIR}/src/mcp-server/main.cpp)
target_link_libraries(larkspan-mcp PRIVATE larkspan_mcp_lib)
