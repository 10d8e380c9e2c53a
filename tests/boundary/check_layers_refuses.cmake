# check_layers.cmake must refuse each kind of crossing and pass the same tree without it:
# a small tree of sources is written under WORK_DIR, checked, broken one include at a
# time, and checked again.
set(tree ${WORK_DIR}/layers_tree)
file(REMOVE_RECURSE ${tree})
set(clean_files
  "src/platform/pc.cpp|#include \"platform/pc.h\"\n#include \"codepage/cp852.h\"\n#include <unistd.h>\n"
  "src/dcl/explode.cpp|#include \"dcl/explode.h\"\n#include <cstdint>\n"
  "src/codepage/cp852.cpp|#include \"codepage/cp852.h\"\n#include <array>\n"
  "src/host/png_writer.cpp|#include \"host/png_writer.h\"\n#include <png.h>\n"
  "src/host/main.cpp|#include \"host/headless/headless_host.h\"\n#include \"host/sdl/sdl_host.h\"\n#include \"control/startup.h\"\n"
  "src/host/command_line.cpp|#include \"host/command_line.h\"\n#include \"files/host_files.h\"\n#include <charconv>\n"
  "src/host/issue_drive.cpp|#include \"host/issue_drive.h\"\n#include \"data/tables_check.h\"\n#include \"dcl/explode.h\"\n"
  "src/host/reader_place.cpp|#include \"host/reader_place.h\"\n#include \"state/program.h\"\n"
  "src/data/picture_reference.h|#include \"data/issue_format.h\"\n#include <string_view>\n"
  "src/unicode/utf8.h|#include <optional>\n"
  "src/host/headless/headless_host.cpp|#include \"host/png_writer.h\"\n#include \"platform/pc.h\"\n"
  "src/host/sdl/sdl_host.cpp|#include \"host/sdl/sdl_host.h\"\n#include <SDL.h>\n"
  "src/host/web/web_host.cpp|#include \"host/web/web_host.h\"\n#include \"state/program.h\"\n#include <emscripten.h>\n"
  "src/state/program.h|#include \"state/text_state.h\"\n#include \"data/issue_tables.h\"\n#include <array>\n"
  "src/display/modes.cpp|#include \"display/modes.h\"\n#include \"state/program.h\"\n#include \"forbidden.h\"\n"
  "src/text/glyphs.cpp|#include \"text/glyphs.h\"\n#include \"content/archive.h\"\n#include \"forbidden.h\"\n"
  "tools/mirlpack/base/io.cpp|#include \"base/io.h\"\n#include \"files/host_files.h\"\n#include <unistd.h>\n"
  "tools/mirlpack/source/markup.cpp|#include \"source/markup.h\"\n#include \"base/io.h\"\n#include \"codepage/cp852.h\"\n"
  "tools/mirlpack/program/build.cpp|#include \"program/build.h\"\n#include \"source/manifest.h\"\n#include \"dcl/implode.h\"\n"
  "tools/mirlpack/editions/html_site.cpp|#include \"editions/html_site.h\"\n#include \"program/build.h\"\n"
  "tools/mirlpack/commands/main.cpp|#include \"commands/commands.h\"\n#include \"editions/html_site.h\"\n#include <CLI/CLI.hpp>\n")
