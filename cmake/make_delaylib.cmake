# cmake -DNM= -DDLLTOOL= -DOBJCOPY= -DDLL=crypt32 -DIMPORT_LIBRARY=<libcrypt32.a> -DOUTPUT=<lib> -P make_delaylib.cmake
# A delay-load import library with every function of the system one.
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${NM}" -g --defined-only "${IMPORT_LIBRARY}" OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
# i686 functions are "_Name@bytes" (stdcall) or "_Name", the name itself
# may begin with "_" (ws2_32's "__WSAFDIsSet", kernel32's "_lopen").
string(REGEX MATCHALL "[0-9a-f]+ T _[A-Za-z_][A-Za-z0-9_@]*" lines "${symbols}")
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
# Each member holds a function's jump stub ("_Name@bytes") and, in the same
# section, the code its import entry starts out pointing to, which loads the
# DLL on the first call. ld drops an import member's code section when
# nothing names its stub, also when code compiled with dllimport (libcurl's)
# calls through the entry: the entry was left zero, a call to address 0.
# Without the stub names ld keeps the section; a call must then go through
# the entry, as every dllimport declaration does.
execute_process(COMMAND "${NM}" -g --defined-only "${OUTPUT}" OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[0-9a-f]+ T _[A-Za-z_][A-Za-z0-9_@]*" stubs "${members}")
list(TRANSFORM stubs REPLACE "^[0-9a-f]+ T " "")
list(FILTER stubs EXCLUDE REGEX "tailMerge")
list(JOIN stubs "\n" stub_lines)
file(WRITE "${dir}/${DLL}.stubs" "${stub_lines}\n")
execute_process(COMMAND "${OBJCOPY}" --strip-symbols=${dir}/${DLL}.stubs "${OUTPUT}" COMMAND_ERROR_IS_FATAL ANY)
