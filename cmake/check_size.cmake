# cmake -DIMAGE=<file> -DLIMIT=<bytes> -P check_size.cmake
# Fails when the file is larger than LIMIT bytes.
cmake_policy(VERSION 3.25)
file(SIZE "${IMAGE}" size)
if(size GREATER LIMIT)
  math(EXPR over "${size} - ${LIMIT}")
  message(FATAL_ERROR "${IMAGE} is ${size} bytes, ${over} over its limit of ${LIMIT}")
endif()
