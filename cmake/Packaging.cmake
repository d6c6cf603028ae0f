# Installation and Debian packages (CPack's DEB generator). Every install()
# rule of the project lives here, each in the component of its package:
#
#   service    vxsrv5914                 the service, vxatm, the systemd unit, the
#                                        tmpfiles.d rule, the settings template,
#                                        man pages and documents
#   simulator  vxsrv5914-atm-simulator   the local AT&M simulator
#   framework-dev  libvxframework-dev    the routine framework (src/framework)
#                                        for the ERP's routines: headers,
#                                        static libraries, CMake package
#                                        config, pkg-config file
#
# Build the packages with scripts/package, or with cpack in a build folder:
#   cpack -G DEB -B <folder>
#
# The framework is made of static libraries, which have no run-time part:
# it has a development package only. Install it into a folder with
#   cmake --install <build> --prefix <folder> --component framework-dev

include(GNUInstallDirs)

set(VX_PACKAGE_MAINTAINER "vxsrv5914 developers <vxsrv5914@example.com>"
    CACHE STRING "Maintainer field of the Debian packages")
set(VX_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the packages")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(vx_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(vx_packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(vx_package_version "${PROJECT_VERSION}-${VX_PACKAGE_RELEASE}")
set(vx_docdir ${CMAKE_INSTALL_DATADIR}/doc)
file(MAKE_DIRECTORY ${vx_packaging_out})

# Debian wants documents compressed with "gzip -9n" (no name, no time stamp).
set(vx_gzipped "")
function(vx_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  set(vx_gzipped ${vx_gzipped} ${output} PARENT_SCOPE)
endfunction()

# One changelog per package; its date is SOURCE_DATE_EPOCH's when set.
string(TIMESTAMP vx_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(package vxsrv5914 vxsrv5914-atm-simulator libvxframework-dev)
  set(PACKAGE ${package})
  set(VERSION ${vx_package_version})
  set(MAINTAINER ${VX_PACKAGE_MAINTAINER})
  set(DATE ${vx_changelog_date})
  configure_file(${vx_packaging}/changelog.in ${vx_packaging_out}/${package}/changelog.Debian
                 @ONLY)
  vx_gzip(${vx_packaging_out}/${package}/changelog.Debian
          ${vx_packaging_out}/${package}/changelog.Debian.gz)
endforeach()

foreach(page vxsrv5914.8 vxatm.8 atm-simulator.1)
  vx_gzip(${vx_packaging}/${page} ${vx_packaging_out}/${page}.gz)
endforeach()
add_custom_target(vx_packaging_files ALL DEPENDS ${vx_gzipped})

# The service.
set(vx_service_programs vxsrv5914)
if(TARGET vxatm)
  list(APPEND vx_service_programs vxatm)
endif()
install(TARGETS ${vx_service_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT service)
install(FILES ${vx_packaging}/VXSRV5914_Service_Atem.service DESTINATION /lib/systemd/system
        COMPONENT service)
install(FILES ${vx_packaging}/vxsrv5914.tmpfiles DESTINATION lib/tmpfiles.d
        RENAME vxsrv5914.conf COMPONENT service)
install(FILES ${vx_packaging}/VXSRV5914_Service_Arquivo_Dados_Banco.ini
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vxsrv5914 COMPONENT service)
install(FILES ${vx_packaging_out}/vxsrv5914.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
        COMPONENT service)
if(TARGET vxatm)
  install(FILES ${vx_packaging_out}/vxatm.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8
          COMPONENT service)
endif()
install(FILES ${vx_packaging}/copyright ${vx_packaging_out}/vxsrv5914/changelog.Debian.gz
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${vx_docdir}/vxsrv5914 COMPONENT service)
# The operating guide beside the README, where the README's link points.
install(FILES ${PROJECT_SOURCE_DIR}/docs/operating.md DESTINATION ${vx_docdir}/vxsrv5914/docs
        COMPONENT service)

# The AT&M simulator.
if(TARGET atm-simulator)
  install(TARGETS atm-simulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simulator)
  install(FILES ${vx_packaging_out}/atm-simulator.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT simulator)
  install(FILES ${vx_packaging}/copyright
                ${vx_packaging_out}/vxsrv5914-atm-simulator/changelog.Debian.gz
          DESTINATION ${vx_docdir}/vxsrv5914-atm-simulator COMPONENT simulator)
endif()

# The routine framework. vx_framework and every library of ours it links are
# installed and exported; the outside libraries they link are found again by
# the package config (each needs a line below, so that a new one cannot be
# forgotten) and named in the pkg-config file and the package's Depends.
set(vx_framework_includedir ${CMAKE_INSTALL_INCLUDEDIR}/vxframework)
# Its libraries and configs are of one architecture: Debian's multiarch
# folder, where CMake and pkg-config look (also when cross-compiling).
set(vx_framework_libdir ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(vx_framework_libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(vx_framework_cmakedir ${vx_framework_libdir}/cmake/VXFramework)
set(vx_framework_pcdir ${vx_framework_libdir}/pkgconfig)

# vx_link_closure(<target> <ours> <outside> <plain>): the targets of ours that
# <target> links, directly or not (itself first), the imported targets they
# link and the plain library names.
function(vx_link_closure target ours outside plain)
  set(seen ${target})
  set(todo ${target})
  set(found_outside "")
  set(found_plain "")
  while(todo)
    list(POP_FRONT todo current)
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(item IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^\\$<")
        message(FATAL_ERROR "${current} links ${item}: the framework's package cannot name it")
      elseif(item MATCHES "::")
        # Imported by a find module in another folder, hence not visible here.
        list(APPEND found_outside ${item})
      elseif(TARGET ${item})
        get_target_property(imported ${item} IMPORTED)
        if(imported)
          list(APPEND found_outside ${item})
        elseif(NOT item IN_LIST seen)
          list(APPEND seen ${item})
          list(APPEND todo ${item})
        endif()
      else()
        list(APPEND found_plain ${item})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES found_outside)
  list(REMOVE_DUPLICATES found_plain)
  set(${ours} ${seen} PARENT_SCOPE)
  set(${outside} ${found_outside} PARENT_SCOPE)
  set(${plain} ${found_plain} PARENT_SCOPE)
endfunction()
vx_link_closure(vx_framework vx_framework_targets vx_framework_outside vx_framework_plain)

# How an installed framework finds each outside library: the package
# config's lines, the pkg-config modules or flags, the Debian package.
set(vx_framework_find "")
set(vx_framework_pc_requires "")
set(vx_framework_pc_libs "")
set(vx_framework_deb_depends "")
foreach(dependency IN LISTS vx_framework_outside)
  if(dependency STREQUAL "fmt::fmt")
    string(APPEND vx_framework_find "find_dependency(fmt)\n")
    list(APPEND vx_framework_pc_requires fmt)
    list(APPEND vx_framework_deb_depends libfmt-dev)
  elseif(dependency STREQUAL "Threads::Threads")
    string(APPEND vx_framework_find "find_dependency(Threads)\n")
    list(APPEND vx_framework_pc_libs -pthread)
  elseif(dependency STREQUAL "SQLite::SQLite3")
    string(APPEND vx_framework_find "find_dependency(SQLite3)\n")
    list(APPEND vx_framework_pc_requires sqlite3)
    list(APPEND vx_framework_deb_depends libsqlite3-dev)
  elseif(dependency STREQUAL "CURL::libcurl")
    string(APPEND vx_framework_find "find_dependency(CURL)\n")
    list(APPEND vx_framework_pc_requires libcurl)
    list(APPEND vx_framework_deb_depends "libcurl4-openssl-dev | libcurl-dev")
  elseif(dependency STREQUAL "nlohmann_json::nlohmann_json")
    string(APPEND vx_framework_find "find_dependency(nlohmann_json)\n")
    list(APPEND vx_framework_pc_requires nlohmann_json)
    list(APPEND vx_framework_deb_depends nlohmann-json3-dev)
  elseif(dependency STREQUAL "pugixml::pugixml" OR dependency STREQUAL "pugixml")
    string(APPEND vx_framework_find "find_dependency(pugixml)\n")
    list(APPEND vx_framework_pc_requires pugixml)
    list(APPEND vx_framework_deb_depends libpugixml-dev)
  elseif(dependency STREQUAL "CLI11::CLI11")
    string(APPEND vx_framework_find "find_dependency(CLI11)\n")
    list(APPEND vx_framework_pc_requires CLI11)
    list(APPEND vx_framework_deb_depends libcli11-dev)
  elseif(dependency STREQUAL "PkgConfig::SYSTEMD")
    string(APPEND vx_framework_find
           "find_dependency(PkgConfig)\n"
           "if(NOT TARGET PkgConfig::SYSTEMD)\n"
           "  pkg_check_modules(SYSTEMD QUIET IMPORTED_TARGET libsystemd)\n"
           "  if(NOT SYSTEMD_FOUND)\n"
           "    set(VXFramework_FOUND FALSE)\n"
           "    set(VXFramework_NOT_FOUND_MESSAGE \"libsystemd (libsystemd-dev) was not found\")\n"
           "    return()\n"
           "  endif()\n"
           "endif()\n")
    list(APPEND vx_framework_pc_requires libsystemd)
    list(APPEND vx_framework_deb_depends libsystemd-dev)
  elseif(dependency STREQUAL "soci::core")
    # SOCI ships neither a CMake package nor a pkg-config file on Debian.
    string(APPEND vx_framework_find
           "if(NOT TARGET soci::core)\n"
           "  find_path(VXFramework_SOCI_INCLUDE_DIR soci/soci.h)\n"
           "  find_library(VXFramework_SOCI_CORE_LIBRARY soci_core)\n"
           "  if(NOT VXFramework_SOCI_INCLUDE_DIR OR NOT VXFramework_SOCI_CORE_LIBRARY)\n"
           "    set(VXFramework_FOUND FALSE)\n"
           "    set(VXFramework_NOT_FOUND_MESSAGE \"SOCI (libsoci-dev) was not found\")\n"
           "    return()\n"
           "  endif()\n"
           "  add_library(soci::core UNKNOWN IMPORTED)\n"
           "  set_target_properties(soci::core PROPERTIES\n"
           "    IMPORTED_LOCATION \"\${VXFramework_SOCI_CORE_LIBRARY}\"\n"
           "    INTERFACE_INCLUDE_DIRECTORIES \"\${VXFramework_SOCI_INCLUDE_DIR}\"\n"
           "    INTERFACE_LINK_LIBRARIES \"\${CMAKE_DL_LIBS}\")\n"
           "endif()\n")
    list(APPEND vx_framework_pc_libs -lsoci_core -l${CMAKE_DL_LIBS})
    list(APPEND vx_framework_deb_depends libsoci-dev)
  else()
    message(FATAL_ERROR "The framework links ${dependency}: say in cmake/Packaging.cmake how "
                        "an installed framework finds it")
  endif()
endforeach()
foreach(library IN LISTS vx_framework_plain)
  if(library MATCHES "^-")
    list(APPEND vx_framework_pc_libs ${library})
  else()
    list(APPEND vx_framework_pc_libs -l${library})
  endif()
endforeach()
list(REMOVE_DUPLICATES vx_framework_pc_libs)
list(REMOVE_DUPLICATES vx_framework_deb_depends)

# The headers go under vxframework/, by the names cmake/HeaderFace.cmake
# gives their folders, so that a routine writes <vxframework/db/Session.h>
# and a folder of its own cannot stand in for one of ours.
set(vx_framework_archives "")
set(vx_framework_archive_files "")
foreach(target IN LISTS vx_framework_targets)
  get_target_property(type ${target} TYPE)
  get_target_property(folder ${target} SOURCE_DIR)
  # The framework's parts are all made in src/framework, each of its own
  # folder.
  if(target MATCHES "^vx_framework_([a-z]+)$")
    set(folder ${folder}/${CMAKE_MATCH_1})
  endif()
  vx_header_name(${folder} name)
  if(name)
    install(DIRECTORY ${folder}/ DESTINATION ${vx_framework_includedir}/${name}
            COMPONENT framework-dev FILES_MATCHING PATTERN "*.h")
  elseif(NOT folder STREQUAL "${PROJECT_SOURCE_DIR}/src/framework")
    # vx_framework itself (src/framework) only gathers the parts.
    message(FATAL_ERROR "The framework links ${target}, which is not a library of its own folders")
  endif()
  if(type STREQUAL "STATIC_LIBRARY")
    list(APPEND vx_framework_archives -l${target})
    list(APPEND vx_framework_archive_files lib${target}.a)
  elseif(NOT type STREQUAL "INTERFACE_LIBRARY")
    message(FATAL_ERROR "The framework links ${target}, a ${type}: only static libraries are installed")
  endif()
endforeach()
install(TARGETS ${vx_framework_targets} EXPORT VXFrameworkTargets
        ARCHIVE DESTINATION ${vx_framework_libdir} COMPONENT framework-dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# A stripping install (cpack, cmake --install --strip) keeps the archives'
# symbols and takes their debugging information and compiler notes, as
# Debian's dh_strip does for -dev packages.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(archive ${vx_framework_archive_files})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
                              --remove-section=.note --enable-deterministic-archives
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${vx_framework_libdir}/\${archive}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()" COMPONENT framework-dev)
install(EXPORT VXFrameworkTargets NAMESPACE VXFramework:: DESTINATION ${vx_framework_cmakedir}
        COMPONENT framework-dev)

include(CMakePackageConfigHelpers)
set(VX_FRAMEWORK_FIND_DEPENDENCIES "${vx_framework_find}")
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VXFrameworkConfig.cmake.in
                              ${vx_packaging_out}/VXFrameworkConfig.cmake
                              INSTALL_DESTINATION ${vx_framework_cmakedir})
write_basic_package_version_file(${vx_packaging_out}/VXFrameworkConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${vx_packaging_out}/VXFrameworkConfig.cmake
              ${vx_packaging_out}/VXFrameworkConfigVersion.cmake
        DESTINATION ${vx_framework_cmakedir} COMPONENT framework-dev)

# The pkg-config file finds its prefix from its own place, as the CMake
# config does, so that a copy installed anywhere works. The libraries are
# one link group: their order then does not matter.
file(RELATIVE_PATH vx_framework_pc_up /${vx_framework_pcdir} /)
string(REGEX REPLACE "/$" "" vx_framework_pc_up "${vx_framework_pc_up}")
set(VX_PC_PREFIX "\${pcfiledir}/${vx_framework_pc_up}")
set(VX_PC_LIBDIR "\${prefix}/${vx_framework_libdir}")
set(VX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
set(VX_PC_VERSION ${PROJECT_VERSION})
list(JOIN vx_framework_pc_requires ", " VX_PC_REQUIRES)
list(JOIN vx_framework_archives " " vx_framework_archive_flags)
list(JOIN vx_framework_pc_libs " " vx_framework_pc_libs_flags)
set(VX_PC_LIBS
    "-L\${libdir} -Wl,--start-group ${vx_framework_archive_flags} -Wl,--end-group ${vx_framework_pc_libs_flags}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vxframework.pc.in ${vx_packaging_out}/vxframework.pc @ONLY)
install(FILES ${vx_packaging_out}/vxframework.pc DESTINATION ${vx_framework_pcdir}
        COMPONENT framework-dev)
install(FILES ${vx_packaging}/copyright ${vx_packaging_out}/libvxframework-dev/changelog.Debian.gz
        DESTINATION ${vx_docdir}/libvxframework-dev COMPONENT framework-dev)
install(FILES ${PROJECT_SOURCE_DIR}/docs/framework.md DESTINATION ${vx_docdir}/libvxframework-dev
        COMPONENT framework-dev)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vxsrv5914)
set(CPACK_PACKAGE_VENDOR "vxsrv5914 developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL service)
if(TARGET atm-simulator)
  list(APPEND CPACK_COMPONENTS_ALL simulator)
endif()
list(APPEND CPACK_COMPONENTS_ALL framework-dev)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VX_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME vxsrv5914)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
# CPack indents the description's lines; an empty line separates paragraphs.
# SOCI's database backends are loaded at run time, so no library dependency
# names them: one of them is needed, the one of the site's database.
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS
    "adduser, libsoci-postgresql4.0 | libsoci-sqlite3-4.0 | libsoci-odbc4.0")
set(CPACK_DEBIAN_SERVICE_PACKAGE_RECOMMENDS "ca-certificates")
set(CPACK_DEBIAN_SERVICE_PACKAGE_SUGGESTS
    "libsoci-postgresql4.0, libsoci-sqlite3-4.0, libsoci-odbc4.0")
set(CPACK_DEBIAN_SERVICE_DESCRIPTION
    "AT&M cargo insurance endorsement service for NF-e and CT-e
vxsrv5914 runs unattended next to the ERP database. At every tick of its
timer it queues the outbound invoices (NF-e) and transport documents
(CT-e) that the saved filter selects, sends each one to the AT&M web
service to endorse its cargo insurance (averbação), records the answer and
writes the insurer's data back into the invoice header.

The package runs it as a systemd service under a system user of its own,
with the spool folder /var/spool/orvalis, and brings the operator command
vxatm and a tmpfiles.d rule that prunes old exchange files and daily logs.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
    "${vx_packaging}/postinst;${vx_packaging}/prerm;${vx_packaging}/postrm")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME vxsrv5914-atm-simulator)
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION
    "local AT&M endorsement web service for tests and homologation
atm-simulator answers the SOAP calls of the vxsrv5914 cargo insurance
endorsement service as AT&M does, over HTTP or HTTPS, with faults and odd
answers on demand and a ledger of the calls it answered, so that the
service can be tried without the insurer.")

set(CPACK_DEBIAN_FRAMEWORK-DEV_PACKAGE_NAME libvxframework-dev)
set(CPACK_DEBIAN_FRAMEWORK-DEV_PACKAGE_SECTION libdevel)
list(JOIN vx_framework_deb_depends ", " vx_framework_deb_depends_text)
set(CPACK_DEBIAN_FRAMEWORK-DEV_PACKAGE_DEPENDS "${vx_framework_deb_depends_text}")
# A routine reaches its database through one of SOCI's backends, loaded at
# run time.
set(CPACK_DEBIAN_FRAMEWORK-DEV_PACKAGE_RECOMMENDS
    "libsoci-postgresql4.0 | libsoci-sqlite3-4.0 | libsoci-odbc4.0, pkgconf | pkg-config")
set(CPACK_DEBIAN_FRAMEWORK-DEV_DESCRIPTION
    "routine framework of the vxsrv5914 ERP services (development files)
The framework gives the ERP's routines their database session module over
SOCI (Oracle, PostgreSQL, SQLite), the translation component and its
dialogs, the toolkit of sequential numbers, branch parameters, object tests
and user permissions, and the amount-in-words conversions.

This package has its headers and static libraries, a CMake package config
(find_package(VXFramework) and the target VXFramework::vx_framework) and the
pkg-config module vxframework.")

include(CPack)
