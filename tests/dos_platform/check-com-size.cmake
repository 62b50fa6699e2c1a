# Fails when the .COM file COM is larger than LIMIT bytes: KORVO.COM must
# stay a program of at most 16 KiB, and nothing else notices when the core
# grows past it.
#   cmake -DCOM=PATH -DLIMIT=BYTES -P check-com-size.cmake
file(SIZE "${COM}" bytes)
if(bytes GREATER LIMIT)
  message(FATAL_ERROR "${COM} is ${bytes} bytes, over the ${LIMIT} it may have")
endif()
message(STATUS "${COM}: ${bytes} bytes of ${LIMIT}")
