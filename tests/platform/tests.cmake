# The Linux implementations talk to a real bus in their tests (a private dbus-daemon standing in
# for the desktop's services), which the platform library keeps to itself.
target_link_libraries(itest_platform PRIVATE Qt6::DBus)
# The compositor's script for raising a window is checked without a bus, but its header names one.
target_link_libraries(test_platform PRIVATE Qt6::DBus)
