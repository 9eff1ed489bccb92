# SPDX-License-Identifier: MIT
# Two install components, so that a distribution can split the package:
#   runtime      the shared library's libscrpanel.so.0.N, the scrpanel program,
#                its man page, its bash completion and the license;
#   development  the headers, the libscrpanel.so link, scrpanel.pc and the
#                CMake package files.
# cmake --install BUILD --component runtime (or development) installs one.
include(CMakePackageConfigHelpers)

set(scrpanel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/scrpanel)

install(TARGETS scrpanel EXPORT scrpanel-targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# Named after the library's type, so that a static and a shared build
# installed into one prefix keep their targets apart (see scrpanel-config.cmake).
string(TOLOWER ${scrpanel_library_type} scrpanel_type)
install(EXPORT scrpanel-targets NAMESPACE scrpanel:: DESTINATION ${scrpanel_cmake_dir}
        FILE scrpanel-${scrpanel_type}-targets.cmake COMPONENT development)

# The MIT license asks that its notice go with every copy, so it goes with
# the library (share/doc/scrpanel/LICENSE).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

# Every public header, in its folder under include/scrpanel/.
get_property(scrpanel_install_headers GLOBAL PROPERTY SCRPANEL_PUBLIC_HEADERS)
foreach(header IN LISTS scrpanel_install_headers)
  if(header MATCHES "^${PROJECT_BINARY_DIR}/include/scrpanel/")
    file(RELATIVE_PATH relative ${PROJECT_BINARY_DIR}/include/scrpanel ${header})
  else()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src/scrpanel ${header})
  endif()
  get_filename_component(folder ${relative} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/scrpanel/${folder}
          COMPONENT development)
endforeach()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/scrpanel-config.cmake.in
  ${PROJECT_BINARY_DIR}/scrpanel-config.cmake
  INSTALL_DESTINATION ${scrpanel_cmake_dir})
# While at 0.x a minor release may break the ABI, so a host asking for 0.2
# accepts 0.2.x only; from 1.0 on, the same major version.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(scrpanel_compatibility SameMinorVersion)
else()
  set(scrpanel_compatibility SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/scrpanel-config-version.cmake
  COMPATIBILITY ${scrpanel_compatibility})
install(FILES ${PROJECT_BINARY_DIR}/scrpanel-config.cmake
              ${PROJECT_BINARY_DIR}/scrpanel-config-version.cmake
              ${PROJECT_SOURCE_DIR}/cmake/FindRegina.cmake
  DESTINATION ${scrpanel_cmake_dir} COMPONENT development)

# scrpanel.pc names its prefix as configured, so that pkg-config recognises
# the system directories and leaves them out; a packager who installs
# elsewhere sets CMAKE_INSTALL_PREFIX (or pkg-config --define-prefix).
# pkg-config splits Cflags and Libs at blanks as a shell does, so a blank in
# a path is written "\ ": a prefix such as "/opt/My Tools" stays one -I.
string(REPLACE " " "\\ " scrpanel_pc_prefix "${CMAKE_INSTALL_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    string(REPLACE " " "\\ " scrpanel_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(scrpanel_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
get_filename_component(scrpanel_regina_dir ${REGINA_LIBRARY} DIRECTORY)
set(scrpanel_pc_libs_private "-lregina ${CMAKE_THREAD_LIBS_INIT}")
if(NOT scrpanel_regina_dir MATCHES "^/(usr/)?lib(64|32)?(/${CMAKE_LIBRARY_ARCHITECTURE})?$")
  string(REPLACE " " "\\ " scrpanel_regina_dir "${scrpanel_regina_dir}")
  set(scrpanel_pc_libs_private "-L${scrpanel_regina_dir} ${scrpanel_pc_libs_private}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/scrpanel.pc.in ${PROJECT_BINARY_DIR}/scrpanel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/scrpanel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The program's man page and bash completion go with the program.
if(TARGET scrpanel_tool)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/scrpanel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT runtime)
  # Where bash-completion looks for completions, below the install prefix:
  # its completionsdir, taken relative to its own prefix.
  if(NOT SCRPANEL_BASH_COMPLETION_DIR)
    set(scrpanel_completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_get_variable(scrpanel_bc_dir bash-completion completionsdir)
      pkg_get_variable(scrpanel_bc_prefix bash-completion prefix)
      if(scrpanel_bc_dir AND scrpanel_bc_prefix AND scrpanel_bc_dir MATCHES "^${scrpanel_bc_prefix}/")
        file(RELATIVE_PATH scrpanel_completion_dir ${scrpanel_bc_prefix} ${scrpanel_bc_dir})
      endif()
    endif()
    set(SCRPANEL_BASH_COMPLETION_DIR ${scrpanel_completion_dir} CACHE PATH
        "Where the bash completion of scrpanel is installed (relative to the prefix, or absolute)")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/completion/scrpanel
          DESTINATION ${SCRPANEL_BASH_COMPLETION_DIR} COMPONENT runtime)
endif()
