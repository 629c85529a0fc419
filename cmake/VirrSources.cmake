# The sources of one library folder for the platform being built. A file X_web.cpp is the
# page's stand-in for X.cpp (the browser's own decoders where the native build calls zlib,
# libjpeg or libmpg123): the web build compiles it in place of X.cpp, the native build leaves
# every *_web.cpp out.
function(virr_sources out dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(chosen)
  foreach(source ${sources})
    if(source MATCHES "_web\\.cpp$")
      if(VIRR_WEB)
        list(APPEND chosen ${source})
      endif()
    else()
      string(REGEX REPLACE "\\.cpp$" "_web.cpp" stand_in ${source})
      if(NOT VIRR_WEB OR NOT EXISTS ${stand_in})
        list(APPEND chosen ${source})
      endif()
    endif()
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()
