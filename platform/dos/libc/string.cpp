// The string functions of the DOS build. Plain loops: the whole program's
// strings are short, and size matters more than speed in a 64 KiB segment.
#include <string.h>

extern "C" {

size_t strlen(const char* text) {
  const char* end = text;
  while (*end) ++end;
  return static_cast<size_t>(end - text);
}

char* strcpy(char* destination, const char* source) {
  char* out = destination;
  // The NUL is copied before it ends the loop, so destination needs strlen(source) + 1 bytes.
  while ((*out++ = *source++) != '\0') {
  }
  return destination;
}

char* strcat(char* destination, const char* source) {
  // Copying starts on destination's old NUL, which joins the texts without a gap.
  strcpy(destination + strlen(destination), source);
  return destination;
}

int strncmp(const char* left, const char* right, size_t count) {
  for (; count > 0; --count, ++left, ++right) {
    // Unsigned, so that 0x81 sorts after 'z' and not before it as a negative char.
    unsigned char l = static_cast<unsigned char>(*left), r = static_cast<unsigned char>(*right);
    if (l != r) return l < r ? -1 : 1;
    // Both texts end here; going on would read past their NULs.
    if (l == '\0') break;
  }
  return 0;
}

char* strchr(const char* text, int c) {
  char wanted = static_cast<char>(c);
  for (;; ++text) {
    // Tested before the NUL check, so a search for '\0' finds the text's end.
    if (*text == wanted) return const_cast<char*>(text);
    if (*text == '\0') return nullptr;
  }
}

char* strstr(const char* text, const char* part) {
  size_t length = strlen(part);
  for (; *text; ++text)
    if (strncmp(text, part, length) == 0) return const_cast<char*>(text);
  // Length is 0 here only when text is empty too; otherwise the loop has already matched.
  return length == 0 ? const_cast<char*>(text) : nullptr;
}

void* memcpy(void* destination, const void* source, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  const unsigned char* in = static_cast<const unsigned char*>(source);
  while (count-- > 0) *out++ = *in++;
  return destination;
}

// Unlike in strncmp, a zero byte does not end the comparison.
int memcmp(const void* left, const void* right, size_t count) {
  const unsigned char* l = static_cast<const unsigned char*>(left);
  const unsigned char* r = static_cast<const unsigned char*>(right);
  for (; count > 0; --count, ++l, ++r)
    if (*l != *r) return *l < *r ? -1 : 1;
  return 0;
}

// Only the low 8 bits of c are stored: 0x1FF fills with 0xFF.
void* memset(void* destination, int c, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  while (count-- > 0) *out++ = static_cast<unsigned char>(c);
  return destination;
}

}  // extern "C"
