// OvAusb, our window and door construction module. A window object is a parameter set in the
// module's table; its geometry is a list of boxes: frame and leaf members, glass and panels. Boxes
// along the width are prisms (pairs A/B differing in x only); the upright frame members are boxes
// lying on their side (pairs differing in depth), which the program turns into prisms itself.
// Coordinates are centimetres: x runs against the width, y up, z into the depth.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/ovausb/module_ini.h"
#include "drivers/ovausb/ovausb_api.h"
#include "drivers/window_modules_abi.h"

// Keeps window objects in one locked table and turns parameter sets into blocks of box geometry.
// FensterErzeuge adds an object and hands out its handle, KvOvSetzeParameter replaces its
// parameters, and FensterGetPolyElemente copies them out and passes them to FillList, which lays
// out what BuildBoxes returns. KvOvPolyElemente takes the same way without an object. The caller
// gives the block back through FreePolyElemente. Reading and writing the parameter file is a
// separate path through TModuleIni that leaves the table alone.
#define KV_OVAUSB_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::winmod {
namespace {

// The two vectors grow together under the lock, one entry per object. A handle is the index plus
// one, which leaves 0 free to mean no object.
struct TTable {
  std::mutex lock;
  std::vector<TWindowParams> windows;
  std::vector<bool> used;
};
TTable& Table() {
  static TTable table;
  return table;
}

// The caller must hold the table's lock and drop the pointer before releasing it: the next
// FensterErzeuge may move the vector's storage.
TWindowParams* Find(THandle handle) {
  TTable& t = Table();
  if (handle == 0 || handle > t.windows.size() || !t.used[handle - 1]) return nullptr;
  return &t.windows[handle - 1];
}

// Here u runs along the width from 0 upwards; FillList turns it into x = -u. In each pair the
// lower bound comes first, as AddBox relies on.
struct TBox {
  double u0, u1, y0, y1, z0, z1;
  std::int32_t material;
  bool onSide;  // an upright member: given as a box lying on its side
};

void AddBox(std::vector<TBox>& boxes, double u0, double u1, double y0, double y1, double z0, double z1,
            std::int32_t material, bool onSide = false) {
  // Leaves out boxes without extent, such as the members of a frame of width 0. The number of
  // groups therefore follows from the measures and must be taken from the list's size.
  if (u1 - u0 <= 1e-6 || y1 - y0 <= 1e-6 || z1 - z0 <= 1e-6) return;
  boxes.push_back({u0, u1, y0, y1, z0, z1, material, onSide});
}

constexpr std::int32_t kFrame = 1;

// The leaves of a door between its stiles, each glazed in its upper part when asked.
void AddDoorLeaves(std::vector<TBox>& boxes, const TWindowParams& p) {
  const double f = p.frameWidth, d = p.frameDepth;
  const double inner = p.width - 2 * f;
  const int leaves = p.doorType == 2 ? 2 : 1;
  const double gap = leaves == 2 ? 0.5 : 0;
  // The 0.5 gap lies between two leaves only. Width 90 and frame 6 leave 78, so each of two leaves
  // is 38.75 wide: 6 to 44.75 and 45.25 to 84.
  const double leaf = (inner - gap) / leaves;
  // A leaf is 4 thick and centred in the frame's depth: depth 8 gives 2 to 6. The glass below is 2
  // thick around the same middle.
  const double z0 = d / 2 - 2, z1 = d / 2 + 2;
  for (int i = 0; i < leaves; ++i) {
    const double u0 = f + i * (leaf + gap), u1 = u0 + leaf;
    const double top = p.height - f;
    if (p.glazed != 0) {
      // The panel takes the lower 55 percent: height 200 with frame 6 gives a top of 194 and a
      // split at 106.7.
      const double split = top * 0.55;
      AddBox(boxes, u0, u1, 0, split, z0, z1, kMaterialPanel);
      AddBox(boxes, u0, u1, split, top, d / 2 - 1, d / 2 + 1, kMaterialGlass);
    } else {
      AddBox(boxes, u0, u1, 0, top, z0, z1, kMaterialPanel);
    }
  }
}

std::vector<TBox> BuildBoxes(const TWindowParams& p) {
  std::vector<TBox> boxes;
  const double w = p.width, h = p.height, d = p.frameDepth;
  // Limits the frame to a quarter of the shorter side, so opposite members can't meet whatever was
  // passed in: a width of 20 allows at most 5.
  const double f = std::min(p.frameWidth, std::min(w, h) / 4);
  // The plain panel has no frame at all; its depth comes from thick, or 5 when that isn't above 0.
  if (p.element == 2 && p.doorType == 9) {
    AddBox(boxes, 0, w, 0, h, 0, p.thick > 0 ? p.thick : 5, kMaterialPanel);
    return boxes;
  }
  const bool door = p.element == 2;
  // A door has no bottom member, so its uprights and leaves start at the floor.
  const double bottom = door ? 0 : f;
  if (!door) AddBox(boxes, 0, w, 0, f, 0, d, kFrame);
  AddBox(boxes, 0, w, h - f, h, 0, d, kFrame);
  AddBox(boxes, 0, f, bottom, h - f, 0, d, kFrame, true);
  AddBox(boxes, w - f, w, bottom, h - f, 0, d, kFrame, true);
  if (door) {
    TWindowParams q = p;
    q.frameWidth = f;
    AddDoorLeaves(boxes, q);
    return boxes;
  }
  // Parameters set through KvOvSetzeParameter arrive unchecked, and a count of 0 would divide by
  // zero in the next line.
  const int n = std::clamp(p.casements, 1, 4);
  // Between n panes stand n - 1 uprights as wide as the frame. Width 100, frame 6 and two
  // casements give (100 - 12 - 6) / 2 = 41: panes from 6 to 47 and 53 to 94, with the upright from
  // 47 to 53.
  const double pane = (w - 2 * f - (n - 1) * f) / n;
  for (int i = 0; i < n; ++i) {
    const double u0 = f + i * (pane + f);
    if (i > 0) AddBox(boxes, u0 - f, u0, f, h - f, 0, d, kFrame, true);
    AddBox(boxes, u0, u0 + pane, f, h - f, d / 2 - 1, d / 2 + 1, p.glazed != 0 ? kMaterialGlass : kMaterialPanel);
  }
  return boxes;
}

void PutPoint(double* to, double x, double y, double z) {
  to[0] = x;
  to[1] = y;
  to[2] = z;
}

std::int32_t FillList(const TWindowParams& p, TPolyElementList* list) {
  if (!list) return 0;
  const std::vector<TBox> boxes = BuildBoxes(p);
  const std::uint32_t groups = std::uint32_t(boxes.size()), vertices = groups * 4;
  // Header, groups and vertices share one allocation; both positions are byte offsets from its
  // start, and readers have to add them to the block's address.
  const std::uint32_t groupAt = sizeof(TPolyBlockHeader), vertexAt = groupAt + groups * sizeof(TPolyGroup);
  const std::uint32_t size = vertexAt + vertices * sizeof(TPolyVertex);
  // Must come from the malloc family, since FreePolyElemente releases it with free. Zeroed memory
  // also covers bytes that are not written below.
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, size));
  if (!block) return 0;
  TPolyBlockHeader header{groups, vertices, {0, 0}};
  std::memcpy(block, &header, sizeof header);
  for (std::uint32_t g = 0; g < groups; ++g) {
    const TBox& b = boxes[g];
    TPolyGroup group{};
    group.material = b.material;
    group.firstVertex = std::int32_t(g * 4);
    group.vertexCount = 4;
    // The diagonal of a 3 by 3 matrix, so the group is left unrotated: its vertices are already in
    // object coordinates.
    group.matrix[0] = group.matrix[4] = group.matrix[8] = 1;
    std::memcpy(block + groupAt + g * sizeof(TPolyGroup), &group, sizeof group);
    TPolyVertex v[4]{};
    if (b.onSide) {
      // The front face (B) and the back face (A), top pair first: 0 and 1 at the top, 2 and 3 below.
      const double us[4] = {b.u0, b.u1, b.u1, b.u0}, ys[4] = {b.y1, b.y1, b.y0, b.y0};
      for (int i = 0; i < 4; ++i) {
        // The minus sign turns the width measure into x, which runs the other way. A and B share x
        // and y here and differ in depth.
        PutPoint(v[i].b, -us[i], ys[i], b.z0);
        PutPoint(v[i].a, -us[i], ys[i], b.z1);
      }
    } else {
      // The outline lies in the y-z plane and goes round the box's cross-section; B is its copy at
      // u0 and A the one at u1.
      const double ys[4] = {b.y0, b.y1, b.y1, b.y0}, zs[4] = {b.z0, b.z0, b.z1, b.z1};
      for (int i = 0; i < 4; ++i) {
        PutPoint(v[i].b, -b.u0, ys[i], zs[i]);
        PutPoint(v[i].a, -b.u1, ys[i], zs[i]);
      }
    }
    std::memcpy(block + vertexAt + g * 4 * sizeof(TPolyVertex), v, sizeof v);
  }
  *list = TPolyElementList{};
  list->groupCount = std::int32_t(groups);
  list->groupArray = groupAt;
  list->vertexArray = vertexAt;
  // Ownership passes to the caller with the address. The list is written after the allocation
  // succeeded, so a return of 0 leaves it untouched.
  list->block = reinterpret_cast<std::uintptr_t>(block);
  list->blockSize = size;
  return 1;
}

