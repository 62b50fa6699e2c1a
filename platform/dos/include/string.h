/* The string functions of the program's own C library for DOS. */
#ifndef KORVO_DOS_STRING_H
#define KORVO_DOS_STRING_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
size_t strlen(const char* text);
char* strcpy(char* destination, const char* source);
char* strcat(char* destination, const char* source);
int strncmp(const char* left, const char* right, size_t count);
char* strchr(const char* text, int c);
char* strstr(const char* text, const char* part);
void* memcpy(void* destination, const void* source, size_t count);
int memcmp(const void* left, const void* right, size_t count);
/* Not called by the program: the compiler emits calls to it for zeroed
   aggregates. */
void* memset(void* destination, int c, size_t count);
#ifdef __cplusplus
}
#endif
#endif
