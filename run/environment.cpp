/*
 * Copies a named variable's value out of the process environment and reports whether it was cut.
 */
#include "run/environment.h"

#include <string.h>

#include "platform/system.h"

int EnvLookup(char* destination, uint16_t capacity, const char* name, uint16_t length,
              bool* whole) {
  for (const char* const* entry = ProgramEnvironment(); *entry; ++entry) {
    // The '=' right after the name keeps TMP from matching TMPDIR.
    if (strncmp(*entry, name, length) != 0 || (*entry)[length] != '=') continue;
    const char* value = *entry + length + 1;
    size_t size = strlen(value);
    *whole = size < capacity;
    size_t copied = *whole ? size : capacity - 1u;
    memcpy(destination, value, copied);
    destination[copied] = '\0';
    return 1;
  }
  return 0;
}
