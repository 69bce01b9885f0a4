# Fails when a room includes a room above it. Run by CTest (include_layers):
#   cmake -DSOURCE_DIR=<repo> -P cmake/check_layers.cmake
# Rooms from the bottom up; a room includes only rooms of a lower rank and
# itself. toolkit/controls and toolkit/window share a rank and may include
# each other: the manager owns the control tree, a control asks its manager
# to repaint, and both are one library.
set(rooms
  utility=0
  config=1
  net=2 telemetry=2 toolkit/draw=2
  toolkit/controls=3 toolkit/window=3
  app=4
  ui=5
  installer=6)
set(partners "toolkit/controls|toolkit/window")

function(room_of path out)
  set(best "")
  foreach(entry IN LISTS rooms)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    string(FIND "${path}" "${name}/" at)
    if(at EQUAL 0)
      list(GET pair 1 rank)
      set(best "${name};${rank}")  # later entries are the longer names
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(entry IN LISTS rooms)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 room)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp" "${SOURCE_DIR}/${room}/*.in"
       "${SOURCE_DIR}/${room}/*.rc")
  foreach(source IN LISTS sources)
    room_of("${source}" from)
    list(GET from 0 fromRoom)
    if(NOT fromRoom STREQUAL room)
      continue()  # a deeper room's file, checked with that room
    endif()
    list(GET from 1 fromRank)
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      room_of("${target}" to)
      if(NOT to)
        continue()  # a file beside it or a library's header
      endif()
      list(GET to 0 toRoom)
      list(GET to 1 toRank)
      if(toRoom STREQUAL fromRoom OR toRank LESS fromRank)
        continue()
      endif()
      if("${fromRoom}|${toRoom}" STREQUAL partners OR "${toRoom}|${fromRoom}" STREQUAL partners)
        continue()
      endif()
      list(APPEND failures "${source} (${fromRoom}) includes ${target} (${toRoom})")
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes against the rooms' order:\n  ${text}")
endif()
message(STATUS "No room includes a room above it")
