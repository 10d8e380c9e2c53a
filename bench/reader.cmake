# The reader's costs on the sample issue and the virtual PC (reader_bench): explode of the
# issue's items beside zlib, article unpacking, page turns, the menu's redraws, the pointer.
# It reads the built MIRL#CD.EXE of this build folder and links the sample issue's tables;
# disc_bench.cpp recognises the disc's program file made of it (tests/support's maker).
if(TARGET mirl_issue_tables)
  add_executable(reader_bench ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/disc_bench.cpp
                              $<TARGET_OBJECTS:mirl_issue_tables>)
  target_include_directories(reader_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(reader_bench PRIVATE mirl_reader benchmark::benchmark ZLIB::ZLIB
                                             mirl_warnings)
  target_compile_definitions(reader_bench PRIVATE MIRL_SAMPLE_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(reader_bench mirl_issue)
endif()
