# SPDX-License-Identifier: MIT
include(CMakePackageConfigHelpers)

install(TARGETS scrpanel EXPORT scrpanel-targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT scrpanel-targets NAMESPACE scrpanel::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/scrpanel)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/scrpanel-config.cmake.in
  ${PROJECT_BINARY_DIR}/scrpanel-config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/scrpanel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/scrpanel-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/scrpanel-config.cmake
              ${PROJECT_BINARY_DIR}/scrpanel-config-version.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/scrpanel)

# The .pc file finds its prefix from where it lies, so an install moved to
# another prefix (cmake --install --prefix) still works.
file(RELATIVE_PATH scrpanel_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/scrpanel.pc.in ${PROJECT_BINARY_DIR}/scrpanel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/scrpanel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
