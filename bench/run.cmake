# A run of many issues through `mirlpack html` and `publish --web`: run_issues writes the
# synthetic run's program files, bench/run_bench.sh times the commands over them.
add_executable(run_issues ${CMAKE_CURRENT_SOURCE_DIR}/run_issues.cpp)
target_link_libraries(run_issues PRIVATE mirl_pack_html mirl_warnings)
