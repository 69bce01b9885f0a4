# The installer runs elevated, often from a Downloads folder that other
# programs can write to, and Windows looks for an imported DLL beside the
# executable before the system folder unless the DLL is one of the
# KnownDLLs. So the installer imports only KnownDLLs (checked after each
# link); every other system DLL it needs is delay-loaded: for the installer
# alone, a delay-load import library stands in for the system one, and the
# first call loads the DLL from the system folder (utility/system_dll.cpp).

# KnownDLLs on every Windows from 7 to 11 that the installer may import.
set(ZV_KNOWN_DLLS advapi32 clbcatq comdlg32 difxapi gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz
    nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32)
# The system DLLs the installer and its static libcurl link that are not,
# and oleaut32, which only an accessibility client's questions need: loaded
# with the program, it held up the first window by a few milliseconds.
set(ZV_DELAY_LOADED_DLLS bcrypt crypt32 iphlpapi oleacc oleaut32 secur32 wininet wintrust)

set(ZV_DELAYLIB_DIR "${CMAKE_BINARY_DIR}/delayload")
set(ZV_DELAYLIBS "")
foreach(dll IN LISTS ZV_DELAY_LOADED_DLLS)
  find_library(ZV_IMPLIB_${dll} NAMES ${dll} REQUIRED NO_CACHE)
  set(out "${ZV_DELAYLIB_DIR}/lib${dll}.a")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DDLL=${dll}
            -DIMPORT_LIBRARY=${ZV_IMPLIB_${dll}} -DOUTPUT=${out} -P "${CMAKE_SOURCE_DIR}/cmake/make_delaylib.cmake"
    DEPENDS "${ZV_IMPLIB_${dll}}" "${CMAKE_SOURCE_DIR}/cmake/make_delaylib.cmake"
    VERBATIM)
  list(APPEND ZV_DELAYLIBS "${out}")
endforeach()
add_custom_target(zv_delaylibs DEPENDS ${ZV_DELAYLIBS})

# Links `target` against the delay-load libraries (found before the system
# folder's of the same name) and fails its build when a DLL outside
# ZV_KNOWN_DLLS enters its import table.
function(zv_import_only_known_dlls target)
  add_dependencies(${target} zv_delaylibs)
  target_link_directories(${target} BEFORE PRIVATE "${ZV_DELAYLIB_DIR}")
  string(REPLACE ";" "," known "${ZV_KNOWN_DLLS}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${CMAKE_OBJDUMP} -DIMAGE=$<TARGET_FILE:${target}> -DKNOWN=${known}
            -P "${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake"
    VERBATIM)
endfunction()
