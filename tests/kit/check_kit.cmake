# Installs the kit, builds its example against it and runs it.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(kit ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${kit})
foreach(part include/gifflt/frame/host_records.h include/gifflt/frame/kernel_library.h
        lib/cmake/gifflt/gifflt-config.cmake share/gifflt/example/minimal_host.cpp
        share/gifflt/example/CMakeLists.txt)
  if(NOT EXISTS ${kit}/${part})
    message(FATAL_ERROR "the kit lacks ${part}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${kit}/share/gifflt/example -B ${WORK_DIR}/example -DCMAKE_PREFIX_PATH=${kit}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/example)
if(NOT EXISTS ${SAMPLE})
  message(STATUS "corpus absent: the example is built but not run")
  return()
endif()
if(EMULATOR)
  # Windows finds the DLLs beside the program.
  file(GLOB dlls ${kit}/bin/*.dll)
  file(COPY ${dlls} DESTINATION ${WORK_DIR}/example)
  run(${EMULATOR} ${WORK_DIR}/example/minimal_host.exe ${SAMPLE})
else()
  run(${WORK_DIR}/example/minimal_host ${SAMPLE})
endif()
if(NOT output MATCHES "90 x 112, 256 colours")
  message(FATAL_ERROR "the example printed: ${output}")
endif()
message(STATUS "${output}")
