# What each library's include path offers: to its users (the include directories that
# linking it gives, transitively) and to its own sources. PATHS is a file of lines
# "library users|own DIR;DIR;..." written by the build; each expectation below names a
# header that must or must not be found there.
set(expectations
  # library          whose path  header                               found
  "mirl_dcl           users  dcl/explode.h                        yes"
  "mirl_dcl           users  platform/pc.h                        no"
  "mirl_dcl           own    codepage/cp852.h                     no"
  "mirl_dcl           own    platform/pc.h                        no"
  "mirl_codepage      users  codepage/cp852.h                     yes"
  "mirl_codepage      own    dcl/explode.h                        no"
  "mirl_files         users  files/host_files.h                   yes"
  "mirl_files         users  platform/pc.h                        no"
  "mirl_files         own    platform/pc.h                        no"
  "mirl_files         own    dcl/explode.h                        no"
  "mirl_files         own    codepage/cp852.h                     no"
  "mirl_platform      users  platform/pc.h                        yes"
  "mirl_platform      users  codepage/cp852.h                     no"
  "mirl_platform      own    codepage/cp852.h                     yes"
  "mirl_platform      own    state/program.h                      no"
  "mirl_platform      own    data/issue_tables.h                  no"
  "mirl_platform      own    dcl/explode.h                        no"
  "mirl_platform      own    host/png_writer.h                    no"
  "mirl_platform      own    SDL.h                                no"
  "mirl_data          users  data/issue_tables.h                  yes"
  "mirl_data          users  platform/pc.h                        no"
  "mirl_reader        users  state/program.h                      yes"
  "mirl_reader        users  platform/pc.h                        yes"
  "mirl_reader        users  data/issue_tables.h                  yes"
  "mirl_reader        users  forbidden.h                          no"
  "mirl_reader        own    forbidden.h                          yes"
  "mirl_reader        own    host/png_writer.h                    no"
  "mirl_reader        own    host/headless/headless_host.h        no"
  "mirl_reader        own    SDL.h                                no"
  "mirl_host_common   users  host/png_writer.h                    yes"
  "mirl_host_common   own    host/headless/headless_host.h        no"
  "mirl_host_common   own    host/sdl/sdl_host.h                  no"
  "mirl_host_common   own    state/program.h                      no"
  "mirl_host_headless users  host/headless/headless_host.h        yes"
  "mirl_host_headless users  host/png_writer.h                    no"
  "mirl_host_headless own    host/png_writer.h                    yes"
  "mirl_host_headless own    host/sdl/sdl_host.h                  no"
  "mirl_host_headless own    state/program.h                      no"
  "mirl_host_headless own    SDL.h                                no"
  "mirl_host_sdl      users  host/sdl/sdl_host.h                  yes"
  "mirl_host_sdl      own    host/headless/headless_host.h        no"
  "mirl_host_sdl      own    state/program.h                      no"
  "mirl_pack          users  data/issue_tables.h                  yes"
  "mirl_pack          users  dcl/implode.h                        yes"
  "mirl_pack          own    platform/pc.h                        no"
  "mirl_pack          own    state/program.h                      no")

file(STRINGS ${PATHS} lines)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([a-z_]+) (users|own) (.*)$" matched "${line}")
  if(NOT matched)
    message(FATAL_ERROR "cannot read '${line}' in ${PATHS}")
  endif()
  set(dirs_${CMAKE_MATCH_1}_${CMAKE_MATCH_2} "${CMAKE_MATCH_3}")
  set(known_${CMAKE_MATCH_1}_${CMAKE_MATCH_2} TRUE)
endforeach()

set(failures "")
foreach(expectation IN LISTS expectations)
  string(REGEX REPLACE " +" ";" fields "${expectation}")
  list(GET fields 0 library)
  list(GET fields 1 whose)
  list(GET fields 2 header)
  list(GET fields 3 wanted)
  if(NOT known_${library}_${whose})
    list(APPEND failures "${library}: no include path given for its ${whose} sources")
    continue()
  endif()
  set(found "")
  foreach(dir IN LISTS dirs_${library}_${whose})
    if(dir AND EXISTS ${dir}/${header})
      set(found ${dir})
    endif()
  endforeach()
  if(wanted STREQUAL "yes" AND NOT found)
    list(APPEND failures "${library} (${whose}): ${header} is not found")
  elseif(wanted STREQUAL "no" AND found)
    list(APPEND failures "${library} (${whose}): ${header} is reachable through ${found}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "include paths offer the wrong headers:\n${text}")
endif()
