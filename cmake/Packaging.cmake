# Installation and Debian packages (CPack's DEB generator). Every install()
# rule of the project lives here, each in the component of its package:
#
#   service    vxsrv5914                 the service, vxatm, the systemd unit, the
#                                        tmpfiles.d rule, the settings template,
#                                        man pages and documents
#   simulator  vxsrv5914-atm-simulator   the local AT&M simulator
#
# Build the packages with scripts/package, or with cpack in a build folder:
#   cpack -G DEB -B <folder>
#
# The routine-framework library (src/framework) installs nothing yet: once it
# installs a shared library and its headers, it gets two components here,
# "framework" (package libvxframework<soversion>, the library) and
# "framework-dev" (package libvxframework-dev, headers and the library's
# link), added to CPACK_COMPONENTS_ALL below.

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
foreach(package vxsrv5914 vxsrv5914-atm-simulator)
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
install(FILES ${vx_packaging}/vxsrv5914.tmpfiles DESTINATION ${CMAKE_INSTALL_LIBDIR}/tmpfiles.d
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

# The AT&M simulator.
if(TARGET atm-simulator)
  install(TARGETS atm-simulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simulator)
  install(FILES ${vx_packaging_out}/atm-simulator.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT simulator)
  install(FILES ${vx_packaging}/copyright
                ${vx_packaging_out}/vxsrv5914-atm-simulator/changelog.Debian.gz
          DESTINATION ${vx_docdir}/vxsrv5914-atm-simulator COMPONENT simulator)
endif()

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

include(CPack)
