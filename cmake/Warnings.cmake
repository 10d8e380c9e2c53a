# Warnings on and clean for everything the project compiles itself.
# The test command (scripts/test.sh, and so CI) turns this on; a plain build only warns, so
# that a newer compiler's new warnings never stop a user from building.
option(MIRL_WERROR "Treat warnings as errors" OFF)
add_library(mirl_warnings INTERFACE)
target_compile_options(mirl_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Woverloaded-virtual -Wimplicit-fallthrough -Werror=return-type
  -Wno-missing-field-initializers)
if(MIRL_WERROR)
  target_compile_options(mirl_warnings INTERFACE -Werror)
  # GCC 12 at -O3 (the release preset) takes the standard library's own vector inserts and
  # string concatenations for accesses out of bounds or overlapping copies: false alarms of
  # that compiler, which stay warnings there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(mirl_warnings INTERFACE
      $<$<CONFIG:Release>:-Wno-error=array-bounds$<SEMICOLON>-Wno-error=restrict>)
  endif()
endif()
