# Puts the functions the executable exports to other programs (the Base64 functions and their
# decorated twins) into its dynamic symbol table, and pulls their object from the foundation.
#   tradelark_export_symbols(<target>)
set(TRADELARK_EXPORTS_LIST "${CMAKE_CURRENT_LIST_DIR}/exports.list")
function(tradelark_export_symbols target)
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${TRADELARK_EXPORTS_LIST}"
    "LINKER:--undefined=b64_EncryptW")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${TRADELARK_EXPORTS_LIST}")
endfunction()
