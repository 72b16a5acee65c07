# The tab's benchmark runs the real tab on the harness runner and the shared synthetic vault.
if(TARGET bench_vault_views)
    target_sources(bench_vault_views PRIVATE ${CMAKE_SOURCE_DIR}/tests/vault/synthetic_vault_fixture.cpp)
    target_include_directories(bench_vault_views PRIVATE ${CMAKE_SOURCE_DIR}/tests/vault)
    target_link_libraries(bench_vault_views PRIVATE test_views)
endif()
