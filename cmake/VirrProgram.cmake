# The platform layer is chosen per program, at link time. The libraries that call the machine
# link the interface target virr_platform; its link item is the consuming program's
# VIRR_PLATFORM property, so the chosen layer lands after every library that needs it and
# each library still names only what is below it.
add_library(virr_platform INTERFACE)
target_link_libraries(virr_platform INTERFACE "$<TARGET_PROPERTY:VIRR_PLATFORM>")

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
