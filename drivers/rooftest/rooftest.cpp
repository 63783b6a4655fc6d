// A roof module and a rafter-plan module for the tests, in one library: every entry point writes
// a line to the trace, and the answers are set by the test through RoofTestSetup.
//   trace lines: "Neu", "HoleDatenAllg", ..., "NeueFlaeche 1", "SetzePunkt x y z" (metres, %.4f),
//   "Berechne", "Error h", "SetFussPfette x1 y1 x2 y2 w t", "Schliessen", "Oeffnen", ...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "drivers/roof_modules_abi.h"

// C linkage keeps the names unmangled and default visibility exports them, so they can be looked
// up by name.
#define KV_ROOFTEST_EXPORT extern "C" __attribute__((visibility("default")))

using namespace kv::roofmod;

namespace {

// Shared by all entry points: RoofTestReset sets the answers, the module calls leave what they
// were given, and the test reads it back.
struct TState {
  std::string trace;
  int computeError = 0;   // DachOcxError answers non-zero after the computation
  int timberCount = 1;    // what DachOcxGetAnzahlBalken answers
  int confirm = 1;        // what KVSPARRENPLAN answers
  // Applies to the timber with index 0 only; later ones stay well formed.
  int badPiece = 0;       // 1: n = 40, 2: n = 2, 3: an offset past the block, 4: a NaN in the matrix
  // Until this is set DachOcxError reports nothing, even when computeError is set.
  bool computed = false;
  // Blocks handed out by DachOcxGetBalken and not yet given back; this list owns them.
  std::vector<void*> blocks;
  // Written by KVSPARRENPLAN on confirm: MaxSparrenAbstand, wall distance.
  double newSpacing = 0;
  // Taken on entry to KVSPARRENPLAN, before newSpacing is put in.
  double seenSpacing = 0, seenWall = 0, seenTop = 0, seenCover = 0;
  std::int32_t seenTraufTyp = 0;
  std::int16_t seenUnits = 0;
  TLengthToText* toText = nullptr;
  TTextToLength* toLength = nullptr;
};
TState& S() {
  static TState s;
  return s;
}
void Line(const std::string& text) {
  S().trace += text;
  S().trace += '\n';
}
// A format may use fewer than three numbers; printf ignores the rest.
std::string Fmt(const char* format, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// The test's side.
KV_ROOFTEST_EXPORT void RoofTestReset(int computeError, int timberCount, int confirm, int badPiece, double newSpacing) {
  // Must come before the assignment below, which drops the list and with it the only record of
  // these blocks.
  for (void* b : S().blocks) std::free(b);
  // Also clears the trace, the computed flag and both callbacks, so KVINITSPARRENPLAN has to run
  // again before lengths can be converted.
  S() = {};
  S().computeError = computeError;
  S().timberCount = timberCount;
  S().confirm = confirm;
  S().badPiece = badPiece;
  S().newSpacing = newSpacing;
}
// Points into the trace itself; the next traced call may move the text, so the caller should copy
// it first.
KV_ROOFTEST_EXPORT const char* RoofTestTrace() { return S().trace.c_str(); }
// What the dialog was given: spacing, wall distance, top distance, cover thickness, eaves detail kind.
KV_ROOFTEST_EXPORT void RoofTestSeen(double* values, std::int32_t* traufTyp, std::int16_t* units) {
  values[0] = S().seenSpacing;
  values[1] = S().seenWall;
  values[2] = S().seenTop;
  values[3] = S().seenCover;
  *traufTyp = S().seenTraufTyp;
  *units = S().seenUnits;
}
// Goes through the callback the program gave to KVINITSPARRENPLAN, which lets a test check the
// program's own conversion; empty before that call.
KV_ROOFTEST_EXPORT const char* RoofTestLengthText(double units) { return S().toText ? S().toText(units) : ""; }
KV_ROOFTEST_EXPORT int RoofTestReadLength(const char* text, double* units) {
  return S().toLength ? S().toLength(text, units) : 0;
}

// The roof module.
KV_ROOFTEST_EXPORT std::int32_t DachOcxError(THandle h, char* text, std::int32_t size) {
  Line("Error " + std::to_string(h));
  // Handle 1 is the one DachOcxNeu returns, so asking about the result handle 2 or the 3 of
  // DachOcxOeffnen gives no error.
  if (S().computed && S().computeError && h == 1) {
    std::snprintf(text, static_cast<std::size_t>(size), "%s", "chyba");
    return 1;
  }
  return 0;
}
KV_ROOFTEST_EXPORT THandle DachOcxOeffnen(THandle result) {
  Line("Oeffnen " + std::to_string(result));
  return 3;
}
// Only the first handle is zeroed; the result handle is left for DachOcxDeleteHandle.
KV_ROOFTEST_EXPORT void DachOcxSchliessen(THandle* handle, THandle* result) {
  Line("Schliessen " + std::to_string(*handle) + " " + std::to_string(*result));
  *handle = 0;
}
KV_ROOFTEST_EXPORT void DachOcxHoleDatenAllg(THandle, TRoofGeneral* v) {
  Line("HoleDatenAllg");
  *v = {0.3, 0.05, 0.15, 0, 0, 0};
}
// Like the other setters, traces one field and stores nothing, so a later HoleDaten call gives the
// fixed defaults again.
KV_ROOFTEST_EXPORT void DachOcxSetzeDatenAllg(THandle, const TRoofGeneral* v) {
  Line(Fmt("SetzeDatenAllg %.3f", v->DickeEindeckung));
}
KV_ROOFTEST_EXPORT void DachOcxHoleDatenDetails(THandle, TRoofDetails* v) {
  Line("HoleDatenDetails");
  *v = {1, 1, 3, 1, 0, 0, 0.3, 0.1, 0.2, 0};
}
KV_ROOFTEST_EXPORT void DachOcxSetzeDatenDetails(THandle, const TRoofDetails* v) {
  Line("SetzeDatenDetails " + std::to_string(v->TraufDetailTyp));
}
KV_ROOFTEST_EXPORT void DachOcxHoleDatenHlzKonst(THandle, TRoofTimber* v) {
  Line("HoleDatenHlzKonst");
  *v = {1, 0, 1, 1, 1, 0, 1.6, 2.4, 0.9, 0.1, 0.5};
}
KV_ROOFTEST_EXPORT void DachOcxSetzeDatenHlzKonst(THandle, const TRoofTimber* v) {
  Line(Fmt("SetzeDatenHlzKonst %.3f", v->MaxSparrenAbstand));
}
KV_ROOFTEST_EXPORT void DachOcxHoleDatenHlzAbmes(THandle, TRoofSizes* v) {
  Line("HoleDatenHlzAbmes");
  *v = {};
  v->SparrenBreite = 0.08;
  v->SparrenDicke = 0.18;
}
KV_ROOFTEST_EXPORT void DachOcxSetzeDatenHlzAbmes(THandle, const TRoofSizes* v) {
  Line(Fmt("SetzeDatenHlzAbmes %.3f", v->SparrenDicke));
}
// Traces the incoming result before overwriting it. The roof gets 1 and its result 2, so the trace
// tells them apart.
KV_ROOFTEST_EXPORT THandle DachOcxNeu(THandle* result) {
  Line("Neu " + std::to_string(*result));
  *result = 2;
  return 1;
}
KV_ROOFTEST_EXPORT void DachOcxNeueFlaeche(THandle, std::int32_t kind) { Line("NeueFlaeche " + std::to_string(kind)); }
KV_ROOFTEST_EXPORT void DachOcxSetzePunkt(THandle, double x, double y, double z) {
  Line(Fmt("SetzePunkt %.4f %.4f %.4f", x, y, z));
}
KV_ROOFTEST_EXPORT void DachOcxBerechneHolzkonstruktion(THandle) {
  Line("Berechne");
  S().computed = true;
}
KV_ROOFTEST_EXPORT void DachOcxSetFussPfette(THandle, const double* l, double w, double t) {
  // Fmt takes three numbers at most, hence the line is joined from three parts.
  Line(Fmt("SetFussPfette %.4f %.4f", l[0], l[1]) + Fmt(" %.4f %.4f", l[2], l[3]) + Fmt(" %.3f %.3f", w, t));
}
KV_ROOFTEST_EXPORT std::int32_t DachOcxGetAnzahlBalken(THandle list) {
  Line("GetAnzahlBalken " + std::to_string(list));
  // Only the count comes from here; DachOcxGetBalken builds a timber for whatever index it is
  // asked for.
  return S().timberCount;
}
// One piece: a 1 m long square bar 0.1 m thick along x from (i, 0, 0) metres.
KV_ROOFTEST_EXPORT std::int32_t DachOcxGetBalken(THandle, std::int32_t index, TRoofBeam* beam) {
  Line("GetBalken " + std::to_string(index));
  // Offsets from the block's start: the piece at 64, the first list at 64 + 112 = 176, the second
  // at 224, the end at 272. Each list is 4 points of three 4-byte floats, 48 bytes.
  constexpr std::uint32_t kPieces = sizeof(TRoofBeam), kFirst = kPieces + sizeof(TRoofPiece), kSecond = kFirst + 48,
                          kSize = kSecond + 48;
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, kSize));
  TRoofPiece piece{};
  piece.count = 4;
  piece.first = kFirst;
  piece.second = kSecond;
  piece.m[0] = piece.m[4] = piece.m[8] = 1;
  // With the identity matrix above, the translation alone places the bar: index 2 runs from x = 2
  // to x = 3.
  piece.t[0] = index;
  const int bad = index == 0 ? S().badPiece : 0;
  // 40 points need 480 bytes, far more than the block has after offset 176.
  if (bad == 1) piece.count = 40;
  if (bad == 2) piece.count = 2;
  // Puts the list at 264, where 8 of the 48 bytes it needs are left; the offset itself still lies
  // inside the block.
  if (bad == 3) piece.second = kSize - 8;
  if (bad == 4) piece.m[4] = std::numeric_limits<double>::quiet_NaN();
  const float first[12] = {0, 0, 0, 0, 0.1f, 0, 0, 0.1f, 0.1f, 0, 0, 0.1f};
  float second[12];
  std::memcpy(second, first, sizeof first);
  // The far end is the same square moved to x = 1; 3 * j is the x of point j.
  for (int j = 0; j < 4; ++j) second[3 * j] = 1;
  std::memcpy(block + kPieces, &piece, sizeof piece);
  std::memcpy(block + kFirst, first, sizeof first);
  std::memcpy(block + kSecond, second, sizeof second);
  *beam = {};
  beam->block = reinterpret_cast<std::uintptr_t>(block);
  beam->blockSize = kSize;
  beam->pieceCount = 1;
  beam->pieceArray = kPieces;
  // Lets DachOcxFreeSlaps recognise the block, and RoofTestReset free it if the program never
  // gives it back.
  S().blocks.push_back(block);
  return 1;
}
// Frees only an address found in the list. The record is cleared afterwards, so a second call with
// it finds nothing and only adds a trace line.
KV_ROOFTEST_EXPORT void DachOcxFreeSlaps(TRoofBeam* beam) {
  Line("FreeSlaps");
  void* block = reinterpret_cast<void*>(static_cast<std::uintptr_t>(beam->block));
  auto& blocks = S().blocks;
  for (auto it = blocks.begin(); it != blocks.end(); ++it)
    if (*it == block) {
      std::free(block);
      blocks.erase(it);
      // Needed because erase has made the iterator invalid.
      break;
    }
  *beam = {};
}
KV_ROOFTEST_EXPORT void DachOcxDeleteHandle(THandle* result) {
  Line("DeleteHandle " + std::to_string(*result));
  *result = 0;
}
// The four timber-list entries exist only to be found by name; they leave no trace line.
KV_ROOFTEST_EXPORT std::int32_t DachOcxErzeugeHolzliste() { return 0; }
KV_ROOFTEST_EXPORT std::int32_t DachOcxLoescheHolzliste() { return 0; }
KV_ROOFTEST_EXPORT std::int32_t DachOcxHolzlisteInDatei() { return 0; }
KV_ROOFTEST_EXPORT std::int32_t DachOcxSortiereHolzliste() { return 0; }

