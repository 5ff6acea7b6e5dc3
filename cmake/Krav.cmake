# krav_area(<name> DEPS <libs...>)
# Builds the static library krav_<name> from every source under src/<name>.
# New files are picked up on the next build without touching this file.
function(krav_area name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(krav_${name} STATIC ${srcs})
  target_include_directories(krav_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(krav_${name} PUBLIC ${A_DEPS})
endfunction()

# krav_tests(<area> DEPS <libs...>)
# One test program per area, made of every .cpp under tests/<area>.
function(krav_tests area)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(krav_tests_${area} ${srcs})
  target_link_libraries(krav_tests_${area} PRIVATE krav_testsupport ${A_DEPS})
  gtest_discover_tests(krav_tests_${area}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