std::string ParFile(const char* folder) {
  // No folder gives the bare file name, that is, the current directory. "work" becomes
  // "work/SYM_3D.PAR"; an ending slash or backslash is not doubled.
  std::string f = folder ? folder : "";
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return f + "SYM_3D.PAR";
}

}  // namespace
}  // namespace kv::winmod

using namespace kv::winmod;

KV_OVAUSB_EXPORT void FensterHoleInfos(const TWindowCallbacks5*, const char*, std::int32_t* a, std::int32_t* b,
                                       std::int32_t* c) {
  if (a) *a = 0;
  if (b) *b = 0;
  if (c) *c = 0;
}

KV_OVAUSB_EXPORT std::int32_t FensterErzeuge(std::int32_t, THandle* handle, float, float, void*) {
  if (!handle) return 0;
  TTable& t = Table();
  std::lock_guard guard(t.lock);
  // Until KvOvSetzeParameter is called the object has the default measures of TWindowParams. The
  // handle is taken from the size after both vectors grew, so the first object gets 1.
  t.windows.push_back(TWindowParams{});
  t.used.push_back(true);
  *handle = THandle(t.windows.size());
  return 1;
}

KV_OVAUSB_EXPORT std::int32_t FensterKonstHoleWerte(THandle handle, float* v1, float* v2, float* v3, float* v4,
                                                    float* v5, float* v6, float* v7) {
  std::lock_guard guard(Table().lock);
  const TWindowParams* p = Find(handle);
  if (!p) return 0;
  // The third value is the height the program lowers the groups by: ours stand on zero already.
  float* out[7] = {v1, v2, v3, v4, v5, v6, v7};
  // Centimetres divided by 100 give metres: a height of 125 goes out as 1.25.
  const float values[7] = {float(p->width / 100), float(p->frameDepth / 100), 0.0f, float(p->sill / 100),
                           float(p->frameWidth / 100), float(p->height / 100), 0.0f};
  for (int i = 0; i < 7; ++i)
    if (out[i]) *out[i] = values[i];
  return 1;
}

