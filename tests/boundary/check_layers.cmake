# The layers' walls, read from the include lines of src/: each folder below includes only
# the headers its layer may use. Run with -DSOURCE_DIR=<a tree with src/ under it>.
#   files         host file access: its own header, the UTF-8 decoder and the host
#                 system's; no SDL
#   platform      the virtual PC: its own headers, the code page tables and host file
#                 access; no reader, host or SDL header
#   dcl           the codec: its own headers and the standard library only
#   codepage      the code page tables: their own header, the UTF-8 decoder and the
#                 standard library only
#   unicode       the one UTF-8 decoder: its own header and the standard library only
#   data          the issue's data (headers only): its own headers, the UTF-8 decoder and
#                 the standard library
#   host          the top of src/host, unit by unit; main.cpp alone sees every layer, and a
#                 new unit there needs a rule of its own before it passes:
#                   what the hosts share (the PNG screen, the console text, the screen state,
#                   the input policy, the host options, the per-user folders, the demo
#                   program): each other, the virtual PC, the code page, host file access;
#                   the issue checks (issue_drive, program_check, issue_source): those, the issue's data
#                   and the codec; the reader's place: those, the data and the reader's
#                   state; no host's folder, no reader folder, no SDL
#   host/headless the headless host: not another host's folder, no SDL
#   host/sdl      the window host: not another host's folder
#   host/web      the browser host (its main() runs the reader, so it sees control/,
#                 state/ and data/, and the exports' names of content/export.h, which it
#                 gives the page): not another host's folder, no SDL
# The reader's folders, each above the ones it uses and below the ones that use it:
#   control -> text, music -> content -> display -> xms -> state (the program's state),
# and all of them over the virtual PC, the issue's data and the codec; standard library
# headers only, and forbidden.h last.
# The packer's rooms under tools/mirlpack, each above the ones it uses:
#   commands -> editions -> program -> source -> base, over the reader's data, the codec,
# the code page tables and host file access (the program room also reads the module format
# of the virtual PC's player and its hearing of a module, to check a module as the reader's
# engines take it).
# Each rule: folder | quoted includes allowed (by prefix) | of those, the ones refused |
# system headers refused (a regular expression) | "standard": system headers only from the
# standard library, which names them without an extension or a folder (<cstdint>) |
# optionally the file names (without .cpp or .h) of the folder the rule is for, else all.
cmake_policy(SET CMP0007 NEW)
cmake_policy(SET CMP0057 NEW)
set(host_shared_units png_writer console_output screen_state input_policy command_line user_folders
    demo_program)
set(host_shared "")
foreach(unit IN LISTS host_shared_units)
  string(APPEND host_shared " host/${unit}.h")
endforeach()
string(STRIP "${host_shared}" host_shared)
string(REPLACE ";" " " host_shared_units "${host_shared_units}")
# Every file at the top of src/host but main.cpp is named by one of the rules below.
set(host_units_ruled main)
set(src_rules
  "unicode|unicode/|||standard"
  "files|files/ unicode/||SDL|"
  "platform|platform/ codepage/ files/||SDL|"
  "dcl|dcl/|||standard"
  "codepage|codepage/ unicode/|||standard"
  "data|data/ unicode/|||standard"
  "host|${host_shared} platform/ codepage/ files/||SDL||${host_shared_units}"
  "host|${host_shared} host/issue_drive.h host/program_check.h host/issue_source.h platform/ codepage/ files/ data/ dcl/||SDL||issue_drive program_check issue_source"
  "host|${host_shared} host/reader_place.h platform/ codepage/ files/ data/ state/||SDL||reader_place"
  "host|host/windows_messages.h||SDL||windows_messages"
  "host/headless|host/ platform/ codepage/ files/|host/sdl/ host/web/|SDL|"
  "host/sdl|host/ platform/ codepage/ files/|host/headless/ host/web/||"
  "host/web|host/ platform/ codepage/ files/ control/ state/ data/ content/export.h|host/headless/ host/sdl/|SDL|"
  "state|state/ data/ dcl/|||standard"
  "xms|xms/ state/ platform/ data/ forbidden.h|||standard"
  "display|display/ xms/ state/ platform/ data/ forbidden.h|||standard"
  "content|content/ display/ xms/ state/ platform/ data/ dcl/ forbidden.h|||standard"
  "music|music/ content/ display/ xms/ state/ platform/ data/ dcl/ forbidden.h|||standard"
  "text|text/ content/ display/ xms/ state/ platform/ data/ dcl/ forbidden.h|||standard"
  "control|control/ text/ music/ content/ display/ xms/ state/ platform/ data/ dcl/ forbidden.h|||standard")
set(pack_below "data/ dcl/ codepage/ unicode/ files/")
set(tools_mirlpack_rules
  "base|base/ files/ data/sha256.h|||"
  "source|source/ base/ ${pack_below}|||"
  "program|program/ source/ base/ platform/module_format.h platform/module_audition.h ${pack_below}|||"
  "editions|editions/ program/ source/ base/ ${pack_below}|||"
  "commands|commands/ editions/ program/ source/ base/ ${pack_below}|||")
set(failures "")
foreach(root IN ITEMS src tools/mirlpack)
string(MAKE_C_IDENTIFIER "${root}" rules)
foreach(rule IN LISTS ${rules}_rules)
  string(REPLACE "|" ";" fields "${rule}")
  list(GET fields 0 dir)
  list(GET fields 1 allowed)
  list(GET fields 2 refused)
  list(GET fields 3 banned_system)
  list(GET fields 4 system_kind)
  set(units "")
  list(LENGTH fields field_count)
  if(field_count GREATER 5)
    list(GET fields 5 units)
  endif()
  separate_arguments(allowed)
  separate_arguments(refused)
  separate_arguments(units)
  if(root STREQUAL "src" AND dir STREQUAL "host")
    list(APPEND host_units_ruled ${units})
  endif()
  file(GLOB files ${SOURCE_DIR}/${root}/${dir}/*.cpp ${SOURCE_DIR}/${root}/${dir}/*.h)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    get_filename_component(unit ${file} NAME_WLE)
    if(units AND NOT unit IN_LIST units)
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        set(ok FALSE)
        foreach(prefix IN LISTS allowed)
          string(FIND "${header}" "${prefix}" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        foreach(prefix IN LISTS refused)
          string(FIND "${header}" "${prefix}" at)
          if(at EQUAL 0)
            set(ok FALSE)
          endif()
        endforeach()
        if(NOT ok)
          list(APPEND failures "${name}: \"${header}\" is not of its layer (allowed: ${allowed})")
        endif()
      elseif(line MATCHES "include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(banned_system AND header MATCHES "${banned_system}")
          list(APPEND failures "${name}: <${header}> is not for this layer")
        elseif(system_kind STREQUAL "standard" AND header MATCHES "[./]")
          list(APPEND failures "${name}: <${header}> is not a standard library header")
        endif()
      else()
        list(APPEND failures "${name}: cannot read the include line '${line}'")
      endif()
    endforeach()
  endforeach()
endforeach()
endforeach()
file(GLOB host_files ${SOURCE_DIR}/src/host/*.cpp ${SOURCE_DIR}/src/host/*.h)
foreach(file IN LISTS host_files)
  get_filename_component(unit ${file} NAME_WLE)
  if(NOT unit IN_LIST host_units_ruled)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    list(APPEND failures "${name}: has no layer rule (give its unit one in check_layers.cmake)")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "layer walls broken:\n${text}")
endif()