// The rafter-plan module.
KV_ROOFTEST_EXPORT void KVINITSPARRENPLAN(double mm, std::int16_t units, TLengthToText* toText, TTextToLength* toLength,
                                          TWindowCallback*) {
  // The callbacks are kept as plain pointers and used later by RoofTestLengthText and
  // RoofTestReadLength; the window callback is ignored.
  Line(Fmt("KVINITSPARRENPLAN %.5f", mm) + " " + std::to_string(units));
  S().seenUnits = units;
  S().toText = toText;
  S().toLength = toLength;
}
KV_ROOFTEST_EXPORT std::uint8_t KVSPARRENPLAN(TRoofGeneral* g, TRoofDetails* d, TRoofTimber* t, TRoofSizes*,
                                              double* wall, double* top) {
  Line("KVSPARRENPLAN");
  S().seenSpacing = t->MaxSparrenAbstand;
  S().seenWall = *wall;
  S().seenTop = *top;
  S().seenCover = g->DickeEindeckung;
  S().seenTraufTyp = d->TraufDetailTyp;
  // The spacing is the only value changed, as if typed into the dialog: it takes a confirmed
  // dialog and a newSpacing above 0, so 0 means confirm without a change.
  if (S().confirm && S().newSpacing > 0) t->MaxSparrenAbstand = S().newSpacing;
  return static_cast<std::uint8_t>(S().confirm);
}
