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

# krav_unidades(<target>)
# A unit's compile time is mostly spent reading headers, the program's own
# as much as Qt's: a unity build compiles several of a target's sources as
# one unit, so each header is read once per group instead of once per file.
# A source's group is a hash of its path, and the number of groups a power
# of two (about KRAV_UNITY_LOTE sources each): a new file only meets the
# files of its own group, and when the target grows the groups only split,
# so two files that built side by side never start colliding because a
# third file was added. Files of one group share one unit: a name local to
# a file (anonymous namespace, static, using-declaration, macro) must not
# be spelt like a name local to another file of its group.
# KRAV_UNITY=OFF compiles every source by itself.
function(krav_unidades target)
  if(NOT KRAV_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs n)
  set(grupos 1)
  math(EXPR limite "${grupos} * ${KRAV_UNITY_LOTE}")
  while(n GREATER limite)
    math(EXPR grupos "${grupos} * 2")
    math(EXPR limite "${grupos} * ${KRAV_UNITY_LOTE}")
  endwhile()
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(MD5 h "${rel}")
    string(SUBSTRING "${h}" 0 7 h)
    math(EXPR g "0x${h} % ${grupos}")
    set_property(SOURCE ${src} PROPERTY UNITY_GROUP "${target}_${g}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Inside a unity unit every source is an included file, so GCC would warn
  # about each test fixture in an anonymous namespace as if it were in a
  # header.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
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
  krav_unidades(krav_${name})
endfunction()

# The tests' own code needs no second optimisation pass: it is mostly
# gtest's expansions, and -O1 halves their compile time.
set(KRAV_OTIMIZACAO_TESTES $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
