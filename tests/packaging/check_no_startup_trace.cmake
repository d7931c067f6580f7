# cmake -DFILES="a;b" -P check_no_startup_trace.cmake
# A program built without the start-up trace never names its variable, so it cannot read it.
foreach(file IN LISTS FILES)
  file(STRINGS ${file} _named REGEX "VELLUMORA_STARTUP_TRACE")
  if(_named)
    message(FATAL_ERROR "${file} names VELLUMORA_STARTUP_TRACE: ${_named}")
  endif()
endforeach()