# file | include line added | what the refusal names
set(crossings
  "src/platform/pc.cpp|#include \"state/program.h\"|state/program.h"
  "src/platform/pc.cpp|#include \"host/png_writer.h\"|host/png_writer.h"
  "src/platform/pc.cpp|#include <SDL.h>|SDL.h"
  "src/dcl/explode.cpp|#include \"platform/pc.h\"|platform/pc.h"
  "src/dcl/explode.cpp|#include <zlib.h>|zlib.h"
  "src/codepage/cp852.cpp|#include <SDL2/SDL.h>|SDL2/SDL.h"
  "src/host/png_writer.cpp|#include \"host/headless/script.h\"|host/headless/script.h"
  "src/host/headless/headless_host.cpp|#include \"host/sdl/sdl_host.h\"|host/sdl/sdl_host.h"
  "src/host/headless/headless_host.cpp|#include <SDL.h>|SDL.h"
  "src/host/sdl/sdl_host.cpp|#include \"host/headless/png_writer.h\"|host/headless/png_writer.h"
  "src/host/sdl/sdl_host.cpp|#include \"host/web/web_host.h\"|host/web/web_host.h"
  "src/host/web/web_host.cpp|#include \"host/sdl/sdl_host.h\"|host/sdl/sdl_host.h"
  "src/host/web/web_host.cpp|#include <SDL.h>|SDL.h"
  "src/state/program.h|#include \"control/menu.h\"|control/menu.h"
  "src/display/modes.cpp|#include \"content/archive.h\"|content/archive.h"
  "src/text/glyphs.cpp|#include \"control/menu.h\"|control/menu.h"
  "src/unicode/utf8.h|#include \"codepage/cp852.h\"|codepage/cp852.h"
  "src/unicode/utf8.h|#include \"data/issue_format.h\"|data/issue_format.h"
  "src/data/picture_reference.h|#include \"control/menu.h\"|control/menu.h"
  "src/data/picture_reference.h|#include \"host/sdl/sdl_host.h\"|host/sdl/sdl_host.h"
  "src/data/picture_reference.h|#include \"platform/pc.h\"|platform/pc.h"
  "src/data/picture_reference.h|#include <SDL.h>|SDL.h"
  "src/host/command_line.cpp|#include \"control/menu.h\"|control/menu.h"
  "src/host/command_line.cpp|#include \"host/sdl/sdl_host.h\"|host/sdl/sdl_host.h"
  "src/host/command_line.cpp|#include \"host/reader_place.h\"|host/reader_place.h"
  "src/host/command_line.cpp|#include <SDL.h>|SDL.h"
  "src/host/issue_drive.cpp|#include \"state/program.h\"|state/program.h"
  "src/host/reader_place.cpp|#include \"control/startup.h\"|control/startup.h"
  "src/host/new_unit.cpp|#include \"host/console_output.h\"|src/host/new_unit.cpp: has no layer rule"
  "tools/mirlpack/base/io.cpp|#include \"source/markup.h\"|source/markup.h"
  "tools/mirlpack/source/markup.cpp|#include \"program/build.h\"|program/build.h"
  "tools/mirlpack/program/build.cpp|#include \"editions/html_site.h\"|editions/html_site.h"
  "tools/mirlpack/program/build.cpp|#include \"platform/pc.h\"|platform/pc.h"
  "tools/mirlpack/editions/html_site.cpp|#include \"commands/commands.h\"|commands/commands.h"
  "tools/mirlpack/editions/html_site.cpp|#include \"control/menu.h\"|control/menu.h")

# The clean tree, with `extra_line` added to `extra_file` (a file of its own when the clean
# tree has none of that name).
function(write_tree extra_file extra_line)
  if(extra_file AND NOT "${clean_files}" MATCHES "(^|;)${extra_file}[|]")
    file(WRITE ${tree}/${extra_file} "${extra_line}\n")
  endif()
  foreach(entry IN LISTS clean_files)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    if(name STREQUAL extra_file)
      string(APPEND text "${extra_line}\n")
    endif()
    file(WRITE ${tree}/${name} "${text}")
  endforeach()
endfunction()

function(check expect_pass what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "the clean tree is refused:\n${err}")
  endif()
  if(NOT expect_pass)
    if(result EQUAL 0)
      message(FATAL_ERROR "not refused: ${what}")
    endif()
    string(FIND "${err}" "${what}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "refused, but the message does not name ${what}:\n${err}")
    endif()
  endif()
endfunction()

write_tree("" "")
check(TRUE "")
foreach(crossing IN LISTS crossings)
  string(REPLACE "|" ";" fields "${crossing}")
  list(GET fields 0 name)
  list(GET fields 1 line)
  list(GET fields 2 what)
  file(REMOVE_RECURSE ${tree})
  write_tree("${name}" "${line}")
  check(FALSE "${what}")
endforeach()
file(REMOVE_RECURSE ${tree})
