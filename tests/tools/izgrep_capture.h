// Collects what an OutputBuffer writes, through an unnamed temporary file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "tools/izgrep/output_buffer.h"

namespace izgrep_test {

inline std::string Captured(const std::function<void(izgrep::OutputBuffer&)>& write,
                            std::size_t capacity = 256 * 1024) {
  std::FILE* file = std::tmpfile();
  {
    izgrep::OutputBuffer out(fileno(file), capacity);
    write(out);
  }
  std::string bytes;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(file);
  return bytes;
}

}  // namespace izgrep_test
