# Debian's hardening flags on every target of the project in optimised
# builds, and a test that checks the built viewer with hardening-check.
#
# The flags are those dpkg-buildflags gives a package with hardening=+all:
# PIE, the strong stack protector, stack clash probes, CET branch markers,
# _FORTIFY_SOURCE=2 (it needs the optimiser, so Debug builds go without),
# format-string errors, and a read-only GOT bound at start-up (relro, now).
# Sanitized and fuzzing builds go without them: they check other things, and
# _FORTIFY_SOURCE hides the calls AddressSanitizer intercepts.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/project_targets.cmake)

option(TRANSFORM_VIEWER_HARDEN "Build optimised builds with Debian's hardening flags" ON)

set(harden_build_types Release RelWithDebInfo MinSizeRel)
if(TRANSFORM_VIEWER_HARDEN
   AND CMAKE_BUILD_TYPE IN_LIST harden_build_types
   AND NOT TRANSFORM_VIEWER_SANITIZE
   AND NOT TRANSFORM_VIEWER_FUZZ)
  set(TRANSFORM_VIEWER_HARDENED ON)
else()
  set(TRANSFORM_VIEWER_HARDENED OFF)
endif()

function(transform_viewer_apply_hardening)
  transform_viewer_compiled_targets(targets)
  foreach(target IN LISTS targets)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE
      -fstack-protector-strong -fstack-clash-protection -fcf-protection
      -Wformat -Werror=format-security
      # Whatever the environment set before, level 2.
      -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
    endif()
  endforeach()
endfunction()

if(TRANSFORM_VIEWER_HARDENED)
  # With policy CMP0083 (CMake 3.14), POSITION_INDEPENDENT_CODE also links
  # executables with -pie once the toolchain is known to support it.
  include(CheckPIESupported)
  check_pie_supported()
  transform_viewer_call_when_all_targets_exist(transform_viewer_apply_hardening)

  # The release binary must pass hardening-check. Its control-flow check
  # cannot pass on Debian 12: the C runtime start files (crt1.o, crti.o,
  # crtn.o) carry no CET property note, so the linker drops IBT/SHSTK from
  # any program linked with them, whatever flags the program uses.
  if(BUILD_TESTING)
    add_test(NAME hardening_check
             COMMAND hardening-check --nocfprotection $<TARGET_FILE:transform-viewer>)
    set_tests_properties(hardening_check PROPERTIES LABELS reliability TIMEOUT 60)
  endif()
endif()
