# Configure refuses an update key that the program would refuse at every start: it must be the
# base64 text of a minisign public-key file. (The update address is https by construction:
# https://VELLUMORA_UPDATE_HOST/downloads/latest.json.)
vellumora_base64_to_hex("${VELLUMORA_UPDATE_PUBKEY}" _pubkey_hex)
# "untrusted comment: " in hex, then anything up to a line feed, then a key line of 56 characters
# that starts "RW" (the base64 of "Ed", the algorithm), then an optional last line feed.
string(HEX "untrusted comment: " _comment_hex)
string(REGEX MATCH "^${_comment_hex}(..)*0a((..)*)$" _pubkey_shape "${_pubkey_hex}")
set(_key_line "")
if(_pubkey_shape)
  string(FIND "${_pubkey_hex}" "0a" _newline)
  math(EXPR _after "${_newline} + 2")
  string(SUBSTRING "${_pubkey_hex}" ${_after} -1 _key_line)
  string(REGEX REPLACE "0a$" "" _key_line "${_key_line}")
endif()
# The key line as text: the base64 of 42 bytes, "Ed" (the algorithm) first.
set(_key_text "")
string(LENGTH "${_key_line}" _key_line_length)
if(_key_line_length EQUAL 112)
  foreach(_at RANGE 0 110 2)
    string(SUBSTRING "${_key_line}" ${_at} 2 _byte)
    math(EXPR _code "0x${_byte}")
    string(ASCII ${_code} _char)
    string(APPEND _key_text "${_char}")
  endforeach()
endif()
if(NOT _key_text MATCHES "^RW[Q-T][A-Za-z0-9+/]+$")
  message(FATAL_ERROR "VELLUMORA_UPDATE_PUBKEY is not the base64 text of a minisign public-key file "
                      "(an \"untrusted comment:\" line and the key line); the program refuses it at start. "
                      "Make it with: base64 -w0 KEY.pub")
endif()
