// ReZuVude, our roof module: the entry points over a table of roofs and timber lists. A handle is
// an index into the table (0 is none); one that names nothing, or a thing of the wrong kind, is
// answered with an error on that handle and does nothing.
#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drivers/rezuvude/roof_frame.h"

// Collects the faces, points and parameters of a roof under a handle, has ComputeRoofFrame turn
// them into timbers, and hands those out one by one as blocks of memory. DachOcxNeu makes the roof
// and, if asked, a result; the result gets the timbers when DachOcxSchliessen closes the roof, so
// closing has to come before DachOcxOeffnen copies them into a list. Failures leave a text on the
// entry or in StrayError for DachOcxError. The table, the block set and the stray text are shared
// by all calls without a lock, so calls must not overlap.
#define KV_ROOF_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::rezuvude {
namespace {

using roofmod::THandle;

// Results and lists both have roof false, so a call that takes one also takes the other. The error
// stays until another replaces it or the entry is dropped.
struct TEntry {
  bool roof = false;  // a roof being described; else a result or an open timber list
  bool open = true;
  TRoofParameters params = DefaultRoofParameters();
  std::vector<TFace> faces;
  std::vector<TFootLine> footLines;
  std::vector<TTimber> timbers;
  THandle result = 0;  // a roof's result, a list's result
  std::string error;
};

// A fixed table: nothing of it is left on the heap once every handle is closed.
constexpr std::size_t kTableSize = 4096;
std::array<std::unique_ptr<TEntry>, kTableSize>& Table() {
  static std::array<std::unique_ptr<TEntry>, kTableSize> table;
  return table;
}
std::set<void*>& Blocks() {
  static std::set<void*> blocks;
  return blocks;
}
// The error of a call that named no handle: always a literal.
const char*& StrayError() {
  static const char* text = "";
  return text;
}

TEntry* Get(THandle h) {
  auto& t = Table();
  if (h == 0 || h >= t.size() || !t[h]) {
    StrayError() = "Neplatný identifikátor střechy.";
    return nullptr;
  }
  return t[h].get();
}
TEntry* Roof(THandle h) {
  TEntry* e = Get(h);
  if (e && !e->roof) {
    e->error = "Identifikátor nepatří střeše.";
    return nullptr;
  }
  return e;
}
// Takes the lowest free slot from 1 up, so a closed number comes back: with 1 to 3 in use and 2
// closed, the next handle is 2. Callers must forget a handle once it is closed.
THandle Put(std::unique_ptr<TEntry> e) {
  auto& t = Table();
  for (THandle h = 1; h < t.size(); ++h)
    if (!t[h]) {
      t[h] = std::move(e);
      return h;
    }
  StrayError() = "Příliš mnoho otevřených střech.";
  return 0;
}
void Drop(THandle h) {
  auto& t = Table();
  if (h != 0 && h < t.size()) t[h].reset();
}

// The block of one timber: the beam record, one piece, its two rectangles.
void* MakeBlock(const TTimber& t, roofmod::TRoofBeam& beam) {
  // Offsets from the block's start: beam, piece, then two rectangles of four corners at 12 bytes,
  // 48 each. pieceArray, first and second hold such offsets, not addresses.
  constexpr std::uint32_t kPieces = sizeof(roofmod::TRoofBeam);
  constexpr std::uint32_t kFirst = kPieces + sizeof(roofmod::TRoofPiece);
  constexpr std::uint32_t kSecond = kFirst + 4 * 12;
  constexpr std::uint32_t kSize = kSecond + 4 * 12;
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, kSize));
  if (!block) return nullptr;
  roofmod::TRoofPiece piece{};
  piece.count = 4;
  piece.first = kFirst;
  piece.second = kSecond;
  for (int r = 0; r < 3; ++r) {
    piece.m[3 * r] = t.axis[r].x;
    piece.m[3 * r + 1] = t.axis[r].y;
    piece.m[3 * r + 2] = t.axis[r].z;
  }
  piece.t[0] = t.origin.x;
  piece.t[1] = t.origin.y;
  piece.t[2] = t.origin.z;
  // The origin lies in the middle of the top face's near end: x runs along the timber, y across
  // it, z up. For 0.08 x 0.16 the corners are y -0.04 and 0.04, at z 0 and at z -0.16.
  const float w = static_cast<float>(t.width / 2), d = static_cast<float>(t.thickness);
  const float corners[4][2] = {{-w, 0}, {w, 0}, {w, -d}, {-w, -d}};
  float first[12], second[12];
  for (int j = 0; j < 4; ++j) {
    first[3 * j] = 0;
    second[3 * j] = static_cast<float>(t.length);
    first[3 * j + 1] = second[3 * j + 1] = corners[j][0];
    first[3 * j + 2] = second[3 * j + 2] = corners[j][1];
  }
  std::memcpy(block + kPieces, &piece, sizeof piece);
  std::memcpy(block + kFirst, first, sizeof first);
  std::memcpy(block + kSecond, second, sizeof second);
  beam = {};
  beam.block = reinterpret_cast<std::uintptr_t>(block);
  beam.blockSize = kSize;
  beam.pieceCount = 1;
  beam.pieceArray = kPieces;
  std::memcpy(block, &beam, sizeof beam);
  Blocks().insert(block);
  return block;
}

}  // namespace
}  // namespace kv::rezuvude

