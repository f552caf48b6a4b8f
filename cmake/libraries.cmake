# The libraries for programs of others: a shared twin of each library, linked
# from the static library's own objects (compiled once, position-independent),
# and the install rules of both with the headers, the CMake package `dla` and
# the pkg-config file dla.pc.
#
# In the package, dla::<lib> is the shared library; dla::<lib>_static, loaded
# with `find_package(dla CONFIG COMPONENTS static)`, the static one, whose
# users also link what it uses (GSL, libpng, zlib, Boost.JSON, PLplot).

get_property(dla_libraries GLOBAL PROPERTY DLA_LIBRARIES)
set(dla_static_targets)
set(dla_shared_targets)
set(dla_link_names)
foreach(lib IN LISTS dla_libraries)
  list(APPEND dla_static_targets dla_${lib})
  list(APPEND dla_shared_targets dla_${lib}_shared)
  get_target_property(type dla_${lib} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(PREPEND dla_link_names -ldla_${lib})
  endif()
endforeach()

# All of it is the install component `dev`, which the Debian package leaves
# out (it holds the programs, the Python module, man pages and docs).
install(TARGETS ${dla_static_targets} EXPORT dla-static-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(TARGETS ${dla_shared_targets} EXPORT dla-shared-targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/dla DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev FILES_MATCHING PATTERN "*.hpp" PATTERN "test_*.hpp" EXCLUDE)

set(dla_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dla)
install(EXPORT dla-shared-targets NAMESPACE dla:: DESTINATION ${dla_cmake_dir} COMPONENT dev)
install(EXPORT dla-static-targets NAMESPACE dla:: DESTINATION ${dla_cmake_dir} COMPONENT dev)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/dla-config-version.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dla-config.cmake ${CMAKE_BINARY_DIR}/dla-config-version.cmake
        DESTINATION ${dla_cmake_dir} COMPONENT dev)

# dla.pc finds its prefix from its own place, so the installed tree can move.
file(RELATIVE_PATH dla_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" dla_pc_to_prefix "${dla_pc_to_prefix}")
list(JOIN dla_link_names " " DLA_PC_LIBS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/dla.pc.in ${CMAKE_BINARY_DIR}/dla.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dla.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)
