# The recorder's tests press keys through Qt's own test input, which goes the platform's way:
# shortcut override first, then the key press.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET test_panels)
    target_link_libraries(test_panels PRIVATE Qt6::Test)
endif()
