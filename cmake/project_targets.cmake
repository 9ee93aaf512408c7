# Helpers for build parts that set flags on every target of the project,
# whichever CMakeLists.txt or cmake/*.cmake defined it.
include_guard(GLOBAL)

# Every build-system target defined in `dir` and the directories below it:
# libraries and programs of this project only, never imported ones.
function(transform_viewer_project_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    transform_viewer_project_targets(below ${subdir})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Calls `function` once the whole project has been read, so that targets
# added by parts included later are not missed.
function(transform_viewer_call_when_all_targets_exist function)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ${function})
endfunction()
