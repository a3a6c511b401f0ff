# Options shared by every target of the project.
#
# Texts are Windows-1251 in the program: the sources are UTF-8 and the
# compiler encodes narrow string literals to code page 1251, so Russian text
# stands readable in the code and is the same bytes in the program.
if(MSVC)
  add_compile_options(/source-charset:utf-8 /execution-charset:.1251 /W4 /permissive-)
else()
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP1251 -Wall -Wextra -Wpedantic)
endif()

# Only what is called goes into an executable: each function and object in
# a section of its own, and the sections nothing reaches left out at the
# link: a part of a library that the program never calls stays out of it.
# (MSVC does the same by default in a release: /Gy with /OPT:REF.)
if(NOT MSVC)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()

if(ORVESSA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32 AND NOT MSVC)
  # One self-contained exe: no MinGW runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()
