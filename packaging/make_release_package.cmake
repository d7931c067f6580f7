# cmake -DBUILD_DIR=... -DSTAGE=... -DAPP_DIR=lib/vellumora -DOUTPUT=... -P make_release_package.cmake
# Installs the build (stripped) for prefix /usr/local into STAGE and packs that tree (bin/, lib/, share/)
# into OUTPUT, keeping file modes and the relative link.
set(_prefix /usr/local)
file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix} --strip
  COMMAND_ERROR_IS_FATAL ANY)
# The package holds lib/vellumora/ as a folder: the tree the updater takes, and a first installation
# when unpacked.
set(_app "${STAGE}${_prefix}/${APP_DIR}")
file(READ_SYMLINK "${_app}" _home)
file(REMOVE "${_app}")
get_filename_component(_lib "${_app}" DIRECTORY)
file(RENAME "${_lib}/${_home}" "${_app}")
file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} bin lib share
  WORKING_DIRECTORY ${STAGE}${_prefix}
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${STAGE}")
message(STATUS "Release package: ${OUTPUT}")
