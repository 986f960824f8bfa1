# Where the programs look for updates and the key every update must be signed
# with. Without a key the programs never update themselves.
set(SONDREL_UPDATE_HOST "sondrel.app" CACHE STRING
  "Host of the update manifest, read at https://<host>/downloads/latest.json")
set(SONDREL_UPDATE_PUBKEY "" CACHE STRING
  "minisign public key file (both lines) base64-encoded: 152 characters; empty: no updates")
string(LENGTH "${SONDREL_UPDATE_PUBKEY}" update_key_length)
if(update_key_length AND NOT update_key_length EQUAL 152)
  message(FATAL_ERROR "SONDREL_UPDATE_PUBKEY must be the 152-character base64 text of a "
    "minisign public key file (base64 -w0 < key.pub)")
endif()

# An object library holding builtInUpdaterConfig() with the given settings,
# for a program to link.
function(sondrel_update_config name host key)
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/src/app_shell/updater/program_settings/built_in_config.cpp)
  target_link_libraries(${name} PUBLIC sondrel_updater)
  target_compile_definitions(${name} PRIVATE
    SONDREL_UPDATE_HOST="${host}" SONDREL_UPDATE_PUBKEY="${key}")
endfunction()

sondrel_update_config(sondrel_update_config "${SONDREL_UPDATE_HOST}" "${SONDREL_UPDATE_PUBKEY}")
