# krav_pch(<target> [TESTES])
# Most of a unit's compile time is spent reading the same system and Qt
# headers again. They are precompiled twice in the whole build: once for
# the program's libraries (target krav_pch, flags shared by every area) and
# once for the tests (target krav_testsupport, with the test framework).
# Every other target reuses one of the two.
# KRAV_PCH=OFF builds without them: several checkouts of the tree can then
# share one compiler cache (a precompiled header holds its checkout's paths).
function(krav_pch target)
  if(NOT KRAV_PCH)
    return()
  endif()
  cmake_parse_arguments(A "TESTES" "" "" ${ARGN})
  if(A_TESTES)
    target_precompile_headers(${target} REUSE_FROM krav_testsupport)
  else()
    target_precompile_headers(${target} REUSE_FROM krav_pch)
  endif()
endfunction()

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
  krav_pch(krav_${name})
endfunction()

# The tests' own code needs no second optimisation pass: it is mostly
# gtest's expansions, and -O1 halves their compile time.
set(KRAV_OTIMIZACAO_TESTES $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
