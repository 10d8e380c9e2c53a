# mirl_add_issue_program(NAME name ISSUE_DIR dir OUTPUT path [DEPENDS files...])
#
# Builds the issue in `dir` into a program file at `path`:
#   1. `mirlpack build dir <bin>/<name>_issue` writes archive.bin and issue_tables.cpp
#      (rerun when any file of the issue folder or mirlpack changes);
#   2. the object library <name>_tables compiles issue_tables.cpp;
#   3. the executable <name>_image links mirl_host_main with those tables;
#   4. `mirlpack append` writes image + archive to `path` (a target `name` makes it, part
#      of ALL). File names with '#' cannot be build-rule outputs, so the rule's declared
#      output is the stamp file <bin>/<name>.stamp; `path` is written beside it.
# DEPENDS names further files (or generated files) the issue build waits for.
function(mirl_add_issue_program)
  cmake_parse_arguments(ISSUE "" "NAME;ISSUE_DIR;OUTPUT" "DEPENDS" ${ARGN})
  if(NOT ISSUE_NAME OR NOT ISSUE_ISSUE_DIR OR NOT ISSUE_OUTPUT)
    message(FATAL_ERROR "mirl_add_issue_program needs NAME, ISSUE_DIR and OUTPUT")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${ISSUE_NAME}_issue)
  file(GLOB_RECURSE issue_files CONFIGURE_DEPENDS ${ISSUE_ISSUE_DIR}/*)
  add_custom_command(
    OUTPUT ${out_dir}/archive.bin ${out_dir}/issue_tables.cpp
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:mirlpack> build ${ISSUE_ISSUE_DIR} ${out_dir}
    DEPENDS mirlpack ${issue_files} ${ISSUE_DEPENDS}
    COMMENT "Packing the issue ${ISSUE_ISSUE_DIR}"
    VERBATIM)

  # An object library, so that the tables are linked whatever the order of the archives.
  add_library(${ISSUE_NAME}_tables OBJECT ${out_dir}/issue_tables.cpp)
  target_link_libraries(${ISSUE_NAME}_tables PRIVATE mirl_data mirl_warnings)

  add_executable(${ISSUE_NAME}_image $<TARGET_OBJECTS:${ISSUE_NAME}_tables>)
  target_link_libraries(${ISSUE_NAME}_image PRIVATE mirl_host_main)
  if(WIN32)
    # A window program with the issue's icon (cmake/Windows.cmake): no console window.
    set_target_properties(${ISSUE_NAME}_image PROPERTIES WIN32_EXECUTABLE ON)
    target_sources(${ISSUE_NAME}_image PRIVATE ${MIRL_WINDOWS_ICON_RC})
    add_dependencies(${ISSUE_NAME}_image mirl_windows_icon)
  endif()

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${ISSUE_NAME}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:mirlpack> append $<TARGET_FILE:${ISSUE_NAME}_image> ${out_dir}/archive.bin
            ${ISSUE_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS mirlpack ${ISSUE_NAME}_image ${out_dir}/archive.bin
    COMMENT "Appending the archive: ${ISSUE_OUTPUT}"
    VERBATIM)
  add_custom_target(${ISSUE_NAME} ALL DEPENDS ${stamp})
endfunction()

# mirl_add_made_issue_program(NAME name MAKER source.cpp ISSUE_DIR dir OUTPUT path
#                             COMMENT text)
#
# A test issue written at build time and built like any other: the executable
# <name>_maker (MAKER with the packer tests' fixture, tests/mirlpack/pack_fixture.cpp)
# writes the issue folder `dir`, and mirl_add_issue_program builds it into `path`.
function(mirl_add_made_issue_program)
  cmake_parse_arguments(MADE "" "NAME;MAKER;ISSUE_DIR;OUTPUT;COMMENT" "" ${ARGN})
  if(NOT MADE_NAME OR NOT MADE_MAKER OR NOT MADE_ISSUE_DIR OR NOT MADE_OUTPUT)
    message(FATAL_ERROR "mirl_add_made_issue_program needs NAME, MAKER, ISSUE_DIR and OUTPUT")
  endif()
  add_executable(${MADE_NAME}_maker ${MADE_MAKER} ${CMAKE_SOURCE_DIR}/tests/mirlpack/pack_fixture.cpp)
  target_include_directories(${MADE_NAME}_maker PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${MADE_NAME}_maker PRIVATE mirl_pack mirl_warnings)
  if(WIN32)
    target_sources(${MADE_NAME}_maker PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/run_program_windows.cpp)
  endif()
  # The fixture's helpers that run programs find the build and source trees by these.
  target_compile_definitions(${MADE_NAME}_maker PRIVATE MIRL_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                                        MIRL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_custom_command(
    OUTPUT ${MADE_ISSUE_DIR}/issue.txt
    COMMAND ${MADE_NAME}_maker ${MADE_ISSUE_DIR}
    DEPENDS ${MADE_NAME}_maker
    COMMENT "${MADE_COMMENT}"
    VERBATIM)
  mirl_add_issue_program(NAME ${MADE_NAME} ISSUE_DIR ${MADE_ISSUE_DIR} OUTPUT ${MADE_OUTPUT}
                         DEPENDS ${MADE_ISSUE_DIR}/issue.txt)
endfunction()

# mirl_install_issue_program(NAME name DESTINATION dir)
#
# Installs the program file that mirl_add_issue_program(NAME name ...) builds as
# dir/MIRL#CD.EXE. With `cmake --install --strip` (and in the packages) the image is stripped
# first and the archive appended again: stripping the program file itself would cut the
# archive off its end.
function(mirl_install_issue_program)
  cmake_parse_arguments(ISSUE "" "NAME;DESTINATION" "" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${ISSUE_NAME}_issue)
  install(CODE "
    set(mirl_image \"$<TARGET_FILE:${ISSUE_NAME}_image>\")
    set(mirl_archive \"${out_dir}/archive.bin\")
    set(mirl_mirlpack \"$<TARGET_FILE:mirlpack>\")
    set(mirl_strip \"${CMAKE_STRIP}\")
    set(mirl_stripped \"${CMAKE_CURRENT_BINARY_DIR}/${ISSUE_NAME}_image.stripped\")
    set(mirl_destination \"${ISSUE_DESTINATION}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/InstallIssueProgram.cmake\")")
endfunction()
