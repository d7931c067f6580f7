# cmake -DSOURCE_DIR=... -P check_update_settings.cmake
# Configure's check of the update key takes what the program takes at start and refuses the
# rest, with the message naming the setting.
cmake_policy(SET CMP0007 NEW)
include(${SOURCE_DIR}/cmake/base64.cmake)
file(READ "${SOURCE_DIR}/config/keys/update.pub" _file)
string(STRIP "${_file}" _file)
vellumora_base64("${_file}\n" _good_key)
vellumora_base64("untrusted comment: x\nnot a key line\n" _bad_key_line)
# A key line of the right length, but not of an Ed25519 key ("Ex" where "Ed" belongs).
vellumora_base64("untrusted comment: x\nRXhTj/ZrveWOmLKWJoupG3krMWHDy0TvVFnbt5VBYeJa+FDQ7q4Qctof\n" _other_algorithm)
# key | refused with
set(_cases
    "${_good_key}|"
    "bm90IGEga2V5|VELLUMORA_UPDATE_PUBKEY is not"
    "${_bad_key_line}|VELLUMORA_UPDATE_PUBKEY is not"
    "${_other_algorithm}|VELLUMORA_UPDATE_PUBKEY is not"
    "${_good_key}x|VELLUMORA_UPDATE_PUBKEY is not")
set(_failures "")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _key)
  list(GET _parts 1 _expected)
  set(_script "${CMAKE_CURRENT_BINARY_DIR}/update_settings_case.cmake")
  file(WRITE "${_script}" "include(${SOURCE_DIR}/cmake/base64.cmake)
set(VELLUMORA_UPDATE_PUBKEY \"${_key}\")
include(${SOURCE_DIR}/cmake/update_settings.cmake)
")
  execute_process(COMMAND ${CMAKE_COMMAND} -P "${_script}" RESULT_VARIABLE _status ERROR_VARIABLE _error)
  string(REPLACE "\n" " " _error "${_error}")
  string(REGEX REPLACE " +" " " _error "${_error}")
  if(_expected STREQUAL "" AND NOT _status EQUAL 0)
    string(APPEND _failures "\n${_key}: refused: ${_error}")
  elseif(NOT _expected STREQUAL "" AND (_status EQUAL 0 OR NOT _error MATCHES "${_expected}"))
    string(APPEND _failures "\n${_key}: not refused with \"${_expected}\": ${_error}")
  endif()
endforeach()
file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/update_settings_case.cmake")
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
