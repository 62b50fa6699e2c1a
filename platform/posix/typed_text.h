// Double-byte characters on their way to /bin/sh. The shell reads bytes:
// in code page 932 the second byte of a character can be '\', '|', '`',
// '[' and other bytes that it acts on, so a typed word could run part of
// itself as a command. The editor says which encoding its texts are in.
#pragma once

#include <stdint.h>

#include <string>

enum class TextEncoding : uint8_t {
  kCodePage932,  // second bytes 40h-7Eh and 80h-FCh
  kUtf8,         // no byte of a character but its first is ASCII
  kUnknown,      // named by the editor, but not one Korvo knows
};

// The encoding that a value of YMSVC_ENCODING names (null or empty: none
// named, code page 932).
TextEncoding EncodingNamed(const char* value);

// The editor's encoding, from the program's environment.
TextEncoding EditorEncoding();

// command with a backslash before every second byte of a double-byte
// character that the shell would otherwise act on where it stands: none
// inside single quotes, before '\' and '`' inside double quotes, before
// every one but a letter outside quotes, the inside of a command
// substitution read as the shell reads it (and within backquotes each of
// those backslashes given again as the backquotes take it). Everything else
// stays as written, so the person's quotes, patterns, pipes and
// substitutions keep their meaning.
std::string ProtectSecondBytes(const std::string& command, TextEncoding encoding);
