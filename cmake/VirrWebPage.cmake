# The page (emcmake only): virrastel.js and virrastel.wasm, the entry on the web platform
# layer, with index.html and page.js beside them. virr.dat comes from a native build
# (scripts/build-web puts it there).
add_executable(virrastel src/entry/main_web.cpp)
virr_link_program(virrastel virr_platform_web)
set_target_properties(virrastel PROPERTIES SUFFIX ".js")
target_link_options(virrastel PRIVATE
  # The main loop waits for the browser inside present and the decoders: asyncify unwinds
  # the stack there and rewinds it when the browser answers.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sENVIRONMENT=web -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency'])
set(page_dir ${CMAKE_SOURCE_DIR}/src/platform/web)
add_custom_command(TARGET virrastel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_dir}/index.html ${page_dir}/page.js
          $<TARGET_FILE_DIR:virrastel>)
