# cmake -DNM= -DDLLTOOL= -DDLL=crypt32 -DIMPORT_LIBRARY=<libcrypt32.a> -DOUTPUT=<lib> -P make_delaylib.cmake
# A delay-load import library with every function of the system one.
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${NM}" -g --defined-only "${IMPORT_LIBRARY}" OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
# i686 functions are "_Name@bytes" (stdcall) or "_Name"; "__..." are the
# library's own bookkeeping.
string(REGEX MATCHALL "[0-9a-f]+ T _[A-Za-z][A-Za-z0-9_@]*" lines "${symbols}")
set(exports "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]+ T _" "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
list(REMOVE_DUPLICATES exports)
list(LENGTH exports count)
if(count EQUAL 0)
  message(FATAL_ERROR "no functions found in ${IMPORT_LIBRARY}")
endif()
list(JOIN exports "\n" body)
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/${DLL}.def" "LIBRARY ${DLL}.dll\nEXPORTS\n${body}\n")
execute_process(COMMAND "${DLLTOOL}" --kill-at -d "${dir}/${DLL}.def" -D ${DLL}.dll --output-delaylib "${OUTPUT}"
                COMMAND_ERROR_IS_FATAL ANY)
