add_library(vellumora_options INTERFACE)
target_compile_options(vellumora_options INTERFACE -Wall -Wextra -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vellumora_options INTERFACE -Wshadow=local)
endif()
if(VELLUMORA_WERROR)
  target_compile_options(vellumora_options INTERFACE -Werror)
endif()
if(VELLUMORA_SANITIZE)
  target_compile_options(vellumora_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vellumora_options INTERFACE -fsanitize=address,undefined)
endif()
if(VELLUMORA_STARTUP_TRACE)
  target_compile_definitions(vellumora_options INTERFACE VELLUMORA_WITH_STARTUP_TRACE=1)
endif()
target_include_directories(vellumora_options INTERFACE ${CMAKE_SOURCE_DIR})
# Source locations in failure reports read as project paths.
target_compile_options(vellumora_options INTERFACE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# Adds every listed subfolder that has a CMakeLists.txt of its own.
function(vellumora_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds a GoogleTest executable and registers its cases with CTest.
function(vellumora_unit_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE vellumora_options GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELLUMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELLUMORA_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
endfunction()
