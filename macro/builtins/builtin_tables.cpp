/*
 * Keeps the rows of the three built-in tables and runs them for the machine. Start-up code fills
 * the rows, either with a procedure and its signature or with a mode to yield, and each row
 * accepts only one registration. When the machine meets a prefix instruction, CallBuiltin looks
 * the row up and either runs the procedure at once or leaves the mode in the run's result. The
 * rows live in the current context, so registration and calls have to happen in the same one.
 */
#include "macro/builtins/builtin_tables.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

// Each table gets 256 slots whatever its real size, so one index type serves all three; the slots
// beyond a table's size are kept out of use by IsBuiltinRowAssigned.
struct TBuiltinTables {
  std::array<std::array<TBuiltinRow, kBuiltinRows>, kBuiltinTableCount> rows{};
};
TBuiltinTables& BuiltinTableRows() { return Ctx().State<TBuiltinTables>(); }

// The number of rows per table, so the last valid rows are 255, 253 and 254.
constexpr int kTableSize[kBuiltinTableCount] = {256, 254, 255};

constexpr int kUnassignedA[] = {3, 119, 240};
constexpr int kUnassignedB[] = {14, 88, 89, 113, 114, 117, 118, 119, 148, 149, 152, 166, 176, 177, 178, 198, 199};
constexpr int kUnassignedC[] = {107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
                                131, 132, 133, 134, 136, 137, 138, 139, 149, 178, 179};

template <std::size_t N>
bool RowListed(const int (&list)[N], int row) {
  return std::find(std::begin(list), std::end(list), row) != std::end(list);
}

// A string counts 8 bytes because it is pushed as two ints and an address: 2 + 2 + 4.
int SignatureLetterBytes(char c) {
  switch (c) {
    case 'i': return 2;
    case 'l': return 4;
    case 'r': return 4;
    case 'b': return 1;
    case 's': return 8;
    default: return -1;
  }
}

// One unknown letter makes the whole result -1, so callers can tell a bad signature from an empty
// one, which gives 0.
int SignatureBytes(std::string_view letters) {
  int total = 0;
  for (char c : letters) {
    const int n = SignatureLetterBytes(c);
    if (n < 0) return -1;
    total += n;
  }
  return total;
}

// An empty signature passes, and so does one without an arrow. "i>i>i" fails for its second arrow,
// "i>" for its empty result, and "i>s" because a string cannot be a result.
bool SignatureValid(std::string_view signature) {
  const std::size_t arrow = signature.find('>');
  if (arrow != std::string_view::npos && signature.find('>', arrow + 1) != std::string_view::npos) return false;
  // A result is one value, or for the one row that leaves several, their list; a string is never one.
  if (arrow != std::string_view::npos) {
    const std::string_view result = signature.substr(arrow + 1);
    if (result.empty() || result.find('s') != std::string_view::npos) return false;
  }
  return SignaturePopBytes(signature) >= 0 && SignaturePushBytes(signature) >= 0;
}

// The assigned test has to come first: it also checks the bounds, and the array accesses behind it
// rely on that. A row is free only while it has neither a procedure nor a mode.
bool RowRegistrable(TBuiltinTable table, int row) {
  return IsBuiltinRowAssigned(table, row) && BuiltinTableRows().rows[static_cast<int>(table)][row].proc == nullptr &&
         BuiltinTableRows().rows[static_cast<int>(table)][row].yieldMode == 0;
}

}  // namespace

// Without an arrow find gives npos, and substr then takes the whole signature as parameters.
int SignaturePopBytes(std::string_view signature) { return SignatureBytes(signature.substr(0, signature.find('>'))); }

int SignaturePushBytes(std::string_view signature) {
  const std::size_t arrow = signature.find('>');
  return arrow == std::string_view::npos ? 0 : SignatureBytes(signature.substr(arrow + 1));
}

// The range test runs before kTableSize is indexed, and its order matters: t is checked first,
// then the row against that table's size.
bool IsBuiltinRowAssigned(TBuiltinTable table, int row) {
  const int t = static_cast<int>(table);
  if (t < 0 || t >= kBuiltinTableCount || row < 0 || row >= kTableSize[t]) return false;
  switch (table) {
    case TBuiltinTable::a: return !RowListed(kUnassignedA, row);
    case TBuiltinTable::b: return !RowListed(kUnassignedB, row);
    case TBuiltinTable::c: return !RowListed(kUnassignedC, row);
  }
  return false;
}

bool RegisterBuiltin(TBuiltinTable table, int row, TBuiltinProc proc, std::string_view signature) {
  if (proc == nullptr || !RowRegistrable(table, row) || !SignatureValid(signature)) return false;
  TBuiltinRow& r = BuiltinTableRows().rows[static_cast<int>(table)][row];
  r.proc = proc;
  // Only a view of the text is stored, so the signature has to outlive the table; string literals
  // do.
  r.signature = signature;
  return true;
}

// Mode 0 marks a row that yields nothing, so a mode has to be positive to be registered.
bool RegisterBuiltinYield(TBuiltinTable table, int row, std::int16_t mode, std::int16_t commandVariant) {
  if (mode <= 0 || !RowRegistrable(table, row)) return false;
  TBuiltinRow& r = BuiltinTableRows().rows[static_cast<int>(table)][row];
  r.yieldMode = mode;
  r.commandVariant = commandVariant;
  return true;
}

