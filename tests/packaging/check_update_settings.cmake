# cmake -DSOURCE_DIR=... -P check_update_settings.cmake
# Configure's check of the update settings takes what the program takes at start and refuses the
# rest, with the message naming the setting.
cmake_policy(SET CMP0007 NEW)
include(${SOURCE_DIR}/cmake/base64.cmake)
file(READ "${SOURCE_DIR}/config/keys/update.pub" _file)
string(STRIP "${_file}" _file)
vellumora_base64("${_file}\n" _good_key)
vellumora_base64("untrusted comment: x\nnot a key line\n" _bad_key_line)
# A key line of the right length, but not of an Ed25519 key ("Ex" where "Ed" belongs).
vellumora_base64("untrusted comment: x\nRXhTj/ZrveWOmLKWJoupG3krMWHDy0TvVFnbt5VBYeJa+FDQ7q4Qctof\n" _other_algorithm)
# endpoint | loopback option | key | refused with
set(_cases
    "https://updates.example/downloads/latest.json|OFF|${_good_key}|"
    "http://127.0.0.1:8000/latest.json|ON|${_good_key}|"
    "http://127.0.0.1:8000/latest.json|OFF|${_good_key}|is plain http"
    "http://updates.example/latest.json|ON|${_good_key}|is not an https address"
    "ftp://updates.example/latest.json|OFF|${_good_key}|is not an https address"
    "https://updates.example/downloads/latest.json|OFF|bm90IGEga2V5|VELLUMORA_UPDATE_PUBKEY is not"
    "https://updates.example/downloads/latest.json|OFF|${_bad_key_line}|VELLUMORA_UPDATE_PUBKEY is not"
    "https://updates.example/downloads/latest.json|OFF|${_other_algorithm}|VELLUMORA_UPDATE_PUBKEY is not"
    "https://updates.example/downloads/latest.json|OFF|${_good_key}x|VELLUMORA_UPDATE_PUBKEY is not")
set(_failures "")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _endpoint)
  list(GET _parts 1 _loopback)
  list(GET _parts 2 _key)
  list(LENGTH _parts _count)
  set(_expected "")
  if(_count GREATER 3)
    list(GET _parts 3 _expected)
  endif()
  set(_script "${CMAKE_CURRENT_BINARY_DIR}/update_settings_case.cmake")
  file(WRITE "${_script}" "include(${SOURCE_DIR}/cmake/base64.cmake)
set(VELLUMORA_UPDATE_ENDPOINT \"${_endpoint}\")
set(VELLUMORA_UPDATE_ALLOW_LOOPBACK_HTTP ${_loopback})
set(VELLUMORA_UPDATE_PUBKEY \"${_key}\")
include(${SOURCE_DIR}/cmake/update_settings.cmake)
")
  execute_process(COMMAND ${CMAKE_COMMAND} -P "${_script}" RESULT_VARIABLE _status ERROR_VARIABLE _error)
  string(REPLACE "\n" " " _error "${_error}")
  string(REGEX REPLACE " +" " " _error "${_error}")
  if(_expected STREQUAL "" AND NOT _status EQUAL 0)
    string(APPEND _failures "\n${_endpoint} ${_loopback}: refused: ${_error}")
  elseif(NOT _expected STREQUAL "" AND (_status EQUAL 0 OR NOT _error MATCHES "${_expected}"))
    string(APPEND _failures "\n${_endpoint} ${_loopback} ${_key}: not refused with \"${_expected}\": ${_error}")
  endif()
endforeach()
file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/update_settings_case.cmake")
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
