# The hotkey display tests hold a second X connection of their own, as another application would.
if(TARGET dtest_shell)
    target_link_libraries(dtest_shell PRIVATE PkgConfig::XCB)
endif()
