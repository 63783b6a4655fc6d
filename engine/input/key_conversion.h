#pragma once
// Program key codes and the seven tables that turn the window system's keys and characters into
// them.
//
// A program key code is a signed 16-bit number, the same everywhere in the system: 1 to 255 a
// character in the OEM code page (3 Ctrl+C, the abort key; 8 Backspace, 9 Tab, 13 Enter, 27 Esc;
// 127 Ctrl+Backspace and Ctrl+Enter); 256 + a PC scan code an extended key (F1 315, Home 327, ...);
// 1065 to 1090 Alt+A to Alt+Z; 6056 Ctrl+Z, 6057 Ctrl+Y, 7000 Ctrl+I. Tool windows, status fields
// and the automation server post ready codes of their own (571, 579, 8000 and above, ...), whose
// meaning belongs to the modes that read them.
//
// Table 1 is indexed by an ANSI character, tables 2 to 7 by a Windows virtual key. Every entry
// starts as -1; for tables 1 to 6 an entry of 1 or more is a code, for table 7 (the digit of a
// keypad key typed with Alt) one of 0 or more. The optional file Kvkey_conv.cfg in the home folder
// changes entries: one INI section per table, the key "Key_x" and the index in two upper-case
// hexadecimal digits, a decimal code. Reading it writes every effective entry back into it, so
// after a first start the file lists them all; sections it does not know (the font layer's) stay.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/ini_file.h"

namespace kv {

// ---- Program key codes ---------------------------------------------------------------------------
inline constexpr std::int16_t kKeyCtrlC = 3;
inline constexpr std::int16_t kKeyBackspace = 8;
inline constexpr std::int16_t kKeyTab = 9;
inline constexpr std::int16_t kKeyEnter = 13;
inline constexpr std::int16_t kKeyTemplateFolder = 14;  // a macro's mark before template folders
inline constexpr std::int16_t kKeyEscape = 27;
inline constexpr std::int16_t kKeyCtrlBackspace = 127;
inline constexpr std::int16_t kKeyFreezeMenu = 183;     // the function-key menu frozen
inline constexpr std::int16_t kKeyUnfreezeMenu = 184;
inline constexpr std::int16_t kKeyMessagesOff = 200;    // around replayed key sequences
inline constexpr std::int16_t kKeyMessagesOn = 201;
inline constexpr std::int16_t kKeyAltEscape = 257;
inline constexpr std::int16_t kKeyAltEnter = 270;
inline constexpr std::int16_t kKeyShiftTab = 271;
inline constexpr std::int16_t kKeyAltPeriod = 308;
inline constexpr std::int16_t kKeyAltMinus = 309;
inline constexpr std::int16_t kKeyF5 = 319;
inline constexpr std::int16_t kKeyF10 = 324;
inline constexpr std::int16_t kKeyHome = 327;
inline constexpr std::int16_t kKeyUp = 328;
inline constexpr std::int16_t kKeyPgUp = 329;
inline constexpr std::int16_t kKeyLeft = 331;
inline constexpr std::int16_t kKeyRight = 333;
inline constexpr std::int16_t kKeyEnd = 335;
inline constexpr std::int16_t kKeyDown = 336;
inline constexpr std::int16_t kKeyPgDn = 337;
inline constexpr std::int16_t kKeyIns = 338;
inline constexpr std::int16_t kKeyDel = 339;
inline constexpr std::int16_t kKeyShiftF6 = 345;
inline constexpr std::int16_t kKeyShiftF9 = 348;
inline constexpr std::int16_t kKeyShiftF10 = 349;
inline constexpr std::int16_t kKeyAlt1 = 376;
inline constexpr std::int16_t kKeyAlt0 = 385;  // also Alt with the "=" key
inline constexpr std::int16_t kKeyAltSharpS = 386;
inline constexpr std::int16_t kKeyAltApostrophe = 387;
inline constexpr std::int16_t kKeyF11 = 389;
inline constexpr std::int16_t kKeyF12 = 390;
inline constexpr std::int16_t kKeyAltA = 1065;  // to Alt+Z, 1090
inline constexpr std::int16_t kKeyCtrlZ = 6056;
inline constexpr std::int16_t kKeyCtrlY = 6057;
inline constexpr std::int16_t kKeyCtrlI = 7000;

// End and Del break a long operation; the six cursor keys move or stop it.
constexpr bool IsBreakKey(std::int16_t code) { return code == kKeyEnd || code == kKeyDel; }
constexpr bool IsCursorKey(std::int16_t code) {
  return code == kKeyUp || code == kKeyPgUp || code == kKeyLeft || code == kKeyRight || code == kKeyDown ||
         code == kKeyPgDn;
}

// ---- The tables ----------------------------------------------------------------------------------
inline constexpr int kKeyTableCount = 7;
inline constexpr int kKeyTableAnsi = 1;
inline constexpr int kKeyTablePlain = 2;
inline constexpr int kKeyTableShift = 3;
inline constexpr int kKeyTableAlt = 4;
inline constexpr int kKeyTableShiftAlt = 5;
inline constexpr int kKeyTableCtrl = 6;
inline constexpr int kKeyTableAltNumpad = 7;

struct TKeyConversionTables {
  std::int16_t entries[kKeyTableCount][256];
  // Table 1..7.
  std::int16_t& At(int table, int index) { return entries[table - 1][index & 0xFF]; }
  std::int16_t At(int table, int index) const { return entries[table - 1][index & 0xFF]; }
};

// An entry that stands for a code in its table (table 7 holds digits from 0).
constexpr bool IsTableCode(int table, std::int16_t value) {
  return table == kKeyTableAltNumpad ? value >= 0 : value >= 1;
}

// The section of table 1..7 in the conversion file, and the key of an index ("Key_x0D").
std::string_view KeyTableSection(int table);
std::string KeyTableKeyName(int index);

// Every entry -1, then the defaults, table by table in the order 1, 2, 3, 4, 7, 6.
void SetDefaultKeyTables(TKeyConversionTables& tables);
// Reads the entries of a loaded conversion file over the tables (an entry that is no code reads
// as -1 there; a value that is no number leaves the entry) and writes each effective entry back.
void MergeKeyConversionFile(TKeyConversionTables& tables, platform::TIniFile& file);
// The defaults, then the conversion file of that OEM name when it exists (written back when it
// changed). False when an existing file could not be read or written; the tables are usable then.
bool LoadKeyTables(TKeyConversionTables& tables, std::string_view fileName);
// The conversion file in the home folder.
std::string KeyConversionFileName();

// ---- Conversion ----------------------------------------------------------------------------------

// The modifier class of a shift set (platform::kShiftSet*): 2 Shift + 4 Ctrl + 8 Alt.
int ModifierClass(unsigned shiftSet);
// The table of a class: 0 plain, 2 Shift, 4 Ctrl, 8 Alt, 10 Shift+Alt; 0 for any other class,
// which has no table.
int TableOfClass(int modifierClass);

// The code of an ANSI character: its table 1 entry when that is a code, else the character in the
// OEM code page.
std::int16_t ConvertChar(const TKeyConversionTables& tables, std::uint8_t ansi);

struct TConvertedKey {
  std::int16_t code = 0;   // 0 none
  int modifierClass = 0;
  std::int16_t digit = -1;  // the Alt+keypad digit; -1 none
};
TConvertedKey ConvertVirtualKey(const TKeyConversionTables& tables, int virtualKey, unsigned shiftSet);

}  // namespace kv
