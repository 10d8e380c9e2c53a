# The archival edition's search over a synthetic run of 1,000 issues: search_run writes the
# run's index from the samples' texts, bench/search_bench.mjs asks it in Chromium.
add_executable(search_run ${CMAKE_CURRENT_SOURCE_DIR}/search_run.cpp)
target_link_libraries(search_run PRIVATE mirl_pack_html mirl_warnings)
