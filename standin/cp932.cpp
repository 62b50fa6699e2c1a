/*
 * Converts texts between code page 932 and UTF-8 and finds where their characters end. Conversion
 * goes one character at a time, so a failure is known by its character: Cp932ForDisplay writes the
 * bytes as \xNN, while Utf8ToCp932 gives up the whole text. Scans must begin at a character's
 * first byte, because a second byte can look like ASCII. The two iconv handles are shared and
 * carry state, so calls on one handle must not overlap between threads.
 */
#include "standin/cp932.h"

#include <cstdio>
#include <iconv.h>

#include "tools/text_encoding/text_encoding.h"

namespace standin {

namespace {

std::string Escaped(unsigned char byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// Length of the UTF-8 sequence at text[at], or 0 when it is not one.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  // The leading bits give the length: E3h >> 4 is 14, so three bytes. A continuation byte such as
  // 80h matches no pattern and gives 0.
  std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return length;
}

// Converts one character (1 or 2 bytes) with a converter already open.
std::optional<std::string> ConvertPiece(iconv_t converter, const std::string& piece) {
  char out[16];
  char* in_at = const_cast<char*>(piece.data());
  char* out_at = out;
  std::size_t in_left = piece.size(), out_left = sizeof out;
  // Puts the converter back in its initial state, so that a piece that failed before cannot affect
  // this one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
  return std::string(out, static_cast<std::size_t>(out_at - out));
}

// Owns one iconv handle. A failed iconv_open leaves -1, so ok() must be asked before get() is
// used. A copy would close the handle twice: pass it by reference.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

// Each converter is opened once, when first needed, and kept: the
// transcript shows a text for nearly every request.
const Converter& ToUtf8() {
  static const Converter converter("UTF-8", "CP932");
  return converter;
}

const Converter& FromUtf8() {
  static const Converter converter("CP932", "UTF-8");
  return converter;
}

}  // namespace

bool IsCp932LeadByte(unsigned char byte) {
  return text_encoding::StartOf(byte, text_encoding::TextEncoding::kCodePage932).following != 0;
}

bool StartsCp932Character(const std::string& text, std::size_t at) {
  return at < text.size() &&
         text_encoding::MultiByteLength(std::string_view(text).substr(at), text_encoding::TextEncoding::kCodePage932) != 0;
}

std::size_t Cp932CutLength(const std::string& text, std::size_t room) {
  // A text that fits is never cut, even one that ends in a lone lead byte.
  if (text.size() <= room) return text.size();
  std::size_t used = 0;
  while (used < text.size()) {
    // With room 2, the bytes 41h 83h 61h are cut to 1, since the pair would need 3. A lead byte
    // that ends the text counts as one byte.
    std::size_t width = IsCp932LeadByte(static_cast<unsigned char>(text[used])) && used + 1 < text.size() ? 2 : 1;
    if (used + width > room) break;
    used += width;
  }
  return used;
}

std::string CutCp932(const std::string& text, std::size_t room) { return text.substr(0, Cp932CutLength(text, room)); }

std::string Cp932ForDisplay(const std::string& text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    // Most texts are plain ASCII: taken a run at a time.
    if (byte >= 0x20 && byte < 0x7F) {
      std::size_t end = at + 1;
      while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
             static_cast<unsigned char>(text[end]) < 0x7F)
        ++end;
      shown.append(text, at, end - at);
      at = end;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      shown += Escaped(byte);
      ++at;
      continue;
    }
    std::size_t width = IsCp932LeadByte(byte) && at + 1 < text.size() ? 2 : 1;
    std::optional<std::string> piece;
    if (byte < 0x80) piece = std::string(1, static_cast<char>(byte));
    else if (ToUtf8().ok()) piece = ConvertPiece(ToUtf8().get(), text.substr(at, width));
    if (piece) {
      shown += *piece;
    } else {
      // Both bytes of a failed pair are escaped, and so is every byte from 80h up when the
      // converter could not be opened.
      for (std::size_t i = 0; i < width; ++i) shown += Escaped(static_cast<unsigned char>(text[at + i]));
    }
    at += width;
  }
  return shown;
}

std::string BytesForDisplay(const std::string& bytes) {
  std::string shown;
  for (std::size_t at = 0; at < bytes.size();) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    std::size_t length = Utf8Length(bytes, at);
    // Only one byte is escaped, and the next is tried as a new start: E3h 41h becomes \xE3
    // followed by A.
    if (byte < 0x20 || byte == 0x7F || length == 0) {
      shown += Escaped(byte);
      ++at;
    } else if (byte == '\\') {
      // Doubled so that a literal \x41 in the text is not taken for an escaped byte.
      shown += "\\\\";
      ++at;
    } else {
      shown.append(bytes, at, length);
      at += length;
    }
  }
  return shown;
}

std::optional<std::string> Utf8ToCp932(const std::string& text) {
  const Converter& converter = FromUtf8();
  if (!converter.ok()) return std::nullopt;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = Utf8Length(text, at);
    if (length == 0) return std::nullopt;
    // ASCII bypasses the converter, so 5Ch stays 5Ch whatever the converter's tables say.
    auto piece = length == 1 ? std::optional<std::string>(text.substr(at, 1))
                             : ConvertPiece(converter.get(), text.substr(at, length));
    if (!piece) return std::nullopt;
    out += *piece;
    at += length;
  }
  return out;
}

}  // namespace standin