using namespace kv::rezuvude;
using kv::roofmod::THandle;

KV_ROOF_EXPORT std::int32_t DachOcxError(THandle h, char* text, std::int32_t size) {
  auto& t = Table();
  const std::string error = (h != 0 && h < t.size() && t[h]) ? t[h]->error : std::string(StrayError());
  if (error.empty()) return 0;
  if (text && size > 0) {
    // One byte is kept for the zero: with size 10 at most 9 bytes of text are copied.
    const std::size_t n = std::min<std::size_t>(error.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(text, error.data(), n);
    text[n] = 0;
  }
  return 1;
}

KV_ROOF_EXPORT THandle DachOcxNeu(THandle* result) {
  StrayError() = "";
  auto roof = std::make_unique<TEntry>();
  roof->roof = true;
  const THandle r = Put(std::move(roof));
  if (r != 0 && result) {
    // A result handle that is not 0 is kept, so roofs can share one; the last one closed replaces
    // its timbers.
    if (*result == 0) *result = Put(std::make_unique<TEntry>());
    Table()[r]->result = *result;
  }
  return r;
}

KV_ROOF_EXPORT void DachOcxHoleDatenAllg(THandle h, kv::roofmod::TRoofGeneral* v) {
  if (TEntry* e = Roof(h); e && v) *v = e->params.general;
}
// Setze replaces the whole group, so a caller changing one value fetches the group with Hole
// first. The new values count from the next computation; timbers already computed stay.
KV_ROOF_EXPORT void DachOcxSetzeDatenAllg(THandle h, const kv::roofmod::TRoofGeneral* v) {
  if (TEntry* e = Roof(h); e && v) e->params.general = *v;
}
KV_ROOF_EXPORT void DachOcxHoleDatenDetails(THandle h, kv::roofmod::TRoofDetails* v) {
  if (TEntry* e = Roof(h); e && v) *v = e->params.details;
}
KV_ROOF_EXPORT void DachOcxSetzeDatenDetails(THandle h, const kv::roofmod::TRoofDetails* v) {
  if (TEntry* e = Roof(h); e && v) e->params.details = *v;
}
KV_ROOF_EXPORT void DachOcxHoleDatenHlzKonst(THandle h, kv::roofmod::TRoofTimber* v) {
  if (TEntry* e = Roof(h); e && v) *v = e->params.timber;
}
KV_ROOF_EXPORT void DachOcxSetzeDatenHlzKonst(THandle h, const kv::roofmod::TRoofTimber* v) {
  if (TEntry* e = Roof(h); e && v) e->params.timber = *v;
}
KV_ROOF_EXPORT void DachOcxHoleDatenHlzAbmes(THandle h, kv::roofmod::TRoofSizes* v) {
  if (TEntry* e = Roof(h); e && v) *v = e->params.sizes;
}
KV_ROOF_EXPORT void DachOcxSetzeDatenHlzAbmes(THandle h, const kv::roofmod::TRoofSizes* v) {
  if (TEntry* e = Roof(h); e && v) e->params.sizes = *v;
}

KV_ROOF_EXPORT void DachOcxNeueFlaeche(THandle h, std::int32_t kind) {
  TEntry* e = Roof(h);
  if (!e) return;
  if (kind == kv::roofmod::kRoofFaceHole) {
    if (e->faces.empty()) {
      e->error = "Otvor bez plochy střechy.";
      return;
    }
    e->faces.back().holes.emplace_back();
  } else {
    e->faces.emplace_back();
  }
}

KV_ROOF_EXPORT void DachOcxSetzePunkt(THandle h, double x, double y, double z) {
  TEntry* e = Roof(h);
  if (!e) return;
  if (e->faces.empty()) {
    e->error = "Bod bez plochy střechy.";
    return;
  }
  // Once the face has a hole, points go to its last hole, so the outline has to be complete before
  // the first hole is begun.
  TFace& f = e->faces.back();
  (f.holes.empty() ? f.outline : f.holes.back()).push_back({x, y, z});
}

KV_ROOF_EXPORT void DachOcxBerechneHolzkonstruktion(THandle h) {
  TEntry* e = Roof(h);
  if (!e) return;
  const char* error = nullptr;
  // Runs without the foot lines, which wait for the closing. On failure the roof is left with no
  // timbers, as ComputeRoofFrame clears the list first.
  if (!ComputeRoofFrame(e->faces, {}, e->params, e->timbers, error)) e->error = error;
}

KV_ROOF_EXPORT void DachOcxSetFussPfette(THandle h, const double* line, double wallDistance, double topDistance) {
  TEntry* e = Roof(h);
  if (!e || !line) return;
  e->footLines.push_back({line[0], line[1], line[2], line[3], wallDistance, topDistance});
}

KV_ROOF_EXPORT void DachOcxSchliessen(THandle* handle, THandle* result) {
  (void)result;
  if (!handle) return;
  TEntry* e = Get(*handle);
  if (!e) return;
  if (e->roof) {
    // The roof's timbers, foot purlins included, go to its result.
    if (!e->footLines.empty() && e->error.empty()) {
      // The whole frame is computed again, into a list of its own, so a failure here keeps the
      // timbers of the earlier computation.
      std::vector<TTimber> all;
      const char* error = nullptr;
      if (ComputeRoofFrame(e->faces, e->footLines, e->params, all, error)) e->timbers = std::move(all);
    }
    if (TEntry* r = Get(e->result); r && !r->roof) r->timbers = std::move(e->timbers);
  }
  Drop(*handle);
  *handle = 0;
}

KV_ROOF_EXPORT THandle DachOcxOeffnen(THandle result) {
  TEntry* r = Get(result);
  if (!r || r->roof) {
    StrayError() = "Výsledek výpočtu krovu neexistuje.";
    return 0;
  }
  auto list = std::make_unique<TEntry>();
  // A copy: the list stays readable after the result is deleted, and the result can be opened
  // again.
  list->timbers = r->timbers;
  list->result = result;
  return Put(std::move(list));
}

KV_ROOF_EXPORT std::int32_t DachOcxGetAnzahlBalken(THandle list) {
  TEntry* e = Get(list);
  return e && !e->roof ? static_cast<std::int32_t>(e->timbers.size()) : 0;
}

// The index counts from 0. Each success allocates a new block that the list does not own; it
// outlives the list until DachOcxFreeSlaps.
KV_ROOF_EXPORT std::int32_t DachOcxGetBalken(THandle list, std::int32_t index, kv::roofmod::TRoofBeam* beam) {
  TEntry* e = Get(list);
  if (!e || e->roof || !beam || index < 0 || index >= static_cast<std::int32_t>(e->timbers.size())) return 0;
  return MakeBlock(e->timbers[index], *beam) ? 1 : 0;
}

KV_ROOF_EXPORT void DachOcxFreeSlaps(kv::roofmod::TRoofBeam* beam) {
  if (!beam) return;
  void* block = reinterpret_cast<void*>(static_cast<std::uintptr_t>(beam->block));
  // A block leaves the set when it is freed, so a second call with a copy of the same record, or
  // one with block 0, frees nothing.
  if (Blocks().erase(block)) std::free(block);
  *beam = {};
}

// Takes any kind of entry; a roof dropped here does not pass its timbers to its result.
KV_ROOF_EXPORT void DachOcxDeleteHandle(THandle* result) {
  if (!result) return;
  Drop(*result);
  *result = 0;
}

// The timber list of the module's own program; the program does not ask for it.
KV_ROOF_EXPORT std::int32_t DachOcxErzeugeHolzliste() { return 0; }
KV_ROOF_EXPORT std::int32_t DachOcxLoescheHolzliste() { return 0; }
KV_ROOF_EXPORT std::int32_t DachOcxHolzlisteInDatei() { return 0; }
KV_ROOF_EXPORT std::int32_t DachOcxSortiereHolzliste() { return 0; }
