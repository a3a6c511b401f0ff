# Windows' own libraries that the program first needs well after its start,
# linked so that each is loaded at the first call into it rather than with
# the program, whose window then comes up without waiting for them:
#
#   orvessa_link_delay_loaded(TARGET PUBLIC|PRIVATE|INTERFACE LIBRARY...)
#
# LIBRARY names a system import library (oleacc, ws2_32, ...). The target
# orvessa_delay_loaded_LIBRARY carries the link, for whatever links TARGET.
#
# MinGW: a delay-import library made by dlltool from the names of the DLL's
# functions, read from MinGW's own import library so that every function the
# sources may call is in it; the first call into the DLL goes through
# MinGW's delay-load helper (__delayLoadHelper2, in libmingwex, which every
# MinGW program links). Whoever links the ordinary import library as well
# must link it after this one: what comes first is taken, and an ordinary
# import brings the DLL in at the start again (the exe's import check,
# tests/packaging/check_imports.py, says so). How the program loads the
# DLLs, and what it does when one cannot be loaded:
# window/program/delay_loaded_libraries.cpp.
# MSVC: its linker's /DELAYLOAD with its delayimp library.
if(COMMAND orvessa_link_delay_loaded)
  return()
endif()

function(orvessa_delay_loaded_target library out_target)
  set(target orvessa_delay_loaded_${library})
  set(${out_target} ${target} PARENT_SCOPE)
  if(TARGET ${target})
    return()
  endif()
  add_library(${target} INTERFACE)
  if(MSVC)
    target_link_libraries(${target} INTERFACE ${library} delayimp)
    target_link_options(${target} INTERFACE /DELAYLOAD:${library}.dll)
    return()
  endif()

  if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
    message(FATAL_ERROR "Delay-loading ${library}.dll needs the toolchain's dlltool and nm")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${library}.a
                  OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${import_library}" OR NOT EXISTS "${import_library}")
    message(FATAL_ERROR "No MinGW import library lib${library}.a to delay-load ${library}.dll from")
  endif()
  execute_process(COMMAND ${CMAKE_NM} ${import_library} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${import_library}")
  endif()
  # A function has a thunk (T name) and an import slot (I __imp_name); a
  # data export has the slot only, and cannot be delay-loaded. The import
  # libraries list the interface ids that some DLLs export (oleacc's
  # IID_IAccessible, say) as functions: they are data, left out too; the
  # sources take interface ids from __uuidof and the uuid library.
  string(REGEX MATCHALL "[^\n]* T [A-Za-z_][A-Za-z0-9_@]*" thunks "${symbols}")
  string(REGEX MATCHALL "[^\n]* I __imp_[A-Za-z_][A-Za-z0-9_@]*" slots "${symbols}")
  list(TRANSFORM thunks REPLACE ".* T " "")
  list(TRANSFORM slots REPLACE ".* I __imp_" "")
  set(exports)
  foreach(name IN LISTS slots)
    if(name IN_LIST thunks AND NOT name MATCHES "^(IID|CLSID|LIBID|DIID)_")
      list(APPEND exports ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES exports)
  list(SORT exports)
  if(NOT exports)
    message(FATAL_ERROR "No functions found in ${import_library}")
  endif()
  list(JOIN exports "\n" export_lines)

  set(def ${CMAKE_BINARY_DIR}/delay_loaded/${library}.def)
  # Written only when the list changes, so a new configure relinks nothing.
  file(GENERATE OUTPUT ${def} CONTENT "LIBRARY ${library}.dll\nEXPORTS\n${export_lines}\n")
  orvessa_link_delay_import_library(${target} ${def})
endfunction()

# MinGW: links TARGET, an INTERFACE library, to a delay-import library made
# from the module definition file DEF (its LIBRARY line names the DLL).
function(orvessa_link_delay_import_library target def)
  get_filename_component(name ${def} NAME_WE)
  set(folder ${CMAKE_BINARY_DIR}/delay_loaded)
  set(delay_library ${folder}/lib${name}_delay.a)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${delay_library}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${delay_library}
    DEPENDS ${def}
    WORKING_DIRECTORY ${folder}
    COMMENT "Delay-import library of ${name}"
    VERBATIM)
  add_custom_target(${target}_library DEPENDS ${delay_library})
  target_link_libraries(${target} INTERFACE ${delay_library})
  add_dependencies(${target} ${target}_library)
endfunction()

function(orvessa_link_delay_loaded target scope)
  foreach(library IN LISTS ARGN)
    orvessa_delay_loaded_target(${library} delay_loaded)
    target_link_libraries(${target} ${scope} ${delay_loaded})
  endforeach()
endfunction()
