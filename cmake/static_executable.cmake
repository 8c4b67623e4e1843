# Statically linked twins of the executables (glibc, libstdc++ and libgcc
# included): one file that runs on any x86-64 Linux, which is what a grading
# platform's image or a sandbox server without our package can run.
# `NAME-static` is written to the top of the build directory, beside the
# Debian package cpack makes there. Sanitized and cross builds have none.
if(CMAKE_CXX_FLAGS MATCHES "sanitize" OR CMAKE_EXE_LINKER_FLAGS MATCHES "sanitize" OR CMAKE_CROSSCOMPILING
   OR TREVALO_BUILD_FUZZERS)
  set(trevalo_static_default OFF)
else()
  set(trevalo_static_default ON)
endif()
option(TREVALO_STATIC_EXECUTABLES "Also link trevalo and trevalo-ukol statically (NAME-static)"
       ${trevalo_static_default})

# Adds `TARGET-static` from the sources and libraries of the executable TARGET
# (call it in TARGET's own directory, after its target_link_libraries).
function(trevalo_add_static_twin target)
  if(NOT TREVALO_STATIC_EXECUTABLES)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  add_executable(${target}-static ${sources})
  target_link_libraries(${target}-static PRIVATE ${libraries})
  # A release artifact is stripped (a third smaller); cpack strips what it installs.
  target_link_options(${target}-static PRIVATE -static $<$<CONFIG:Release,MinSizeRel>:-s>)
  set_target_properties(${target}-static PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
