# cmake -DBUILD_DIR=... -DWORK_DIR=... -P check_install_layout.cmake
# Installs into a staging root (DESTDIR) for a prefix other than the configured one and checks
# the program's folder, the relative link and the desktop file's Exec.
set(_prefix /home/someone/.local)
set(_root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${_root} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(_installed ${_root}${_prefix})
if(NOT EXISTS ${_installed}/lib/vellumora/vellumora OR IS_SYMLINK ${_installed}/lib/vellumora/vellumora)
  message(FATAL_ERROR "the program is not a file in lib/vellumora/")
endif()
if(NOT IS_SYMLINK ${_installed}/bin/vellumora)
  message(FATAL_ERROR "bin/vellumora is not a link")
endif()
file(READ_SYMLINK ${_installed}/bin/vellumora _target)
if(NOT _target STREQUAL "../lib/vellumora/vellumora")
  message(FATAL_ERROR "bin/vellumora links to ${_target}")
endif()
file(STRINGS ${_installed}/share/applications/app.vellumora.wharvel.desktop _exec REGEX "^Exec=")
if(NOT _exec STREQUAL "Exec=${_prefix}/bin/vellumora %u")
  message(FATAL_ERROR "the desktop file says ${_exec}")
endif()
file(STRINGS ${_installed}/share/applications/app.vellumora.wharvel.desktop _scheme REGEX "^MimeType=")
if(NOT _scheme MATCHES "^MimeType=x-scheme-handler/vellumora")
  message(FATAL_ERROR "the desktop file says ${_scheme}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
