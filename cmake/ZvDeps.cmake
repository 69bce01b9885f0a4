# Third-party libraries, cross-built by scripts/build-deps.sh into ZV_DEPS_DIR,
# and header-only ones from Debian's packages.
if(NOT ZV_DEPS_DIR OR NOT EXISTS "${ZV_DEPS_DIR}/curl/lib/libcurl.a")
  message(FATAL_ERROR "ZV_DEPS_DIR must name the folder scripts/build-deps.sh prints")
endif()

add_library(zv_curl STATIC IMPORTED GLOBAL)
set_target_properties(zv_curl PROPERTIES
  IMPORTED_LOCATION "${ZV_DEPS_DIR}/curl/lib/libcurl.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZV_DEPS_DIR}/curl/include"
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;bcrypt;advapi32;secur32;wldap32;normaliz")

# The C 7z reader of the LZMA SDK.
set(ZV_LZMA_DIR "${ZV_DEPS_DIR}/lzma7z")
add_library(zv_lzma7z STATIC
  ${ZV_LZMA_DIR}/7zAlloc.c ${ZV_LZMA_DIR}/7zArcIn.c ${ZV_LZMA_DIR}/7zBuf.c
  ${ZV_LZMA_DIR}/7zBuf2.c ${ZV_LZMA_DIR}/7zCrc.c ${ZV_LZMA_DIR}/7zCrcOpt.c
  ${ZV_LZMA_DIR}/7zDec.c ${ZV_LZMA_DIR}/7zFile.c ${ZV_LZMA_DIR}/7zStream.c
  ${ZV_LZMA_DIR}/Bcj2.c ${ZV_LZMA_DIR}/Bra.c ${ZV_LZMA_DIR}/Bra86.c
  ${ZV_LZMA_DIR}/BraIA64.c ${ZV_LZMA_DIR}/CpuArch.c ${ZV_LZMA_DIR}/Delta.c
  ${ZV_LZMA_DIR}/Lzma2Dec.c ${ZV_LZMA_DIR}/LzmaDec.c)
target_include_directories(zv_lzma7z SYSTEM PUBLIC ${ZV_LZMA_DIR})
set_target_properties(zv_lzma7z PROPERTIES C_STANDARD 99)
# Plain C that never unwinds: without unwind tables --gc-sections can drop
# what the reader does not use (ld keeps every .eh_frame and what it names).
target_compile_options(zv_lzma7z PRIVATE -fno-asynchronous-unwind-tables)

add_library(zv_gtest STATIC IMPORTED GLOBAL)
set_target_properties(zv_gtest PROPERTIES
  IMPORTED_LOCATION "${ZV_DEPS_DIR}/gtest/lib/libgtest.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZV_DEPS_DIR}/gtest/include")
add_library(zv_gmock STATIC IMPORTED GLOBAL)
set_target_properties(zv_gmock PROPERTIES
  IMPORTED_LOCATION "${ZV_DEPS_DIR}/gtest/lib/libgmock.a"
  INTERFACE_LINK_LIBRARIES zv_gtest)

# Header-only libraries from Debian (rapidjson-dev, libstb-dev). Only their
# own folders are exposed, never the host's /usr/include.
set(ZV_HEADERS_DIR "${CMAKE_BINARY_DIR}/third_party/include")
file(MAKE_DIRECTORY "${ZV_HEADERS_DIR}")
foreach(dir rapidjson stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup-system.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${ZV_HEADERS_DIR}/${dir}" SYMBOLIC)
endforeach()
add_library(zv_headers INTERFACE)
target_include_directories(zv_headers SYSTEM INTERFACE "${ZV_HEADERS_DIR}")
