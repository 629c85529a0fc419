# The page (emcmake only): virrastel.js and virrastel.wasm, the entry on the web platform
# layer, with index.html and page.js beside them; with VIRR_WEB_THREADS the threaded build,
# virrastel-threads.js, .wasm and .worker.js (the workers' loader), which page.js loads
# instead where the browser gives shared memory. virr.dat comes from a native build
# (scripts/build-web puts it there).
add_executable(virrastel src/entry/main_web.cpp)
virr_link_program(virrastel virr_platform_web)
set_target_properties(virrastel PROPERTIES SUFFIX ".js")
target_link_options(virrastel PRIVATE
  # The main loop waits for the browser inside present and the decoders: asyncify unwinds
  # the stack there and rewinds it when the browser answers.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sEXIT_RUNTIME=1
  -sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency'])
if(VIRR_WEB_THREADS)
  set_target_properties(virrastel PROPERTIES OUTPUT_NAME virrastel-threads)
  target_link_options(virrastel PRIVATE
    -sENVIRONMENT=web,worker
    # The workers are made and loaded before main runs, as many as page.js asks for: a
    # thread made later would start only once the main loop next yields to the browser.
    "-sPTHREAD_POOL_SIZE=Module['virrWorkers']"
    # Growth with shared memory makes the JavaScript side check the heap's views on each
    # access; only the page's glue touches them, a few times a frame.
    -Wno-pthreads-mem-growth)
else()
  target_link_options(virrastel PRIVATE -sENVIRONMENT=web)
endif()
# Copied whenever they change, also when the program itself has not.
set(page_files)
foreach(name index.html page.js)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/platform/web/${name} ${CMAKE_BINARY_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/${name})
  list(APPEND page_files ${CMAKE_BINARY_DIR}/${name})
endforeach()
add_custom_target(virr_page_files ALL DEPENDS ${page_files})
