# Build helpers shared by every directory of the tree.

# Warnings are errors in our own code; applied per target so that Qt's moc
# output and third-party headers stay out of it.
add_library(zeb_warnings INTERFACE)
target_compile_options(zeb_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)
# GCC 12 at -O3 reports -Wrestrict inside std::string's own concatenation
# (GCC bug 105329), a false positive in library code we cannot change.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zeb_warnings INTERFACE -Wno-restrict)
endif()

# zeb_library(NAME DEPS ...): one library per folder of src/, its sources
# globbed so that new files need no edit here. DEPS is what its headers need
# (linked PUBLIC), PRIVATE_DEPS what only its sources use; nothing else is
# linked.
function(zeb_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} zeb_warnings)
    if("${ARG_DEPS};${ARG_PRIVATE_DEPS}" MATCHES "Qt6::")
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

set(ZEB_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

# zeb_test_dir(NAME DEPS ...): every *.cpp of the folder into one GoogleTest
# program; each test case becomes its own CTest test.
function(zeb_test_dir name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main zeb_warnings)
  target_compile_definitions(${name} PRIVATE
    ZEB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZEB_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # gtest_discover_tests keeps only the first entry of a list-valued
  # property, so the sanitizer options come from the environment that
  # ./run test exports; the platform is the one entry set here.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# zeb_fuzz_target(NAME SOURCES ... DEPS ...): a libFuzzer target. Always builds
# NAME_replay, an ordinary test that runs LLVMFuzzerTestOneInput over every
# file of corpus/NAME next to the sources, so CI replays the committed seeds;
# with ZEB_FUZZ (clang) it also builds NAME itself for ./run fuzz.
function(zeb_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  set(name ${ARG_NAME})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz_replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} zeb_warnings)
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${corpus})
  set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${ZEB_TEST_ENV}" TIMEOUT 300)
  if(ZEB_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY ZEB_FUZZ_TARGETS "${name}|${corpus}")
  endif()
endfunction()
