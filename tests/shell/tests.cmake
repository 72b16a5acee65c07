# The hotkey display tests hold a second X connection of their own, as another application would.
if(TARGET dtest_shell)
    target_link_libraries(dtest_shell PRIVATE PkgConfig::XCB)
endif()

# Typing into the tabs' fields goes through Qt's test input; the General tab's notification check
# talks to a stand-in service on a private bus.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET test_shell)
    target_link_libraries(test_shell PRIVATE Qt6::Test)
endif()

# The launch tests click notifications on a private bus, where a stand-in notification service
# lives in the test itself.
if(TARGET itest_shell)
    target_link_libraries(itest_shell PRIVATE Qt6::DBus)
endif()
