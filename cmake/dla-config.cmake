# The DLA toolkit's libraries: dla::<library> (shared: engine, analysis, io,
# report, image, grow, ...) and, with COMPONENTS static, dla::<library>_static,
# whose users also link the libraries it uses, found here.
include(CMakeFindDependencyMacro)
include(${CMAKE_CURRENT_LIST_DIR}/dla-shared-targets.cmake)
if("static" IN_LIST dla_FIND_COMPONENTS)
  find_dependency(GSL)
  find_dependency(PNG)
  find_dependency(ZLIB)
  find_dependency(Boost 1.81 COMPONENTS json)
  find_dependency(PkgConfig)
  if(NOT TARGET PkgConfig::PLPLOT)
    pkg_check_modules(PLPLOT REQUIRED IMPORTED_TARGET plplot)
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/dla-static-targets.cmake)
  set(dla_static_FOUND TRUE)
endif()
