# Run at install time by mirl_install_issue_program (cmake/MirlIssue.cmake): writes
# DESTINATION/MIRL#CD.EXE from the linked image and the issue's archive, the image stripped
# when the install strips.
if(IS_ABSOLUTE "${mirl_destination}")
  set(dir "$ENV{DESTDIR}${mirl_destination}")
else()
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${mirl_destination}")
endif()
set(program "${dir}/MIRL#CD.EXE")
set(image "${mirl_image}")
if(CMAKE_INSTALL_DO_STRIP AND mirl_strip)
  execute_process(COMMAND "${mirl_strip}" -o "${mirl_stripped}" "${mirl_image}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${mirl_image}")
  endif()
  set(image "${mirl_stripped}")
endif()
message(STATUS "Installing: ${program}")
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${mirl_mirlpack}" append "${image}" "${mirl_archive}" "${program}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot write ${program}")
endif()
file(CHMOD "${program}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${program}")
