#pragma once
// The key buffer: a ring of program key codes in the system record (TKeyBuffer, Sys().keyBuffer)
// that keyboard macros, menu key sequences and the input wait feed and read.
//
// The ring has 128 slots but holds at most kKeyBufferCapacity codes: with one more the write index
// would meet the read index and every pending code would read as gone. So a push or an unget into a
// full ring is refused and changes nothing; a caller that puts a whole sequence in (a menu's key
// sequence, a macro) asks KeyBufferFree() first, so that the sequence goes in whole or not at all.
#include <cstdint>

namespace kv {

inline constexpr int kKeyBufferCapacity = 127;

// Appends a code at the write end. False, and nothing changes, when the ring is full.
bool PushKey(std::int16_t code);
// Puts a code before the read end, so that it is read next: a run of ungets is read last first.
// False, and nothing changes, when the ring is full.
bool UngetKey(std::int16_t code);
// The next code, which leaves the ring; 0 from an empty ring, which stays as it was.
std::int16_t TakeKey();
// Drops every pending code.
void FlushKeys();
// True while a code is pending.
bool KeyWaiting();
// How many codes are pending, and how many more fit.
int KeysPending();
int KeyBufferFree();

// A pair of 16-bit values that one built-in of the macro machine stores and another reads back.
struct TMacroPair {
  std::int16_t first = 0;
  std::int16_t second = 0;
};
void StoreMacroPair(std::int16_t first, std::int16_t second);
TMacroPair MacroPair();

}  // namespace kv
