# cmake -DSOURCE_DIR=... -DPYTHON=... -DWORK_DIR=... -P regenerate_issue2.cmake
# Copies issue/tools and issue2/tools (with the drafts) under WORK_DIR, runs
# issue2/tools/gen_all.py there and compares each file it writes with the committed one.
if(NOT PYTHON)
  message(FATAL_ERROR "python3 was not found when the build was configured; it runs the "
                      "generators (scripts/setup-debian.sh installs it)")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/issue ${WORK_DIR}/issue2)
file(COPY ${SOURCE_DIR}/issue/tools DESTINATION ${WORK_DIR}/issue)
file(COPY ${SOURCE_DIR}/issue2/tools DESTINATION ${WORK_DIR}/issue2)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1
                        ${PYTHON} ${WORK_DIR}/issue2/tools/gen_all.py
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gen_all.py failed (${result}):\n${output}${errors}")
endif()
set(made 0)
foreach(folder art icons pictures music articles)
  file(GLOB files RELATIVE ${WORK_DIR}/issue2 ${WORK_DIR}/issue2/${folder}/*)
  file(GLOB committed RELATIVE ${SOURCE_DIR}/issue2 ${SOURCE_DIR}/issue2/${folder}/*)
  if(NOT files STREQUAL committed)
    message(FATAL_ERROR "issue2/${folder}: the generators make\n  ${files}\nthe tree holds\n  ${committed}")
  endif()
  foreach(name IN LISTS files)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/issue2/${name}
                            ${SOURCE_DIR}/issue2/${name} RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "issue2/${name} is not what the generators make (run issue2/tools/gen_all.py)")
    endif()
    math(EXPR made "${made} + 1")
  endforeach()
endforeach()
if(made LESS 40)
  message(FATAL_ERROR "only ${made} generated files compared")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${made} generated files of issue2 are as committed")
