# The Linux implementations talk to a real bus in their tests (a private dbus-daemon standing in
# for the desktop's services), which the platform library keeps to itself.
target_link_libraries(itest_platform PRIVATE Qt6::DBus)
