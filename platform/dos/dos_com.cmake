# Real-mode DOS .COM programs built with the host's g++ (-m16) and ld.
#
#   add_dos_com(<name> [COM_NAME <NAME>] [STACK_SIZE <bytes>] [DEFINITIONS <d>...]
#               SOURCES <source>...)
#
# builds ${CMAKE_BINARY_DIR}/dos/<NAME>.COM (COM_NAME, by default <name> in
# capitals; keep it to eight characters) from the
# sources, the start-up code, the DOS platform layer and the small C library
# of platform/dos/. Only what the program uses is linked in. The target is
# called <name>; its ELF image (with a link map beside it) is
# ${CMAKE_BINARY_DIR}/dos/<name>.elf, for objdump and nm. STACK_SIZE is the
# stack reserved inside the image (default 4096).
#
# Every source is compiled as 16-bit freestanding C++: no heap, exceptions,
# RTTI, static constructors or 64-bit arithmetic helpers (libgcc is not
# linked: its code is 32-bit). <string.h> and <stdio.h> are those of
# platform/dos/include.

# Cached, so that add_dos_com sees them from every directory.
set(KORVO_DOS_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")
# -mregparm=3: the first three arguments in registers, which takes 4% off
# KORVO.COM (every module is built with it; the assembly routines that read
# their arguments from the stack say so in dos.h).
set(KORVO_DOS_COMPILE_OPTIONS
    -m16 -march=i386 -Os -mregparm=3 -ffreestanding -nostdinc++
    -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-pic -fno-pie -fno-stack-protector
    # The C library's own loops must not turn into calls to themselves.
    -fno-tree-loop-distribute-patterns
    -ffunction-sections -fdata-sections -mpreferred-stack-boundary=2 -fomit-frame-pointer
    -fexec-charset=CP932
    -Wall -Wextra -Wshadow -Wno-missing-field-initializers
    CACHE INTERNAL "")

# Sets what a DOS object needs in place of what the directory gives host
# targets (sanitizers, host include paths and the like).
function(korvo_dos_compile_settings target)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${KORVO_DOS_COMPILE_OPTIONS})
  set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES ${KORVO_DOS_DIR}/include ${PROJECT_SOURCE_DIR})
  set_property(TARGET ${target} APPEND PROPERTY COMPILE_DEFINITIONS KORVO_TARGET_DOS)
endfunction()

# Whether g++ here makes 16-bit code that ld links as one flat image.
function(korvo_dos_toolchain_check result)
  set(dir ${CMAKE_BINARY_DIR}/dos-toolchain-check)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/check.cpp "extern \"C\" void _start() { asm volatile(\"int $0x21\"); }\n")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${KORVO_DOS_COMPILE_OPTIONS} -nostdlib -static -no-pie
            -Wl,-T,${KORVO_DOS_DIR}/dos.ld ${dir}/check.cpp -o ${dir}/check.elf
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(${result} ON PARENT_SCOPE)
  else()
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()

function(add_dos_com name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COM_NAME;STACK_SIZE" "DEFINITIONS;SOURCES")
  if(NOT arg_STACK_SIZE)
    set(arg_STACK_SIZE 4096)
  endif()
  set(com_name ${arg_COM_NAME})
  if(NOT com_name)
    string(TOUPPER ${name} com_name)
  endif()
  set(out_dir ${CMAKE_BINARY_DIR}/dos)
  add_executable(${name} ${arg_SOURCES} $<TARGET_OBJECTS:korvo_dos_runtime>)
  korvo_dos_compile_settings(${name})
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  set_property(TARGET ${name} PROPERTY LINK_OPTIONS
               -m16 -nostdlib -static -no-pie -Wl,--build-id=none -Wl,--gc-sections -Wl,--no-warn-rwx-segments
               -Wl,--defsym,STACK_SIZE=${arg_STACK_SIZE}
               -Wl,-T,${KORVO_DOS_DIR}/dos.ld -Wl,-Map,${out_dir}/${name}.map)
  set_property(TARGET ${name} PROPERTY LINK_DEPENDS ${KORVO_DOS_DIR}/dos.ld)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name}.elf RUNTIME_OUTPUT_DIRECTORY ${out_dir})
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${out_dir}/${com_name}.COM
                     VERBATIM)
endfunction()
