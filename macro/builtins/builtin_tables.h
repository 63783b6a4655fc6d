#pragma once
// The three tables of built-ins that the prefix instructions CALLA, CALLB and CALLC reach with a
// row byte: each row a procedure that works on the machine's stack and memory at once, or a mode
// that the machine yields to the mode engine.
//
// A procedure keeps one contract with the machine: it takes no operands from the code, pops its
// parameters last first (every one its signature lists, a string variable as three entries), pops
// them all before it pushes, pushes at most its one result, and reports a failure with VmError
// (the machine then stops behind it). A yielding row pops nothing: the mode pops its own arguments
// when it is entered.
//
// Families of built-ins register their rows at start-up (RegisterMacroModes). A row nobody
// registered, a row the tables leave unassigned and a row beyond a table all give VM error 82.
#include <cstdint>
#include <string_view>

#include "macro/vm/vm_machine.h"

namespace kv {

enum class TBuiltinTable : std::uint8_t { a = 0, b = 1, c = 2 };
inline constexpr int kBuiltinTableCount = 3;
inline constexpr int kBuiltinRows = 256;

using TBuiltinProc = void (*)();

// A procedure's signature: its parameters in the order the macro writes them, ">", its result.
//   i int (2 bytes)   l long or address (4)   r real (4)   b bool, byte or char (1)
//   s a string variable: upper bound (i), lower bound (i) and, on top, its address (l)
// "ii>i" two ints, an int result; "" neither.
struct TBuiltinRow {
  TBuiltinProc proc = nullptr;
  std::int16_t yieldMode = 0;       // the mode a yielding row hands on; 0 for a procedure
  std::int16_t commandVariant = -1; // a command row's variant for SetBuiltinCommandResult; -1 none
  std::string_view signature;
};

// Stack bytes of a signature's parameters and of its result; -1 for a letter outside the list.
int SignaturePopBytes(std::string_view signature);
int SignaturePushBytes(std::string_view signature);

// False, with nothing changed, for a row beyond the table, a row the tables leave unassigned, a row
// already registered, no procedure or a signature that does not parse.
bool RegisterBuiltin(TBuiltinTable table, int row, TBuiltinProc proc, std::string_view signature);
// The same for a row that yields a mode; a command variant (0 or 1) goes through
// SetBuiltinCommandResult.
bool RegisterBuiltinYield(TBuiltinTable table, int row, std::int16_t mode, std::int16_t commandVariant = -1);
// The registered row, or nullptr.
const TBuiltinRow* FindBuiltin(TBuiltinTable table, int row);
// True for the rows that exist in a table and are assigned there (registered or not).
bool IsBuiltinRowAssigned(TBuiltinTable table, int row);

// Runs row k with the machine's registers as they stand behind the row byte: a procedure, or a
// yield into run.result. False when the table has no entry for k: the caller reports error 82.
bool CallBuiltin(TBuiltinTable table, int k, TVmRun& run);

// The yield of a command row: Result := mode, and the view state's plane kind := (argument mod 128)
// + 1: the plane and slab commands it starts build faces (1) or slabs (2).
void SetBuiltinCommandResult(TVmRun& run, std::int16_t mode, std::int16_t argument);

// Every yielding row of the three tables.
void RegisterBuiltinYields();

}  // namespace kv
