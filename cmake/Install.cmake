# `cmake --install`: the reader with the sample issue (lib/mirlcd/MIRL#CD.EXE, written by
# mirl_install_issue_program in issue/CMakeLists.txt), its launcher bin/mirlcd, mirlpack,
# dcl, the man pages, the desktop entry and its icons, the licences, the user's guide and
# the issue format guide, and the browser edition's assets (share/mirlcd/web, which
# `mirlpack publish --web` copies).
# CPack makes the Debian package of the same files: `cpack --config build/CPackConfig.cmake`
# (or `cmake --build build --target package`) writes build/mirlcd_VERSION_amd64.deb.
include(GNUInstallDirs)

set(MIRL_INSTALL_STAGE ${CMAKE_BINARY_DIR}/install-files)
set(MIRL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/mirlcd)

# bin/mirlcd -> ../lib/mirlcd/MIRL#CD.EXE. The program finds its own file (drive D:)
# through the link, so the launcher works from wherever the tree is unpacked.
file(MAKE_DIRECTORY ${MIRL_INSTALL_STAGE})
file(CREATE_LINK "../lib/mirlcd/MIRL#CD.EXE" ${MIRL_INSTALL_STAGE}/mirlcd SYMBOLIC)
install(FILES ${MIRL_INSTALL_STAGE}/mirlcd DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS mirlpack dcl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages, gzipped as Debian wants them (-n: no name or time inside, reproducible).
find_program(MIRL_GZIP gzip REQUIRED)
set(man_pages mirlcd.6 mirlpack.1 dcl.1)
set(man_outputs)
foreach(page ${man_pages})
  configure_file(${CMAKE_SOURCE_DIR}/install/man/${page} ${MIRL_INSTALL_STAGE}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${MIRL_INSTALL_STAGE}/${page}.gz
    COMMAND ${MIRL_GZIP} -9nkf ${MIRL_INSTALL_STAGE}/${page}
    DEPENDS ${MIRL_INSTALL_STAGE}/${page}
    VERBATIM)
  list(APPEND man_outputs ${MIRL_INSTALL_STAGE}/${page}.gz)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${MIRL_INSTALL_STAGE}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/install/changelog ${MIRL_INSTALL_STAGE}/changelog @ONLY)
add_custom_command(
  OUTPUT ${MIRL_INSTALL_STAGE}/changelog.gz
  COMMAND ${MIRL_GZIP} -9nkf ${MIRL_INSTALL_STAGE}/changelog
  DEPENDS ${MIRL_INSTALL_STAGE}/changelog
  VERBATIM)
add_custom_target(mirl_install_files ALL DEPENDS ${man_outputs} ${MIRL_INSTALL_STAGE}/changelog.gz)

# The desktop entry (app id mirlcd, the window's class) and its icons.
install(FILES ${CMAKE_SOURCE_DIR}/install/mirlcd.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/install/icons/mirlcd-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME mirlcd.png)
endforeach()

# The README, the user's guides of docs/ with their pictures, and the licences.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${MIRL_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/docs/publishing.md
        ${CMAKE_SOURCE_DIR}/docs/editions.md ${CMAKE_SOURCE_DIR}/docs/bad-input.md
        ${CMAKE_SOURCE_DIR}/docs/performance.md ${CMAKE_SOURCE_DIR}/docs/building.md
        ${CMAKE_SOURCE_DIR}/docs/DEVIATIONS.md ${CMAKE_SOURCE_DIR}/docs/HACKING.md
        ${CMAKE_SOURCE_DIR}/docs/menu.png ${CMAKE_SOURCE_DIR}/docs/article.png
        ${CMAKE_SOURCE_DIR}/docs/edition-article.png ${CMAKE_SOURCE_DIR}/docs/edition-phone-plain.png
        ${CMAKE_SOURCE_DIR}/docs/edition-phone-reader.png ${CMAKE_SOURCE_DIR}/docs/browser-phone.png
        DESTINATION ${MIRL_DOC_DIR}/docs)