KV_OVAUSB_EXPORT std::int32_t FensterGetPolyElemente(THandle handle, TPolyElementList* list) {
  TWindowParams p;
  {
    // Copies the parameters under the lock and builds the geometry after releasing it, so other
    // calls needn't wait and the table pointer isn't used any longer.
    std::lock_guard guard(Table().lock);
    const TWindowParams* found = Find(handle);
    if (!found) return 0;
    p = *found;
  }
  return FillList(p, list);
}

KV_OVAUSB_EXPORT void FreePolyElemente(TPolyElementList* list) {
  if (!list) return;
  // Works for an already emptied list, since free accepts null; the reset below makes a second
  // call on the same list harmless.
  std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(list->block)));
  *list = TPolyElementList{};
}

KV_OVAUSB_EXPORT void KvOvLeseParameter(const char* workFolder, std::int32_t kind, TWindowParams* params) {
  if (!params) return;
  const TModuleIni ini(ParFile(workFolder));
  TWindowParams p;
  // The file's Element wins; kind decides only when the file has no readable one.
  p.element = ini.GetInt("Basics", "Element", kind == 2 ? 2 : 1);
  if (p.element != 2) p.element = 1;
  // Door defaults have to be in place before the measures are read, because each read falls back
  // to the value already in p.
  if (p.element == 2) {
    p.width = 90;
    p.height = 200;
    p.sill = 0;
    p.casements = 1;
    p.glazed = 0;
  }
  p.doorType = ini.GetInt("Basics", "Type", p.element == 2 ? 1 : 0);
  if (p.element == 2 && p.doorType != 2 && p.doorType != 9) p.doorType = 1;
  p.thick = ini.GetReal("Measures", "Thick", p.thick);
  p.width = ini.GetReal("mb-Params", "Width", p.width);
  p.height = ini.GetReal("mb-Params", "Height", p.height);
  p.sill = ini.GetReal("mb-Params", "Sill", p.sill);
  p.frameWidth = ini.GetReal("mb-Params", "FrameWidth", p.frameWidth);
  p.frameDepth = ini.GetReal("mb-Params", "FrameDepth", p.frameDepth);
  p.casements = std::clamp(ini.GetInt("mb-Params", "Casements", p.casements), 1, 4);
  p.glazed = ini.GetInt("mb-Params", "Glass", p.glazed) != 0 ? 1 : 0;
  *params = p;
}

