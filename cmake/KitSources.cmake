# brenvik_kit_copy(SOURCE_DIR OUT_DIR): the files of a folder of the kit's sources, copied
# into OUT_DIR with lower-case names. The kit's compiler finds "vyrgx.h" as VYRGX.H and
# takes HELLO.C for C; the host's compilers need the names as the sources write them.
function(brenvik_kit_copy source_dir out_dir)
  file(GLOB files RELATIVE ${source_dir} CONFIGURE_DEPENDS ${source_dir}/*)
  foreach(f ${files})
    if(IS_DIRECTORY ${source_dir}/${f})
      continue()
    endif()
    string(TOLOWER ${f} lower)
    configure_file(${source_dir}/${f} ${out_dir}/${lower} COPYONLY)
  endforeach()
endfunction()
