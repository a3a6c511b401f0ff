# The same commit gives the same bytes of orvessa.exe, whichever folder it is
# built in and whenever: no build path and no time stamp go into the file.
# (The native builds keep their full paths, which debuggers want.)
if(WIN32 AND NOT MSVC)
  # __FILE__ (assertions) and debug information name files relative to the
  # source and build trees, not by the folders they happen to lie in.
  add_compile_options(
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
  # ld puts the link time into the PE header unless told not to.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
