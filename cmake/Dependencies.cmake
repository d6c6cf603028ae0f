# Debian packages the build relies on (see scripts/deps).

# SOCI ships no CMake package on Debian: the core library is linked, the
# backends (sqlite3, postgresql, odbc, oracle) are loaded at run time.
find_path(SOCI_INCLUDE_DIR soci/soci.h REQUIRED)
find_library(SOCI_CORE_LIBRARY soci_core REQUIRED)
add_library(soci::core UNKNOWN IMPORTED)
set_target_properties(soci::core PROPERTIES
  IMPORTED_LOCATION ${SOCI_CORE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${SOCI_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES ${CMAKE_DL_LIBS})

find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(CURL REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

# The framework's widgets: Qt 5.15 (qtbase5-dev), the toolkit KReport 3 is
# built on; its classes go through moc (AUTOMOC, set by the folders that
# hold widgets).
if(VX_BUILD_UI)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets PrintSupport Test)
  # The report engine (libkreport3-dev). Its package config uses
  # KF5CoreAddons without looking for it: found first here.
  find_package(KF5CoreAddons REQUIRED)
  find_package(KReport 3.2 CONFIG REQUIRED)
endif()

if(VX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# vx_library(<target> [DEPS <targets>...])
# A static library made of every .cpp file of the calling folder. Its headers
# are found from src/ in the build; an installed copy says where its own are.
function(vx_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${VX_INCLUDE_DIR}>
                                                $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${VX_INCLUDE_DIR}>
                                                   $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
