# What the installed program brings besides its executable (manual pages,
# AppStream data, the Debian documentation files), and the Debian package
# made from an install with CPack. scripts/package.sh drives it:
#   cpack -G DEB in a release build folder gives korvalith_VERSION_ARCH.deb.
include(GNUInstallDirs)

set(KORVALITH_APP_ID org.korvalith.Korvalith)
set(korvalith_pkg_dir ${PROJECT_SOURCE_DIR}/cmake/debian)
set(korvalith_man_dir ${PROJECT_SOURCE_DIR}/docs/man)
set(korvalith_gz_dir ${PROJECT_BINARY_DIR}/packaging)

# Manual pages and the changelog go in compressed, the way Debian keeps them:
# gzip -9 with no name or time stamp inside, so that two builds give the same
# bytes.
find_program(KORVALITH_GZIP gzip)
if(NOT KORVALITH_GZIP)
  message(STATUS "gzip not found: no manual pages are installed")
  return()
endif()
set(korvalith_gz_inputs
    ${korvalith_man_dir}/korvalith.1:man1/korvalith.1.gz
    ${korvalith_man_dir}/ko/korvalith.1:ko/man1/korvalith.1.gz
    ${korvalith_pkg_dir}/changelog:doc/changelog.gz)
set(korvalith_gz_outputs)
foreach(pair ${korvalith_gz_inputs})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 in)
  list(GET pair 1 out)
  set(out ${korvalith_gz_dir}/${out})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${KORVALITH_GZIP} ${in} ${out}
    DEPENDS ${in}
    COMMENT "Compressing ${out}"
    VERBATIM)
  list(APPEND korvalith_gz_outputs ${out})
endforeach()
add_custom_target(korvalith_packaging_files ALL DEPENDS ${korvalith_gz_outputs})

install(FILES ${korvalith_gz_dir}/man1/korvalith.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${korvalith_gz_dir}/ko/man1/korvalith.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ko/man1)
install(FILES ${PROJECT_SOURCE_DIR}/src/app/res/${KORVALITH_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${korvalith_pkg_dir}/copyright ${korvalith_gz_dir}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvalith)

# ---- The Debian package -------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalith)
set(CPACK_PACKAGE_VENDOR "Korvalith")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Korvalith maintainers <maintainers@korvalith.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line is the synopsis, the rest the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "B+ tree builder and viewer\n"
    "Korvalith builds a B+ tree of order 4 in memory and draws it: one column\n"
    "per level, index nodes as blue boxes with their separator keys and leaves\n"
    "as red boxes with each key and its value. Each press of Ctrl+I inserts a\n"
    "random key and redraws the tree. The drawing can be printed, previewed and\n"
    "saved as a PNG, SVG or PDF picture from the command line. The user\n"
    "interface is Korean.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# Shared libraries as dpkg-shlibdeps finds them in the binaries; what is loaded
# at run time and so is not linked: the Hangul fonts, Qt's Korean texts, Qt's
# native Wayland platform plugin, and fontconfig and FreeType, which the
# command loads when a picture names a font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum, qt6-translations-l10n, qt6-wayland, libfontconfig1, libfreetype6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# No maintainer scripts: CPack's ldconfig calls have no library to serve.
set(CPACK_POST_BUILD_SCRIPTS ${korvalith_pkg_dir}/drop_ldconfig_scripts.cmake)
include(CPack)
