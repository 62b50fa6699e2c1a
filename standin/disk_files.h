// The disk as a DOS-era editor sees it: names without regard to letter
// case, '\' and '/' both separating directories, lines read as bytes.
#pragma once

#include <string>
#include <vector>

namespace standin {

// The path of an existing file or directory that name (relative to dir when
// it is not absolute; dir empty: the working directory) names. Each part
// takes the entry of exactly its name when there is one, else the first one,
// in byte order, that equals it after ASCII upper-casing. Empty when there
// is none.
std::string ResolveWithoutCase(const std::string& dir, const std::string& name);

// name as the disk spells it: each part in the letter case of the entry
// that ResolveWithoutCase takes for it, the separators as they were given.
// name itself when it names nothing, so that a caller can always show it.
std::string DiskSpelling(const std::string& dir, const std::string& name);

// name with its ASCII letters upper-cased and every '\' turned into '/', for
// comparing names as DOS does: the second byte of a double-byte character
// is neither.
std::string FoldName(const std::string& name);
// One byte of a name as FoldName folds it, for a byte that is no second
// byte of a double-byte character.
inline char FoldNameByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c == '\\' ? '/' : c;
}

// The lines of the regular file at path, split at LF with one CR before it
// dropped; a last line without LF counts, a final LF adds no empty line.
// crlf is set when any line ended in CR LF. False when it cannot be read,
// and, with own_file, unless path itself (no symbolic link followed) is a
// regular file of this user with one link.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, bool& crlf, bool own_file = false);

// Whether name is a result file of Korvo's: its last part is _KORVO_.TMP,
// letter case aside.
bool IsResultFileName(const std::string& name);
// Writes lines back, each ended by LF or CR LF. False on any failure.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines, bool crlf);

}  // namespace standin
