/*
 * Gives C and C++ callers one C-linkage declaration of program exit and command execution.
 */
#ifndef KORVO_DOS_STDLIB_H
#define KORVO_DOS_STDLIB_H
#ifdef __cplusplus
extern "C" {
#endif
void exit(int status);
int system(const char* command);
#ifdef __cplusplus
}
#endif
#endif
