# mirl_target_headers(TARGET PUBLIC|PRIVATE|INTERFACE PATH...)
#
# A library's include path holds exactly the headers it offers, so that a file reaching past
# its layer does not compile. Sources include headers by their path under src/
# ("platform/pc.h"); the folder ${CMAKE_BINARY_DIR}/include/<target>-<scope> holds symbolic
# links to the named folders or files of src/ under those same paths, and becomes the
# target's include directory in that scope. The folder is made afresh at every configure,
# so a path taken off the list is gone from it too (removing it never follows the links).
# The tree's root, from this file's place: the browser build, a project of its own under
# src/host/web, takes its headers the same way.
get_filename_component(MIRL_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(mirl_target_headers target scope)
  string(TOLOWER ${scope} scope_name)
  set(root ${CMAKE_BINARY_DIR}/include/${target}-${scope_name})
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${MIRL_SOURCE_ROOT}/src/${path})
      message(FATAL_ERROR "mirl_target_headers(${target}): src/${path} does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${MIRL_SOURCE_ROOT}/src/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${root})
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The reader's folders under src/, one subsystem each, every folder using only those after
# it (state/ holds the program's state, headers only). The reader library and the browser
# build both take the reader's sources and headers from this list.
set(MIRL_READER_FOLDERS control text music content display xms state)

# mirl_reader_sources(VAR): the .cpp files of the reader's folders.
function(mirl_reader_sources var)
  set(globs "")
  foreach(folder IN LISTS MIRL_READER_FOLDERS)
    list(APPEND globs ${MIRL_SOURCE_ROOT}/src/${folder}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# The units at the top of src/host that need no host library and that the browser build
# compiles besides its own (src/host/web): the host options, the input policy, the screen
# as presented, the start-up checks of the program file, the issue read from a program or
# disc file, and the console text. Each unit is its .cpp and its header; the browser build
# takes both from this one list.
set(MIRL_HOST_SHARED_UNITS command_line input_policy screen_state program_check issue_source
    console_output)

# mirl_host_shared_units(SOURCES_VAR HEADERS_VAR): the units' sources (full paths) and
# headers (paths under src/, as mirl_target_headers takes them).
function(mirl_host_shared_units sources_var headers_var)
  set(sources "")
  set(headers "")
  foreach(unit IN LISTS MIRL_HOST_SHARED_UNITS)
    list(APPEND sources ${MIRL_SOURCE_ROOT}/src/host/${unit}.cpp)
    list(APPEND headers host/${unit}.h)
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${headers_var} ${headers} PARENT_SCOPE)
endfunction()
