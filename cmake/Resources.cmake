# The ids of the program's own resources, held here alone: the build embeds the skin archive and
# the icon under them and passes them to the code that finds them (shell/ResourceIds.h).
set(TRADELARK_SKIN_RESOURCE_ID 136)
set(TRADELARK_ICON_RESOURCE_ID 107)
set(TRADELARK_RESOURCE_ID_DEFINITIONS
  TRADELARK_SKIN_RESOURCE_ID=${TRADELARK_SKIN_RESOURCE_ID}
  TRADELARK_ICON_RESOURCE_ID=${TRADELARK_ICON_RESOURCE_ID})

# tradelark_embed_resource(target TYPE ID FILE): embeds FILE in target as resource TYPE/ID, which
# FindResourceW(module, MAKEINTRESOURCEW(ID), u"TYPE") finds. The bytes go in with .incbin; a
# generated source registers them before main.
function(tradelark_embed_resource target type id file)
  set(symbol "tradelark_resource_${type}_${id}")
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.S)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  file(WRITE ${asm}.in
    "  .section .rodata.${symbol},\"a\"\n"
    "  .balign 16\n"
    "  .global ${symbol}_begin\n"
    "  .global ${symbol}_end\n"
    "${symbol}_begin:\n"
    "  .incbin \"@RESOURCE_FILE@\"\n"
    "${symbol}_end:\n"
    "  .byte 0\n"
    "  .section .note.GNU-stack,\"\",@progbits\n")
  set(RESOURCE_FILE ${file})
  configure_file(${asm}.in ${asm} @ONLY)
  file(WRITE ${cpp}.in
    "#include \"win32/Resources.h\"\n"
    "extern \"C\" const unsigned char ${symbol}_begin[];\n"
    "extern \"C\" const unsigned char ${symbol}_end[];\n"
    "static const EmbeddedResource ${symbol}_entry(u\"${type}\", ${id}, ${symbol}_begin, ${symbol}_end);\n")
  configure_file(${cpp}.in ${cpp} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${asm} ${cpp})
endfunction()
