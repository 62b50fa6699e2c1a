// snprintf and vsnprintf of the DOS build: the conversions the program uses
// (%s %d %u %c %%), each with the flag '-', a width and a precision, either
// of which may be '*'. Like the C99 functions they return the length the
// whole text would have, write at most size - 1 bytes and always terminate
// when size is not 0. A conversion outside that set is copied as it stands,
// so that a wrong format shows in the text instead of reading an argument.
#include <stdarg.h>
#include <stdio.h>

namespace {

struct Output {
  char* buffer;
  size_t size;
  size_t length;  // of the whole text, also past the end of the buffer

  void Put(char c) {
    if (length + 1 < size) buffer[length] = c;
    ++length;
  }
  void Repeat(char c, int count) {
    for (; count > 0; --count) Put(c);
  }
};

struct Conversion {
  bool left = false;
  int width = 0;
  int precision = -1;  // -1: none given
};

// Digits of value, last digit first; returns how many.
int Digits(char (&digits)[12], unsigned value) {
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return count;
}

void PutField(Output& out, const Conversion& spec, const char* text, int length) {
  if (!spec.left) out.Repeat(' ', spec.width - length);
  for (int i = 0; i < length; ++i) out.Put(text[i]);
  if (spec.left) out.Repeat(' ', spec.width - length);
}

void PutNumber(Output& out, const Conversion& spec, unsigned magnitude, bool negative) {
  char digits[12];
  int count = Digits(digits, magnitude);
  // A precision of 0 prints nothing for the value 0, as the C library does.
  if (spec.precision == 0 && magnitude == 0) count = 0;
  int zeros = spec.precision > count ? spec.precision - count : 0;
  int length = (negative ? 1 : 0) + zeros + count;
  if (!spec.left) out.Repeat(' ', spec.width - length);
  if (negative) out.Put('-');
  out.Repeat('0', zeros);
  while (count > 0) out.Put(digits[--count]);
  if (spec.left) out.Repeat(' ', spec.width - length);
}

// Reads a number or '*' of the format; '*' takes an int argument.
int ReadCount(const char*& format, va_list& arguments) {
  if (*format == '*') {
    ++format;
    return va_arg(arguments, int);
  }
  int value = 0;
  while (*format >= '0' && *format <= '9') value = value * 10 + (*format++ - '0');
  return value;
}

}  // namespace

extern "C" int vsnprintf(char* buffer, size_t size, const char* format, va_list given) {
  Output out{buffer, size, 0};
  va_list arguments;
  va_copy(arguments, given);
  while (*format) {
    if (*format != '%') {
      out.Put(*format++);
      continue;
    }
    const char* start = format++;
    Conversion spec;
    while (*format == '-') {
      spec.left = true;
      ++format;
    }
    spec.width = ReadCount(format, arguments);
    if (spec.width < 0) {  // a negative '*' width means '-'
      spec.left = true;
      spec.width = -spec.width;
    }
    if (*format == '.') {
      ++format;
      spec.precision = ReadCount(format, arguments);
      if (spec.precision < 0) spec.precision = -1;
    }
    switch (*format) {
      case 's': {
        const char* text = va_arg(arguments, const char*);
        if (!text) text = "(null)";
        int length = 0;
        while (text[length] && (spec.precision < 0 || length < spec.precision)) ++length;
        PutField(out, spec, text, length);
        break;
      }
      case 'd': {
        int value = va_arg(arguments, int);
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        PutNumber(out, spec, magnitude, value < 0);
        break;
      }
      case 'u':
        PutNumber(out, spec, va_arg(arguments, unsigned), false);
        break;
      case 'c': {
        char c = static_cast<char>(va_arg(arguments, int));
        PutField(out, spec, &c, 1);
        break;
      }
      case '%':
        out.Put('%');
        break;
      default:  // not a conversion of this library: copy it as it stands
        for (const char* c = start; c < format; ++c) out.Put(*c);
        continue;
    }
    ++format;
  }
  va_end(arguments);
  if (size > 0) buffer[out.length < size ? out.length : size - 1] = '\0';
  return static_cast<int>(out.length);
}

extern "C" int snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
