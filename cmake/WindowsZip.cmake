# The Windows zip, build-windows/mirlcd-VERSION-windows-x64.zip:
#   cmake --build --preset windows --target windows_zip
# mirlcd.exe (the reader with the sample issue; a double-click starts it), mirlpack.exe and
# dcl.exe (statically linked: no DLL beside them), web\ (the browser edition's assets for
# `mirlpack publish --web`, which mirlpack finds beside itself), README.txt and the guides as
# text, and licences\ (the project's, the sample issue's, the font's and those of the
# libraries linked in). The browser edition's assets are Emscripten's, built by the Linux
# build (MIRL_WEB_ASSETS, by default its web/assets: `cmake --build --preset default
# --target mirl_web_assets` or its browser test makes them).
set(MIRL_WEB_ASSETS "${MIRL_LINUX_BUILD}/web/assets" CACHE PATH
    "The browser edition's assets that the Windows zip carries")
set(MIRL_ZIP ${CMAKE_BINARY_DIR}/mirlcd-${PROJECT_VERSION}-windows-x64.zip)
set(MIRL_DEPS_SOURCES ${MIRL_WINDOWS_DEPS}/../src)
add_custom_target(windows_zip
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${CMAKE_BINARY_DIR}/zip -DZIP=${MIRL_ZIP}
          "-DREADER=${CMAKE_BINARY_DIR}/MIRL#CD.EXE" -DMIRLPACK=$<TARGET_FILE:mirlpack>
          -DDCL=$<TARGET_FILE:dcl> -DWEB=${MIRL_WEB_ASSETS} -DSOURCE=${CMAKE_SOURCE_DIR}
          -DDEPS=${MIRL_DEPS_SOURCES} -P ${CMAKE_SOURCE_DIR}/cmake/MakeWindowsZip.cmake
  DEPENDS mirlpack dcl mirl_issue
  COMMENT "The Windows zip: ${MIRL_ZIP}"
  VERBATIM)
