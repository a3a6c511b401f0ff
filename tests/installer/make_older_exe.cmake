# cmake -DIN=<orvessa.exe> -DOUT=<copy> -P make_older_exe.cmake
# A copy of the program that differs from it in its last bytes only.
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
configure_file(${IN} ${OUT} COPYONLY)
file(APPEND ${OUT} "older build")
