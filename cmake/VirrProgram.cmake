# The platform layer is chosen per program, at link time. The libraries that call the machine
# link the interface target virr_platform; its link item is the consuming program's
# VIRR_PLATFORM property, so the chosen layer lands after every library that needs it and
# each library still names only what is below it.
add_library(virr_platform INTERFACE)
target_link_libraries(virr_platform INTERFACE "$<TARGET_PROPERTY:VIRR_PLATFORM>")

# Makes the headers of `dir` visible to `target` (and, with PUBLIC or INTERFACE, to whatever
# links it) as "prefix/name.h", and nothing else: each root under build/include holds one
# link, so a layer sees only its own headers and those of the layers it links.
function(virr_headers target scope prefix dir)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${prefix} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${dir} ${root}/${prefix} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Links a program (demo, tool, test or benchmark) against `platform` (a platform layer
# library) and the given top layers (default: the whole program, virr_entry).
function(virr_link_program target platform)
  set(layers ${ARGN})
  if(NOT layers)
    set(layers virr_entry)
  endif()
  if(NOT TARGET ${platform})
    message(FATAL_ERROR "virr_link_program(${target}): no platform layer named ${platform}")
  endif()
  set_property(TARGET ${target} PROPERTY VIRR_PLATFORM ${platform})
  target_link_libraries(${target} PRIVATE ${layers})
endfunction()
