# Explode and implode throughput beside zlib's inflate and deflate (dcl_bench).
add_executable(dcl_bench ${CMAKE_CURRENT_LIST_DIR}/dcl_bench.cpp)
target_link_libraries(dcl_bench PRIVATE mirl_dcl benchmark::benchmark ZLIB::ZLIB mirl_warnings)
