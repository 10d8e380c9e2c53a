# mirl_target_headers(TARGET PUBLIC|PRIVATE|INTERFACE PATH...)
#
# A library's include path holds exactly the headers it offers, so that a file reaching past
# its layer does not compile. Sources include headers by their path under src/
# ("platform/pc.h"); the folder ${CMAKE_BINARY_DIR}/include/<target>-<scope> holds symbolic
# links to the named folders or files of src/ under those same paths, and becomes the
# target's include directory in that scope. The folder is made afresh at every configure,
# so a path taken off the list is gone from it too (removing it never follows the links).
function(mirl_target_headers target scope)
  string(TOLOWER ${scope} scope_name)
  set(root ${CMAKE_BINARY_DIR}/include/${target}-${scope_name})
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${path})
      message(FATAL_ERROR "mirl_target_headers(${target}): src/${path} does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  file(MAKE_DIRECTORY ${root})
  target_include_directories(${target} ${scope} ${root})
endfunction()
