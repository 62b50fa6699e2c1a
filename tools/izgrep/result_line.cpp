/*
 * ResultName refuses or quotes a path up front, so AppendResultLine can copy the name it is given
 * unexamined.
 */
#include "tools/izgrep/result_line.h"

namespace izgrep {

namespace {

bool Holds(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) != std::string_view::npos;
}

// The explicit length keeps the NUL in the set; without it the view would end before that byte.
constexpr std::string_view kUnreadable("\"\r\n;\0", 5);

}  // namespace

std::optional<std::string> ResultName(std::string_view path) {
  if (path.empty() || Holds(path, kUnreadable)) return std::nullopt;
  std::string name;
  if (Holds(path, ":") && !Holds(path, "/\\")) name = "./";
  name += path;
  // Quoting comes last so that the quotes enclose the prefix too: a b:c becomes "./a b:c".
  if (Holds(name, " \t")) name = '"' + name + '"';
  return name;
}

bool ReaderHoldsName(std::string_view name) {
  // A ResultName holds no '"' but the pair that groups it.
  std::size_t quotes = name.starts_with('"') ? 2 : 0;
  return name.size() - quotes <= kLongestReadName;
}

// A failed write is not reported here; it shows in out.failed().
void AppendResultLine(OutputBuffer& out, std::string_view name, uint64_t line_number,
                      std::string_view text) {
  out.Append(name);
  out.Append(' ');
  out.AppendDecimal(line_number);
  out.Append(": ");
  out.Append(text);
  out.Append('\n');
}

}  // namespace izgrep