install(FILES ${CMAKE_SOURCE_DIR}/issue/LICENSE.md DESTINATION ${MIRL_DOC_DIR} RENAME LICENSE-sample-issue.md)
install(FILES ${CMAKE_SOURCE_DIR}/issue/font/LICENSE DESTINATION ${MIRL_DOC_DIR} RENAME LICENSE-font)
install(FILES ${CMAKE_SOURCE_DIR}/install/copyright ${MIRL_INSTALL_STAGE}/changelog.gz
        DESTINATION ${MIRL_DOC_DIR})

# The issue format guide, which mirlpack(1) and mirlcd(6) point to.
install(FILES ${CMAKE_SOURCE_DIR}/issue/README.md DESTINATION ${MIRL_DOC_DIR}/issue)

# The browser edition's assets: the page, its scripts and the reader as WebAssembly, which
# only Emscripten builds. The target mirl_web_assets builds them into build/web/assets with
# scripts/web.sh (the same folder the browser test builds, so each build is done once),
# installing the page's npm tree first when it is missing (scripts/edition-deps.sh, from
# web/package-lock.json). `cmake --install` and cpack build the target when the assets are
# not there yet, so the two packaging commands work right after a plain build. The
# installed mirlpack finds them in share/mirlcd/web beside its bin folder, the build tree's
# own in web/assets beside it.
option(MIRL_PACKAGE_WEB "Install the browser edition's assets (built with Emscripten)" ON)
set(MIRL_WEB_BUILD_DIR ${CMAKE_BINARY_DIR}/web)
add_custom_target(mirl_web_assets
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/edition-deps.sh ${CMAKE_BINARY_DIR} web
  COMMAND ${CMAKE_COMMAND} -E env MIRL_WEB_INSTALL=0 MIRL_WEB_DIR=${MIRL_WEB_BUILD_DIR}
          MIRL_NPM_DIR=${CMAKE_BINARY_DIR}/npm/web MIRL_PACKER=$<TARGET_FILE:mirlpack>
          "MIRL_PROGRAM=${CMAKE_BINARY_DIR}/MIRL#CD.EXE" ${CMAKE_SOURCE_DIR}/scripts/web.sh
  USES_TERMINAL
  COMMENT "The browser edition's assets (scripts/web.sh)")
add_dependencies(mirl_web_assets mirlpack)
if(TARGET mirl_issue)
  add_dependencies(mirl_web_assets mirl_issue)
endif()
if(MIRL_PACKAGE_WEB)
  install(CODE "
    if(NOT EXISTS \"${MIRL_WEB_BUILD_DIR}/assets/reader.wasm\")
      message(STATUS \"Building the browser edition's assets (the target mirl_web_assets, with Emscripten)\")
      execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target mirl_web_assets
                      RESULT_VARIABLE mirl_web_status)
      if(NOT mirl_web_status EQUAL 0 OR NOT EXISTS \"${MIRL_WEB_BUILD_DIR}/assets/reader.wasm\")
        message(FATAL_ERROR \"the browser edition's assets did not build (${MIRL_WEB_BUILD_DIR}/assets): \"
          \"the target mirl_web_assets needs Emscripten and npm (scripts/setup-debian.sh installs them); \"
          \"configure with -DMIRL_PACKAGE_WEB=OFF for an install without the browser edition\")
      endif()
    endif()")
  install(DIRECTORY ${MIRL_WEB_BUILD_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mirlcd/web)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirlcd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "mirlcd developers <mirlcd@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mirl CD-ROM magazine reader on a virtual DOS PC")
set(CPACK_PACKAGE_DESCRIPTION
  "The reader of a 1990s MS-DOS CD-ROM magazine, running on a virtual PC with
a SuperVGA card, a mouse, extended memory and a Gravis UltraSound, in a
desktop window or headless. The package holds the reader with its sample
issue (mirlcd), the packer for new issues (mirlpack) and the raw-stream
tool of the implode format (dcl).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
