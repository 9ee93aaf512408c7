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

# The targets of the project that compile code (programs and libraries,
# not interface libraries or custom targets): the ones flags can be set on.
function(transform_viewer_compiled_targets out)
  transform_viewer_project_targets(targets ${PROJECT_SOURCE_DIR})
  set(compiled)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND compiled ${target})
    endif()
  endforeach()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# Calls `function` once the whole project has been read, so that targets
# added by parts included later are not missed.
function(transform_viewer_call_when_all_targets_exist function)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ${function})
endfunction()
