# The installed library's face: its headers are included as
# "vxframework/<folder>/<file>.h", where <folder> is platform, db or one of
# the framework's parts (utils, dbmodule, services, search, toolkit, reports).
# Routines write <vxframework/...>; our own code writes the same path in
# quotes, the service's included. The build tree gets the same names as links
# to the source folders; cmake/Packaging.cmake installs them under
# <include>/vxframework.
set(VX_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# vx_header_name(<source folder> <out>): the folder's name under
# vxframework/ (empty for a folder whose headers are not the library's).
function(vx_header_name folder out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${folder})
  if(relative MATCHES "^(platform|db)$")
    set(${out} ${relative} PARENT_SCOPE)
  elseif(relative MATCHES "^framework/([a-z]+)$")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(MAKE_DIRECTORY ${VX_INCLUDE_DIR}/vxframework)
file(GLOB vx_framework_part_folders LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/src/framework/*)
foreach(folder ${PROJECT_SOURCE_DIR}/src/platform ${PROJECT_SOURCE_DIR}/src/db
               ${vx_framework_part_folders})
  if(IS_DIRECTORY ${folder})
    vx_header_name(${folder} name)
    file(CREATE_LINK ${folder} ${VX_INCLUDE_DIR}/vxframework/${name} SYMBOLIC)
  endif()
endforeach()
