/* Declarations of the C library functions that the core uses, for the
   freestanding 16-bit compile check; the DOS build supplies their bodies. */
#ifndef KORVO_DOS_STDIO_H
#define KORVO_DOS_STDIO_H
#include <stdarg.h>
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef struct DosFile FILE;
int snprintf(char* buffer, size_t size, const char* format, ...);
int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments);
int remove(const char* path);
#ifdef __cplusplus
}
#endif
#endif
