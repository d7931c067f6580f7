# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_makefile_build.cmake
# A plain build with CMake's Makefile generator, as packagers type it, configures and runs the
# steps that generate sources. Only those steps are built: the rest builds as under Ninja.
file(REMOVE_RECURSE ${WORK_DIR})
function(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _failed OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(_failed)
    message(FATAL_ERROR "${ARGN} failed:\n${_out}")
  endif()
endfunction()
step(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G "Unix Makefiles" -DVELLUMORA_TESTS=OFF -DVELLUMORA_BENCH=OFF)
step(${CMAKE_COMMAND} --build ${WORK_DIR} --target embed_page_scripts embed_start_page)
foreach(generated platform/scripts/generated/page_scripts.cpp config/generated/embedded_assets.cpp)
  if(NOT EXISTS ${WORK_DIR}/${generated})
    message(FATAL_ERROR "${generated} was not generated")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
