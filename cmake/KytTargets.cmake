# Project-wide target helpers: every library, test and benchmark is declared through these so that
# warnings, sanitizers and test registration stay the same everywhere.

add_library(kyt_warnings INTERFACE)
target_compile_options(kyt_warnings INTERFACE -Wall -Wextra $<$<BOOL:${KYT_WERROR}>:-Werror>)
# GCC 12 reports -Wrestrict inside libstdc++'s own string concatenation when optimising
# (GCC bug 105329), which would make every `"x" + str` an error in the release build.
target_compile_options(
  kyt_warnings
  INTERFACE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

if(KYT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kyt_library(<name> SOURCES ... [DEPS ...]): a static library of ours, included as
# "<folder>/<file>.h" from the repository root.
function(kyt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE kyt_warnings)
endfunction()

# kyt_gtest(<name> SOURCES ... [DEPS ...] [LABELS ...]): a GoogleTest executable whose cases are
# registered with CTest one by one.
function(kyt_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main kyt_warnings)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# kyt_qt_test(<name> SOURCES ... [DEPS ...]): a Qt Test executable run on the offscreen platform.
function(kyt_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Test kyt_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "ui" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kyt_benchmark(<name> SOURCES ... [DEPS ...]): a Google Benchmark executable (not run by CTest).
function(kyt_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main kyt_warnings)
endfunction()
