# Bad input on the real code paths: the reader's items, pages and settings on the virtual PC,
# and the packer's readers of program files and sources. Each target's FuzzOne is also run
# by tests/regressions over the kept inputs.
add_library(mirl_fuzz_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.cpp ${CMAKE_CURRENT_LIST_DIR}/reference_issue.cpp)
target_include_directories(mirl_fuzz_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/reader)
target_link_libraries(mirl_fuzz_support PUBLIC mirl_reader mirl_platform mirl_dcl mirl_codepage
  PRIVATE mirl_warnings)

foreach(target pcx cel article toc program settings dos_names)
  mirl_add_fuzzer(${target} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp LIBS mirl_fuzz_support)
endforeach()
foreach(target pack_list pack_sources)
  mirl_add_fuzzer(${target} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp
    LIBS mirl_fuzz_support mirl_pack)
endforeach()
# The headless host's script language, parsed and played on a virtual PC.
mirl_add_fuzzer(script SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_fuzz.cpp
  LIBS mirl_fuzz_support mirl_host_headless)
# The recogniser of the disc's DOS program file, on whole files and on patched valid ones.
mirl_add_fuzzer(disc SOURCES ${CMAKE_CURRENT_LIST_DIR}/disc_fuzz.cpp LIBS mirl_fuzz_support)
target_include_directories(fuzz_disc PRIVATE ${CMAKE_SOURCE_DIR}/tests)
