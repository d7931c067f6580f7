# Refuses a VELLUMORA_VERSION that is not a semantic version (semver.org 2.0.0), as the program
# would at start, and gives its numeric part, which is all project(VERSION) takes.
set(_number "(0|[1-9][0-9]*)")
set(_identifier "(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)")
set(_build_identifier "[0-9A-Za-z-]+")
if(NOT VELLUMORA_VERSION MATCHES
   "^${_number}\\.${_number}\\.${_number}(-${_identifier}(\\.${_identifier})*)?(\\+${_build_identifier}(\\.${_build_identifier})*)?$")
  message(FATAL_ERROR "VELLUMORA_VERSION \"${VELLUMORA_VERSION}\" is not a semantic version (for example 0.1.8 or 0.1.8-rc.1)")
endif()
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" VELLUMORA_NUMERIC_VERSION "${VELLUMORA_VERSION}")