KV_OVAUSB_EXPORT std::int32_t KvOvSchreibeParameter(const char* workFolder, const TWindowParams* params) {
  if (!params) return 0;
  // Loading the existing file first keeps what else it holds, such as the [Colors] section the
  // dialog module writes.
  TModuleIni ini(ParFile(workFolder));
  const TWindowParams& p = *params;
  ini.Set("Basics", "Element", std::to_string(p.element));
  // A window is written with type 0, whatever doorType holds.
  ini.Set("Basics", "Type", std::to_string(p.element == 2 ? p.doorType : 0));
  ini.SetReal("Measures", "Thick", p.thick);
  ini.Set("mb-Params", "Kind", std::to_string(p.element));
  ini.SetReal("mb-Params", "Width", p.width);
  ini.SetReal("mb-Params", "Height", p.height);
  ini.SetReal("mb-Params", "Sill", p.sill);
  ini.SetReal("mb-Params", "FrameWidth", p.frameWidth);
  ini.SetReal("mb-Params", "FrameDepth", p.frameDepth);
  ini.Set("mb-Params", "Casements", std::to_string(p.casements));
  ini.Set("mb-Params", "Glass", std::to_string(p.glazed));
  return ini.Save() ? 1 : 0;
}

KV_OVAUSB_EXPORT std::int32_t KvOvSetzeParameter(THandle handle, const TWindowParams* params) {
  if (!params) return 0;
  // Values are stored as given; the limits on frame width and casements are applied later in
  // BuildBoxes.
  std::lock_guard guard(Table().lock);
  TWindowParams* p = Find(handle);
  if (!p) return 0;
  *p = *params;
  return 1;
}

KV_OVAUSB_EXPORT std::int32_t KvOvPolyElemente(const TWindowParams* params, TPolyElementList* list) {
  return params ? FillList(*params, list) : 0;
}

// The entries the program binds and never calls.
#define KV_OVAUSB_UNUSED(name) \
  KV_OVAUSB_EXPORT std::int32_t name() { return 0; }
// These take no arguments and answer 0.
KV_OVAUSB_UNUSED(DachFensterHoleInfos)
KV_OVAUSB_UNUSED(FensterErzeugeV3)
KV_OVAUSB_UNUSED(DachFensterErzeuge)
KV_OVAUSB_UNUSED(FensterKonstErzeugeEx)
KV_OVAUSB_UNUSED(FensterKonstErzeugeV3Ex)
KV_OVAUSB_UNUSED(FensterFestErzeugeEx)
KV_OVAUSB_UNUSED(FensterFestHoleDateiname)
KV_OVAUSB_UNUSED(FensterFestHoleWerte)
KV_OVAUSB_UNUSED(FensterKopiereHandle)
KV_OVAUSB_UNUSED(FensterLoesche)
KV_OVAUSB_UNUSED(FensterKopiereHandleMitMassen)
KV_OVAUSB_UNUSED(FensterKopiereHandleFuerGaube)
KV_OVAUSB_UNUSED(FensterLoescheFensterErgebnis)
KV_OVAUSB_UNUSED(FensterNeueWandDicke)
KV_OVAUSB_UNUSED(FensterHoleSpeichernInfo)
KV_OVAUSB_UNUSED(FensterHoleBytesZumSpeichern)
KV_OVAUSB_UNUSED(FensterRekonstruierenBeimLaden)
KV_OVAUSB_UNUSED(FensterKonstErzeugeMitMaximalerBreiteV3)
KV_OVAUSB_UNUSED(HoleFensterOeffnung)
KV_OVAUSB_UNUSED(EndeOeffnung)
KV_OVAUSB_UNUSED(HoleFensterBezugspunkte)
KV_OVAUSB_UNUSED(FensterGetTextures)
KV_OVAUSB_UNUSED(DachFensterGetTextures)
KV_OVAUSB_UNUSED(DachFensterFestHoleWinkelInfo)
KV_OVAUSB_UNUSED(DachFensterFestHoleWerte)
KV_OVAUSB_UNUSED(FensterTestGeometrischGleich)
