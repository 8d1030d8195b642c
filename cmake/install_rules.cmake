# What `cmake --install` puts under the prefix for client programs: the
# shared library with its versioned soname, Orvapi.h and the headers under
# orvapi/, a CMake package (find_package(Orvapi) gives Orvapi::Orvapi, with a
# version file) and a pkg-config file. No program: the stand-in simulator
# installs only when asked for (ORVAPI_INSTALL_STAND_IN, stand_in/).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVAPI_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvapi)

target_include_directories(Orvapi INTERFACE
  "$<BUILD_INTERFACE:${ORVAPI_PUBLIC_INCLUDE_DIRS}>"
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS Orvapi EXPORT OrvapiTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
foreach(public_dir ${ORVAPI_PUBLIC_INCLUDE_DIRS})
  install(DIRECTORY ${public_dir}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(EXPORT OrvapiTargets NAMESPACE Orvapi:: DESTINATION ${ORVAPI_INSTALL_CMAKEDIR} COMPONENT development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvapiConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvapiConfig.cmake
  INSTALL_DESTINATION ${ORVAPI_INSTALL_CMAKEDIR})
# The soname carries the major version: any 0.x library serves a 0.y client
# of y up to x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvapiConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvapiConfig.cmake ${PROJECT_BINARY_DIR}/OrvapiConfigVersion.cmake
  DESTINATION ${ORVAPI_INSTALL_CMAKEDIR} COMPONENT development)

# The pkg-config file finds the prefix from its own place, so that an install
# under another prefix (cmake --install --prefix) or under a staging root
# (DESTDIR) works as well. The library and include folders may be given
# relative to the prefix (lib, lib/x86_64-linux-gnu) or absolute
# (/usr/lib64, as RPM's CMake macro passes them): the file holds the way from
# its folder to the prefix, and from the prefix to each folder, both taken
# from the full paths.
file(RELATIVE_PATH ORVAPI_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
file(RELATIVE_PATH ORVAPI_PC_LIBDIR_FROM_PREFIX ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH ORVAPI_PC_INCLUDEDIR_FROM_PREFIX ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
# (RELATIVE_PATH ends a way up with a slash: "../../".)
string(REGEX REPLACE "/$" "" ORVAPI_PC_PREFIX_FROM_PCDIR "${ORVAPI_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/Orvapi.pc.in ${PROJECT_BINARY_DIR}/Orvapi.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/Orvapi.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
