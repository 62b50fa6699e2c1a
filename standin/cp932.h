// Code page 932 texts on a UTF-8 machine: showing them and typing them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace standin {

// A lead byte of a double-byte character.
bool IsCp932LeadByte(unsigned char byte);
// Whether a double-byte character (a lead byte and a second byte, 40h-7Eh
// or 80h-FCh) begins at text[at]. Its second byte is neither a letter nor a
// separator: ヂ is 83h 61h, 表 95h 5Ch.
bool StartsCp932Character(const std::string& text, std::size_t at);
// The longest prefix of text of at most room bytes that does not end in the
// middle of a double-byte character.
std::string CutCp932(const std::string& text, std::size_t room);
// The length of that prefix.
std::size_t Cp932CutLength(const std::string& text, std::size_t room);
// text converted to UTF-8 for a transcript: control bytes (and bytes that do
// not convert) as \xNN, everything else as it is.
std::string Cp932ForDisplay(const std::string& text);
// Bytes (already in the terminal's charset) shown the same way, but so that
// the bytes can be told back exactly: control bytes and invalid UTF-8 as
// \xNN, a backslash as \\.
std::string BytesForDisplay(const std::string& bytes);
// UTF-8 typed by a script, in code page 932; nothing when it has characters
// that code page 932 lacks.
std::optional<std::string> Utf8ToCp932(const std::string& text);

}  // namespace standin
