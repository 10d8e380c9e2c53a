# CPU time of the window host's idle menu under Xvfb (bench_idle_cpu): runs
# bench/idle_cpu.sh on the sample issue and writes the figures to bench/idle_cpu.txt.
add_custom_target(bench_idle_cpu
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/idle_cpu.sh "${CMAKE_BINARY_DIR}/MIRL#CD.EXE"
          "${CMAKE_CURRENT_BINARY_DIR}/idle_cpu.txt"
  USES_TERMINAL
  COMMENT "Idle menu CPU time under Xvfb")
if(TARGET mirl_sample_program)
  add_dependencies(bench_idle_cpu mirl_sample_program)
endif()
