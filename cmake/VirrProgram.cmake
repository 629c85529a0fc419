# Links a program (demo, tool, test or benchmark) against every subsystem library that
# exists and one platform layer. The subsystems and the platform reach each other in both
# directions (the shell calls the platform, the platform's window close runs the shell's
# path), so the static libraries are linked as one rescanned group.
function(virr_link_program target platform)
  set(libs)
  foreach(lib virr_demo virr_shell virr_music virr_engine3d virr_resources ${platform})
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
  foreach(lib ${libs})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
