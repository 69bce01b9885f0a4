# Packing folders into 7z archives at build time with Debian's 7zz. LZMA2,
# one block per file unless SOLID: the SDK's C reader decodes either, and a
# damaged archive of single blocks still yields the files stored before the
# damage.
find_program(ZV_7ZZ NAMES 7zz REQUIRED)

# zv_pack_7z(OUTPUT <archive> SOURCE_DIR <folder> [SOLID] [PREPARE <cmake script>] DEPENDS <files...>)
# PREPARE runs `cmake -P script` with ZV_TREE=<folder> first (to make a tree
# at build time, e.g. with empty files and folders git cannot hold).
function(zv_pack_7z)
  cmake_parse_arguments(ARG "SOLID" "OUTPUT;SOURCE_DIR;PREPARE" "DEPENDS" ${ARGN})
  set(solid -ms=off)
  if(ARG_SOLID)
    # Files of one type side by side: images follow images, texts texts.
    set(solid -ms=on -mqs=on)
  endif()
  file(MAKE_DIRECTORY "${ARG_SOURCE_DIR}")
  set(prepare "")
  if(ARG_PREPARE)
    set(prepare COMMAND ${CMAKE_COMMAND} -DZV_TREE=${ARG_SOURCE_DIR} -P ${ARG_PREPARE})
  endif()
  add_custom_command(OUTPUT "${ARG_OUTPUT}"
    ${prepare}
    COMMAND ${CMAKE_COMMAND} -E rm -f "${ARG_OUTPUT}"
    COMMAND ${ZV_7ZZ} a -t7z -m0=LZMA2 -mx=9 ${solid} -bd -bso0 -bsp0 "${ARG_OUTPUT}" -r .
    WORKING_DIRECTORY "${ARG_SOURCE_DIR}"
    DEPENDS ${ARG_DEPENDS} ${ARG_PREPARE}
    COMMENT "Packing ${ARG_OUTPUT}"
    VERBATIM)
endfunction()

# The installer's skin package, embedded as resource "ZIPRES" 129.
file(GLOB_RECURSE ZV_SKIN_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/skin/*")
set(ZV_SKIN_ARCHIVE "${CMAKE_BINARY_DIR}/skin/skin.7z")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/skin")
# Solid: the language table, the bundles and the layouts repeat one another,
# and packed together they cost about 22 KB less of the executable. The
# package is unpacked whole at start-up either way.
zv_pack_7z(OUTPUT "${ZV_SKIN_ARCHIVE}" SOURCE_DIR "${CMAKE_SOURCE_DIR}/skin" SOLID DEPENDS ${ZV_SKIN_FILES})
add_custom_target(zv_skin_package DEPENDS "${ZV_SKIN_ARCHIVE}")
# Each folder with a target that embeds it sets OBJECT_DEPENDS on skin.rc:
# source properties do not cross folders.
configure_file("${CMAKE_SOURCE_DIR}/installer/res/skin.rc.in" "${ZV_GENERATED_DIR}/installer/skin.rc" @ONLY)
