# The Debian package: `make deb` (or `cpack -G DEB` in the build folder) makes
# dla-toolkit_<version>_<arch>.deb of what `cmake --install` installs into
# /usr but the libraries for programs of others (the component `dev`): the
# programs, the Python module in Debian's dist-packages, man pages made by
# help2man from the programs' --help texts, and the docs; dpkg-shlibdeps
# finds the libraries it depends on.

# Man pages, where help2man is installed. The clustra-* programs have no
# --help, only their usage line: their one page is written by hand and
# installed under each of the four names.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_pages)
  foreach(program dla model model-2d tools)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
              --name=${program} --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(man ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
set(clustra_page ${CMAKE_BINARY_DIR}/man/clustra.1.gz)
add_custom_command(
  OUTPUT ${clustra_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/clustra.1 > ${clustra_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/clustra.1
  VERBATIM)
add_custom_target(clustra_man ALL DEPENDS ${clustra_page})
foreach(program clustra-d3-face clustra-d3-moore clustra-d2-always clustra-d2-prob)
  install(FILES ${clustra_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 RENAME ${program}.1.gz)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CITATION.cff
              ${PROJECT_SOURCE_DIR}/docs/DEVELOPMENT.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dla-toolkit)
# A native package's changelog and the lintian overrides, in the places
# Debian's policy names.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  VERBATIM)
add_custom_target(deb_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dla-toolkit)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME dla-toolkit)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dla-toolkit
        RENAME copyright)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE dla_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dla-toolkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The DLA toolkit authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "diffusion-limited aggregation: growth, fractal dimension, pictures")
set(CPACK_PACKAGE_DESCRIPTION
    "Grows diffusion-limited aggregates on the square and cubic lattices and off\n the lattice in 2D and 3D, measures their fractal dimension by several\n estimators with error bars and warnings, their growth probabilities and\n multifractal spectrum, draws them (PNG, PLY, a browser viewer) and runs\n ensembles locally or on Slurm; with the Python module dla.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# One package of every component but `dev`.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEBIAN_PACKAGE_NAME dla-toolkit)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The DLA toolkit authors <dla-toolkit@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${dla_deb_arch})
set(CPACK_DEBIAN_FILE_NAME dla-toolkit_${PROJECT_VERSION}_${dla_deb_arch}.deb)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the figures' cairo driver and font, loaded
# at run time, and numpy for the Python module.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "plplot-driver-cairo, fonts-dejavu-core, python3, python3-numpy")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-client")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Installed programs without their symbol tables, as Debian ships them.
set(CPACK_STRIP_FILES ON)
include(CPack)