const TBuiltinRow* FindBuiltin(TBuiltinTable table, int row) {
  if (!IsBuiltinRowAssigned(table, row)) return nullptr;
  const TBuiltinRow& r = BuiltinTableRows().rows[static_cast<int>(table)][row];
  // An assigned row that nobody registered is reported like a missing one.
  return r.proc != nullptr || r.yieldMode != 0 ? &r : nullptr;
}

// The procedure is tested first; a yielding row has none. A variant of 0 or more also sets the
// plane kind, while -1 leaves the view state alone.
bool CallBuiltin(TBuiltinTable table, int k, TVmRun& run) {
  const TBuiltinRow* row = FindBuiltin(table, k);
  if (row == nullptr) return false;
  if (row->proc != nullptr) {
    row->proc();
  } else if (row->commandVariant >= 0) {
    SetBuiltinCommandResult(run, row->yieldMode, row->commandVariant);
  } else {
    run.result = row->yieldMode;
  }
  return true;
}

void SetBuiltinCommandResult(TVmRun& run, std::int16_t mode, std::int16_t argument) {
  run.result = mode;
  // Variant 0 gives plane kind 1 and variant 1 gives kind 2.
  ViewState().SetPlaneKind(static_cast<std::int16_t>(argument % 128 + 1));
}

void RegisterBuiltinYields() {
  struct TYield {
    TBuiltinTable table;
    int row;
    std::int16_t mode;
  };
  // The macro's own input modes and the commands it runs as the user would.
  static constexpr TYield kYields[] = {
      {TBuiltinTable::a, 10, 2007},  {TBuiltinTable::a, 11, 2008},  {TBuiltinTable::a, 20, 2015},
      {TBuiltinTable::a, 28, 2016},  {TBuiltinTable::a, 29, 2017},  {TBuiltinTable::a, 30, 2018},
      {TBuiltinTable::a, 31, 2019},  {TBuiltinTable::a, 32, 2020},  {TBuiltinTable::a, 45, 2025},
      {TBuiltinTable::a, 58, 2027},  {TBuiltinTable::a, 150, 2030}, {TBuiltinTable::a, 161, 2031},
      {TBuiltinTable::a, 177, 2032}, {TBuiltinTable::a, 178, 2033}, {TBuiltinTable::a, 179, 2034},
      {TBuiltinTable::a, 181, 2035}, {TBuiltinTable::a, 182, 2036}, {TBuiltinTable::a, 183, 2037},
      {TBuiltinTable::a, 187, 2039}, {TBuiltinTable::a, 188, 2038}, {TBuiltinTable::a, 198, 2040},
      {TBuiltinTable::a, 210, 2041}, {TBuiltinTable::a, 216, 2042}, {TBuiltinTable::a, 231, 2044},
      {TBuiltinTable::a, 242, 2046}, {TBuiltinTable::a, 249, 2047}, {TBuiltinTable::a, 251, 2048},
      {TBuiltinTable::a, 253, 2050}, {TBuiltinTable::b, 8, 2021},   {TBuiltinTable::b, 12, 2023},
      {TBuiltinTable::b, 13, 2024},  {TBuiltinTable::b, 64, 2052},  {TBuiltinTable::b, 193, 1084},
      {TBuiltinTable::b, 194, 3004}, {TBuiltinTable::c, 145, 2051}, {TBuiltinTable::c, 159, 1089},
  };
  // Refusals are ignored, so calling this function again leaves the rows as they were.
  for (const TYield& y : kYields) RegisterBuiltinYield(y.table, y.row, y.mode);
  // Table C's rows 0 to 106 start the program's interactive commands; 86 to 93 in one of two
  // variants: the plane kind (faces or slabs) of the plane and slab commands they start.
  static constexpr std::int16_t kCommands[107] = {
      500,  501,  516,  518,  563,  517,  533,  562,  566,  540,  390,  539,  360,  250,  510,  351,
      1063, 512,  535,  536,  507,  519,  400,  100,  200,  330,  300,  549,  515,  550,  565,  568,
      564,  361,  364,  365,  366,  367,  363,  368,  369,  370,  371,  567,  513,  514,  541,  542,
      546,  543,  544,  547,  548,  394,  393,  392,  553,  554,  569,  561,  1001, 1018, 1060, 1061,
      1059, 1073, 1065, 1005, 1006, 2043, 1042, 1033, 1009, 1024, 1014, 1016, 1017, 1036, 1019, 1021,
      1020, 1022, 1072, 1064, 1066, 1067, 1012, 1012, 1010, 1010, 1011, 1011, 1015, 1015, 1023, 1051,
      1027, 1028, 1029, 1030, 1026, 1045, 1031, 1032, 1000, 1008, 560,
  };
  for (int row = 0; row < 107; ++row) {
    // Even and odd rows of the range alternate: row 86 gives variant 0, row 87 variant 1 and row
    // 93 (7 mod 2) variant 1. Both rows of a pair yield the same mode, so only the variant tells
    // them apart.
    const std::int16_t variant = row >= 86 && row <= 93 ? static_cast<std::int16_t>((row - 86) % 2) : -1;
    RegisterBuiltinYield(TBuiltinTable::c, row, kCommands[row], variant);
  }
}

}  // namespace kv
