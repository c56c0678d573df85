# Runs the scene generator into a scratch folder and fails unless every generated file that is
# checked in comes out byte for byte the same. PNG files are left out: their bytes depend on the
# zlib at hand; frames_test compares their pixels instead.
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${GENERATOR}" "${SCRATCH}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scenegen failed: ${status}")
endif()

set(generated
  src/imggray21.cpp src/imggray22.cpp src/imggray23.cpp src/imggray24.cpp src/imggray25.cpp
  docs/ground-truth.csv
  docs/flow/21-22.flo docs/flow/22-23.flo docs/flow/23-24.flo docs/flow/24-25.flo)
set(stale "")
foreach(name IN LISTS generated)
  file(SHA256 "${SCRATCH}/${name}" fresh)
  file(SHA256 "${SOURCE_DIR}/${name}" checkedin)
  if(NOT fresh STREQUAL checkedin)
    list(APPEND stale "${name}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "stale generated files (run the regenerate target): ${stale}")
endif()
list(LENGTH generated count)
message(STATUS "all ${count} generated files match")
