# Warnings on and clean for everything the project compiles itself.
option(MIRL_WERROR "Treat warnings as errors" ON)
add_library(mirl_warnings INTERFACE)
target_compile_options(mirl_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Woverloaded-virtual -Wimplicit-fallthrough -Werror=return-type
  -Wno-missing-field-initializers)
if(MIRL_WERROR)
  target_compile_options(mirl_warnings INTERFACE -Werror)
endif()
