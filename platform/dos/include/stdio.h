/* Formatted printing into a buffer and file deletion, from the program's own
   C library for DOS. The formats take %s %d %u %c and %%, with the flag '-',
   a width and a precision (either may be '*'). */
#ifndef KORVO_DOS_STDIO_H
#define KORVO_DOS_STDIO_H
#include <stdarg.h>
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
int snprintf(char* buffer, size_t size, const char* format, ...);
int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments);
int remove(const char* path);
#ifdef __cplusplus
}
#endif
#endif
