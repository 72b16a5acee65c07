# The hotkey display tests hold a second X connection of their own, as another application would.
if(TARGET dtest_shell)
    target_link_libraries(dtest_shell PRIVATE PkgConfig::XCB)
endif()
# The launch tests click notifications on a private bus, where a stand-in notification service
# lives in the test itself.
if(TARGET itest_shell)
    target_link_libraries(itest_shell PRIVATE Qt6::DBus)
endif()
