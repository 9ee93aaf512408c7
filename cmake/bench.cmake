# The benchmark of the viewer against a bare GLUT program (`make bench`).
# Off by default: the normal build and `make test` never build or run it.
option(TRANSFORM_VIEWER_BENCH "Build the benchmark programs in bench/" OFF)

if(TRANSFORM_VIEWER_BENCH)
  find_package(benchmark REQUIRED)
  set(bench_dir ${CMAKE_CURRENT_SOURCE_DIR}/bench)

  # Preloaded into the measured programs: stamps every completed swap.
  add_library(bench-swap-stamp MODULE ${bench_dir}/swap_stamp.cpp)
  target_link_libraries(bench-swap-stamp PRIVATE ${CMAKE_DL_LIBS})
  target_include_directories(bench-swap-stamp PRIVATE ${OPENGL_INCLUDE_DIR})

  # The floor: the viewer's window, a clear and a swap, on the same libraries.
  # The toolchain drops libraries a program does not call (--as-needed); the
  # baseline keeps them, so both load the same set (GLU, the C++ runtime) and
  # start-up and memory compare the programs' own code.
  add_executable(bench-baseline ${bench_dir}/baseline.cpp)
  target_link_options(bench-baseline PRIVATE LINKER:--no-as-needed)
  target_link_libraries(bench-baseline PRIVATE OpenGL::GL OpenGL::GLU GLUT::GLUT)

  # The cost of one frame, in-process on a real Mesa context.
  add_executable(bench-frame-cost ${bench_dir}/frame_cost.cpp)
  target_link_libraries(bench-frame-cost PRIVATE viewer_core xharness benchmark::benchmark)

  # Runs everything and prints the table.
  add_executable(bench-driver ${bench_dir}/driver.cpp)
  target_link_libraries(bench-driver PRIVATE xharness window_title)
  target_compile_definitions(bench-driver PRIVATE
    BENCH_VIEWER_PATH="$<TARGET_FILE:transform-viewer>"
    BENCH_BASELINE_PATH="$<TARGET_FILE:bench-baseline>"
    BENCH_PRELOAD_PATH="$<TARGET_FILE:bench-swap-stamp>"
    BENCH_FRAME_COST_PATH="$<TARGET_FILE:bench-frame-cost>"
    BENCH_PLOT_SCRIPT="${bench_dir}/latency.gp")
  add_dependencies(bench-driver transform-viewer bench-baseline bench-swap-stamp bench-frame-cost)

  foreach(target bench-swap-stamp bench-baseline bench-frame-cost bench-driver)
    transform_viewer_warnings(${target})
    set_target_properties(${target} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endif()
