# What the Windows build (the `windows` preset, cmake/MingwToolchain.cmake) needs besides the
# libraries of scripts/windows-deps.sh.

if(NOT EXISTS "${MIRL_WINDOWS_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "The Windows libraries are not built yet: run scripts/windows-deps.sh "
                      "${CMAKE_BINARY_DIR} first (MIRL_WINDOWS_DEPS: '${MIRL_WINDOWS_DEPS}')")
endif()
# zlib's static library (Debian's libz-mingw-w64-dev has both), found before FindZLIB looks.
find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)

# The Linux build of the same tree: the Windows programs are compared with its programs
# (tests/windows), and the zip takes its browser edition's assets (cmake/WindowsZip.cmake).
set(MIRL_LINUX_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH
    "The Linux build whose programs the Windows build is compared with")

macro(mirl_windows_libraries)
  # SDL2 is built as a static library only; the project links the name SDL2::SDL2.
  if(NOT TARGET SDL2::SDL2 AND TARGET SDL2::SDL2-static)
    add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
  endif()
  # CLI11: headers only, copied into the libraries' folder by scripts/windows-deps.sh.
  find_path(MIRL_CLI11_INCLUDE CLI/CLI.hpp REQUIRED)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${MIRL_CLI11_INCLUDE})
endmacro()

# Every program is linked statically (the C++ runtime, winpthread, SDL2, libopenmpt, libpng,
# zlib): the zip's programs need no DLL beside them. The C runtime takes UTF-8 for narrow
# strings (the programs' own names and messages are UTF-8).
add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# The reader's icon (Explorer's and the taskbar's; the window's own comes from the same
# pictures, src/host/CMakeLists.txt): the installed icons in one .ico, made by ImageMagick.
enable_language(RC)
find_program(MIRL_CONVERT convert REQUIRED)
set(MIRL_WINDOWS_ICON ${CMAKE_BINARY_DIR}/mirlcd.ico)
set(MIRL_WINDOWS_ICON_RC ${CMAKE_BINARY_DIR}/mirlcd_icon.rc)
set(_mirl_icon_pngs)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND _mirl_icon_pngs ${CMAKE_SOURCE_DIR}/install/icons/mirlcd-${size}.png)
endforeach()
add_custom_command(OUTPUT ${MIRL_WINDOWS_ICON}
  COMMAND ${MIRL_CONVERT} ${_mirl_icon_pngs} ${MIRL_WINDOWS_ICON}
  DEPENDS ${_mirl_icon_pngs}
  COMMENT "The reader's Windows icon"
  VERBATIM)
add_custom_target(mirl_windows_icon DEPENDS ${MIRL_WINDOWS_ICON})
file(WRITE ${MIRL_WINDOWS_ICON_RC} "1 ICON \"${MIRL_WINDOWS_ICON}\"\n")
set_source_files_properties(${MIRL_WINDOWS_ICON_RC} PROPERTIES OBJECT_DEPENDS ${MIRL_WINDOWS_ICON})

# The tests run under Wine (scripts/wine.sh): CTest and gtest_discover_tests start every
# Windows program through it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine.sh)

# GoogleTest from Debian's sources (googletest), built for Windows in this tree.
macro(mirl_windows_gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endmacro()
