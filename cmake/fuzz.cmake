# The libFuzzer target over the trackball path of a drag (fuzz/), built with
# clang, AddressSanitizer and UBSan. `make fuzz` and `make test-sanitize` run
# it from build-fuzz; see mk/reliability.mk.
option(TRANSFORM_VIEWER_FUZZ "Build the libFuzzer target (needs clang)" OFF)

if(TRANSFORM_VIEWER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TRANSFORM_VIEWER_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT TRANSFORM_VIEWER_SANITIZE)
    message(FATAL_ERROR "TRANSFORM_VIEWER_FUZZ needs TRANSFORM_VIEWER_SANITIZE=ON")
  endif()

  # Coverage feedback from the code under test; the sanitizers come from
  # cmake/sanitize.cmake, like every other target's.
  foreach(library trackball viewer_core)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()

  add_executable(trackball_fuzz ${PROJECT_SOURCE_DIR}/fuzz/trackball_fuzz.cpp)
  target_link_libraries(trackball_fuzz PRIVATE viewer_core)
  target_compile_options(trackball_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(trackball_fuzz PRIVATE -fsanitize=fuzzer)
  transform_viewer_warnings(trackball_fuzz)
endif()
