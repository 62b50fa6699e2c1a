// The wire between the DOS-side harness and the relay outside the
// emulator, over COM1. Words are little-endian.
//
//   harness -> relay
//     'H' segment offset length   once: where the relay may put editor memory
//     'R' 11 words                a request: AX BX CX DX SI DI carry ES CS SS DS
//     raw bytes                   the reply to 'r', exactly length of them
//     'X' status                  the program ended with this exit status
//   relay -> harness
//     'r' segment offset length   read program memory
//     'w' segment offset length bytes...   write memory
//     'a' 11 words                the answer: the whole register block
//     'e'                         the end is seen: the harness may exit (the
//                                 emulator drops what COM1 has not sent yet)
#pragma once

namespace relay_wire {

constexpr char kHello = 'H';
constexpr char kRequest = 'R';
constexpr char kEnded = 'X';
constexpr char kRead = 'r';
constexpr char kWrite = 'w';
constexpr char kAnswer = 'a';
constexpr char kEndSeen = 'e';
constexpr int kRegisterWords = 11;

}  // namespace relay_wire
