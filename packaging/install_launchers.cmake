# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix being installed to and DESTDIR,
# if set, the staging root in front of it.
get_filename_component(_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(_root "$ENV{DESTDIR}${_prefix}")

# lib/vellumora: a link to the folder just installed, replacing in one rename an earlier link (and
# so the version it led to for launchers), or replacing the folder of an older layout.
set(_app "${_root}/${VELLUMORA_INSTALL_APP_DIR}")
get_filename_component(_home "${VELLUMORA_INSTALL_HOME_DIR}" NAME)
message(STATUS "Installing: ${_app}")
if(IS_DIRECTORY "${_app}" AND NOT IS_SYMLINK "${_app}")
  file(REMOVE_RECURSE "${_app}")
endif()
file(REMOVE "${_app}.installing")
file(CREATE_LINK "${_home}" "${_app}.installing" SYMBOLIC)
file(RENAME "${_app}.installing" "${_app}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_app}")

set(_link "${_root}/bin/vellumora")
message(STATUS "Installing: ${_link}")
file(MAKE_DIRECTORY "${_root}/bin")
file(REMOVE "${_link}")  # a program file of the older layout, or an earlier link
file(CREATE_LINK "../${VELLUMORA_INSTALL_APP_DIR}/${VELLUMORA_PROGRAM_FILE}" "${_link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_link}")

set(_desktop "${_root}/${VELLUMORA_INSTALL_DATADIR}/applications/app.vellumora.wharvel.desktop")
message(STATUS "Installing: ${_desktop}")
# The Exec key's quoting covers spaces; characters it would need escaped are refused instead.
set(_program "${_prefix}/bin/vellumora")
if(_program MATCHES "[\"`$\\%\n]")
  message(FATAL_ERROR "The prefix ${_prefix} holds a character that a desktop file's Exec cannot name plainly")
endif()
if(_program MATCHES "[ \t]")
  set(_program "\"${_program}\"")
endif()
file(READ "${VELLUMORA_DESKTOP_TEMPLATE}" _entry)
string(REPLACE "@VELLUMORA_INSTALLED_PROGRAM@" "${_program}" _entry "${_entry}")
file(WRITE "${_desktop}" "${_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_desktop}")
