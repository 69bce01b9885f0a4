# The installer runs elevated, often from a Downloads folder that other
# programs can write to, and Windows looks for an imported DLL beside the
# executable before the system folder unless the DLL is one of the
# KnownDLLs. Every DLL of the import table, and what those DLLs import in
# turn, loads before the entry point's first line can restrict the search.
# So the import table holds only what the runtime needs before that line,
# kernel32 and msvcrt, KnownDLLs on every Windows (checked after each link).
# Every other system DLL is delay-loaded: for the installer alone, a
# delay-load import library stands in for the system one, and the first
# call loads the DLL from the system folder by full path
# (utility/system_dll.cpp).
set(ZV_KNOWN_DLLS kernel32 msvcrt)
# The system DLLs the installer and its static libcurl link besides those.
# oleaut32 is only needed by an accessibility client's questions: loaded
# with the program, it held up the first window by a few milliseconds.
set(ZV_DELAY_LOADED_DLLS advapi32 bcrypt crypt32 gdi32 iphlpapi ole32 oleacc oleaut32 psapi secur32 shell32 shlwapi
    user32 wininet wintrust ws2_32)

set(ZV_DELAYLIB_DIR "${CMAKE_BINARY_DIR}/delayload")
set(ZV_DELAYLIBS "")
foreach(dll IN LISTS ZV_DELAY_LOADED_DLLS)
  find_library(ZV_IMPLIB_${dll} NAMES ${dll} REQUIRED NO_CACHE)
  set(out "${ZV_DELAYLIB_DIR}/lib${dll}.a")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DOBJCOPY=${CMAKE_OBJCOPY} -DDLL=${dll}
            -DIMPORT_LIBRARY=${ZV_IMPLIB_${dll}} -DOUTPUT=${out} -P "${CMAKE_SOURCE_DIR}/cmake/make_delaylib.cmake"
    DEPENDS "${ZV_IMPLIB_${dll}}" "${CMAKE_SOURCE_DIR}/cmake/make_delaylib.cmake"
    VERBATIM)
  list(APPEND ZV_DELAYLIBS "${out}")
endforeach()
add_custom_target(zv_delaylibs DEPENDS ${ZV_DELAYLIBS})

# Links `target` against the delay-load libraries (found before the system
# folder's of the same name) and fails its build when a DLL outside
# ZV_KNOWN_DLLS enters its import table, when it imports at start a
# function that Windows ZV_LOADER_FLOOR lacks, or delay-loads one that
# Windows ZV_WINDOWS_FLOOR lacks.
find_program(ZV_PYTHON python3 REQUIRED)
function(zv_import_only_known_dlls target)
  add_dependencies(${target} zv_delaylibs)
  # Found by name through the link directory, so not otherwise a dependency.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZV_DELAYLIBS})
  target_link_directories(${target} BEFORE PRIVATE "${ZV_DELAYLIB_DIR}")
  string(REPLACE ";" "," known "${ZV_KNOWN_DLLS}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -DOBJDUMP=${CMAKE_OBJDUMP} -DIMAGE=$<TARGET_FILE:${target}> -DKNOWN=${known}
            -P "${CMAKE_SOURCE_DIR}/cmake/check_imports.cmake"
    COMMAND "${ZV_PYTHON}" "${CMAKE_SOURCE_DIR}/cmake/check_import_floor.py" "${CMAKE_CXX_COMPILER}"
            ${ZV_LOADER_FLOOR} ${ZV_WINDOWS_FLOOR} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
