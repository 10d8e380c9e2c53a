# The explode routine on arbitrary input, and implode round trips (fuzz_explode).
mirl_add_fuzzer(explode SOURCES ${CMAKE_CURRENT_LIST_DIR}/explode_fuzz.cpp LIBS mirl_dcl)
