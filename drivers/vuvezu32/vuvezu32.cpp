// VUVEZU32: the standard display-list driver. Lists live in memory, their size for all lists
// together capped by OPEN's two figures in kilobytes (DEVICE2EMS + DEVICE2HD; both 0 or less: 16 MB).
//
// POLYLINE, POLYGON and DRAW_MARKER draw at once through the active viewport into the graphics
// driver that SETLEV1 names (the program has loaded it; this module only finds it), in that
// driver's draw mode; between START and STOP they are also kept in the selected list under the
// current colour, layer (START_LAYER .. STOP_LAYER; 0 outside) and pick id. WINVWP_REPLAY draws a
// viewport's list again, its shown layers only, asking the break callback between entities
// whether to stop; through a viewport that shows a large list small (the bird's-eye inset) it
// keeps the pixels the list leaves (pixel_list.h), follows the list's changes in them and draws
// each row's runs of one colour, asking the callback every few rows. HIDE_LAYER draws a held layer in the current colour (the system sets its
// background) and leaves it out of replays and picks; SHOW_LAYER draws a held layer in its own
// colours; both answer done 1 for a layer the selected list holds (recorded since its last CLEAR),
// else 0, so that the system draws a layer the list never saw.
//
// SET_PICKBOX takes a box in list coordinates; PICK then answers the pick id of each shown entity
// that touches it, once, in recording order, and -1 after the last.
//
// STATUS: 1 kilobytes in use, 2 kilobytes of storage (0 before OPEN: nothing can be kept), 3 1
// when the selected list lost primitives to the cap, 4 primitives in the selected list, 5 lists,
// 6 replays since OPEN (what the list saved the system from regenerating), 7 the selected list's
// id. Ids are 1 to 32767, as the system keeps them in 16 bits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "drivers/dpl_abi.h"
#include "drivers/vuvezu32/graphics_link.h"
#include "drivers/vuvezu32/list_store.h"
#include "drivers/vuvezu32/pixel_list.h"

#define DPL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using std::int32_t;
using namespace kv::vuvezu;

constexpr std::int64_t kDefaultKilobytes = 16 * 1024;
constexpr int32_t kMaxId = 32767;
// A polygon's points at most: more is not a glyph outline but a wrong count.
constexpr std::int64_t kMaxPolygonPoints = 1 << 20;
// Replays ask the break callback at least this often within one entity.
constexpr int kPollEvery = 256;

struct TDriver {
  bool open = false;
  TBudget budget;
  std::map<int32_t, std::unique_ptr<TDisplayList>> lists;
  std::map<int32_t, TViewport> viewports;
  // What replays through a viewport of many list units per pixel draw, by viewport.
  std::map<int32_t, TPixelList> pixelLists;
  int32_t selected = 0;
  int32_t active = 0;
  bool recording = false;
  int32_t pickId = kv::dpl::kNoPickId;
  int32_t layer = 0;
  int32_t colour = 0;
  std::int64_t replays = 0;
  std::vector<int32_t> picked;
  std::size_t nextPick = 0;
  TGraphicsLink graphics;
  kv::dpl::TBreakCallback* breakCallback = nullptr;
  std::optional<TViewportMap> activeMap;
  // Every primitive of a recording goes to the selected list through the active viewport: both
  // are looked up again only when a list is selected or a viewport set or activated (lists are
  // made and dropped only by OPEN and CLOSE, which select none).
  TDisplayList* selectedList = nullptr;
  bool activeMapKnown = false;
  // The active map's spans of list coordinates inside, found at the first polyline drawn through a
  // new map.
  TInsideSpans insideSpans;
  bool insideSpansKnown = false;

  TDisplayList* Selected() const { return selectedList; }
  void Select(int32_t id) {
    const auto found = lists.find(id);
    selected = found == lists.end() ? 0 : id;
    selectedList = found == lists.end() ? nullptr : found->second.get();
  }
  const TViewport& Active() const {
    static const TViewport kIdentity;
    const auto found = viewports.find(active);
    return found == viewports.end() ? kIdentity : found->second;
  }
  // The active viewport's mapping, worked out again only when the viewport changed: every
  // primitive of a recording is drawn through it.
  const TViewportMap& ActiveMap() {
    if (!activeMapKnown) {
      const TViewport& v = Active();
      if (!activeMap || !(activeMap->viewport == v)) {
        activeMap.emplace(v);
        insideSpansKnown = false;
      }
      activeMapKnown = true;
    }
    return *activeMap;
  }
  void ViewportsChanged() { activeMapKnown = false; }
  // Drawn at once, and kept while recording.
  void Draw(TShape shape, int32_t markerKind, std::span<const int32_t> points, std::span<const int32_t> rings) {
    const TViewportMap& map = ActiveMap();
    if (shape == TShape::polyline) graphics.Polyline(map, points, colour);
    if (shape == TShape::polygon) graphics.Polygon(map.viewport, rings, points, colour);
    if (shape == TShape::marker) graphics.Marker(map.viewport, points[0], points[1], markerKind, colour);
    if (TDisplayList* list = Selected(); list && recording) {
      list->Add(shape, static_cast<std::int16_t>(colour), static_cast<std::int16_t>(markerKind), layer, pickId, points,
                rings);
    }
  }
  // A polyline from POLYLINE, its points read where the system left them.
  void DrawPolyline(std::span<const std::int16_t> points) {
    const TViewportMap& map = ActiveMap();
    if (!insideSpansKnown) {
      insideSpans.Build(map);
      insideSpansKnown = true;
    }
    graphics.Polyline(map, insideSpans, points, colour);
    if (TDisplayList* list = Selected(); list && recording) {
      list->AddPolyline(static_cast<std::int16_t>(colour), layer, pickId, points);
    }
  }
  void DrawKept(const TViewportMap& map, const TShapeView& s, int32_t colourOf) const {
    const TViewport& v = map.viewport;
    if (s.shape == TShape::polyline) graphics.Polyline(map, s.points, s.box, colourOf);
    if (s.shape == TShape::polygon) graphics.Polygon(v, s.rings, s.points, colourOf);
    if (s.shape == TShape::marker) graphics.Marker(v, s.points[0], s.points[1], s.markerKind, colourOf);
  }
  bool BreakAsked() const { return breakCallback && breakCallback() == 1; }
  void Reset() {
    lists.clear();
    viewports.clear();
    pixelLists.clear();
    selected = active = 0;
    selectedList = nullptr;
    ViewportsChanged();
    recording = false;
    pickId = kv::dpl::kNoPickId;
    layer = 0;
    picked.clear();
    nextPick = 0;
    replays = 0;
    budget = {};
  }
};

// Made as the module is loaded: every entry asks for it, and a local static's guard is a call's
// worth at each of a recording's primitives.
TDriver theDriver;

TDriver& Driver() { return theDriver; }

// The smallest id 1..32767 the map does not hold; 0 when all are taken.
template <class M>
int32_t FreeId(const M& map) {
  int32_t id = 1;
  for (const auto& entry : map) {
    if (entry.first != id) break;
    ++id;
  }
  return id <= kMaxId ? id : 0;
}

}  // namespace

DPL_EXPORT void QDRVCAP(int32_t, int32_t) {}

DPL_EXPORT void OPEN(const std::uint8_t*, int32_t ems, int32_t hd) {
  TDriver& d = Driver();
  d.Reset();
  const std::int64_t kilobytes = std::int64_t{ems > 0 ? ems : 0} + (hd > 0 ? hd : 0);
  d.budget.capacity = (kilobytes > 0 ? kilobytes : kDefaultKilobytes) * 1024;
  d.open = true;
}

DPL_EXPORT void CLOSE() {
  TDriver& d = Driver();
  d.Reset();
  d.graphics.Release();
  d.breakCallback = nullptr;
  d.open = false;
}

// In: the layer limit of a drawing (how many layers can be hidden); out: the new list's id, 0 when
// the driver is not open or has no id left.
DPL_EXPORT void CREATE_DL(int32_t* id) {
  TDriver& d = Driver();
  if (!id) return;
  const int32_t newId = d.open ? FreeId(d.lists) : 0;
  if (newId != 0) d.lists[newId] = std::make_unique<TDisplayList>(d.budget, *id);
  *id = newId;
}

// In: a viewport id the system kept; it stays when it names a viewport, else a new one is made.
DPL_EXPORT void CREATE_WINVWP(int32_t* id) {
  TDriver& d = Driver();
  if (!id || d.viewports.contains(*id)) return;
  const int32_t newId = FreeId(d.viewports);
  if (newId != 0) d.viewports[newId] = TViewport{};
  d.ViewportsChanged();
  *id = newId;
}

DPL_EXPORT void SELECT(int32_t* id) {
  TDriver& d = Driver();
  if (id) d.Select(*id);
}

DPL_EXPORT void CLEAR(int32_t* id) {
  TDriver& d = Driver();
  if (!id) return;
  if (const auto found = d.lists.find(*id); found != d.lists.end()) found->second->Clear();
}

DPL_EXPORT void SET_WINVWP(int32_t viewport, int32_t wx1, int32_t wy1, int32_t wx2, int32_t wy2, int32_t vx1,
                           int32_t vy1, int32_t vx2, int32_t vy2, int32_t displayList) {
  TDriver& d = Driver();
  const auto found = d.viewports.find(viewport);
  if (found != d.viewports.end()) found->second = TViewport{wx1, wy1, wx2, wy2, vx1, vy1, vx2, vy2, displayList};
  d.ViewportsChanged();
}

DPL_EXPORT void WINVWP_ACTIVE(int32_t viewport) {
  TDriver& d = Driver();
  if (d.viewports.contains(viewport)) d.active = viewport;
  d.ViewportsChanged();
}

DPL_EXPORT void WINVWP_FROZEN(int32_t) {}
DPL_EXPORT void WINVWP_CLEAR(int32_t, int32_t) {}

DPL_EXPORT void START() { Driver().recording = true; }
DPL_EXPORT void STOP() { Driver().recording = false; }

DPL_EXPORT void STATUS(int32_t* s1, int32_t* s2, int32_t* s3, int32_t* s4, int32_t* s5, int32_t* s6, int32_t* s7) {
  TDriver& d = Driver();
  const TDisplayList* list = d.Selected();
  const auto put = [](int32_t* out, std::int64_t value) {
    if (out) *out = static_cast<int32_t>(value);
  };
  put(s1, (d.budget.used + 1023) / 1024);
  put(s2, d.budget.capacity / 1024);
  put(s3, list && list->Incomplete() ? 1 : 0);
  put(s4, list ? list->Count() : 0);
  put(s5, static_cast<std::int64_t>(d.lists.size()));
  put(s6, d.replays);
  put(s7, list ? d.selected : 0);
}

// While recording, an id given again replaces what was kept under it.
DPL_EXPORT void SET_PICKID(int32_t id) {
  TDriver& d = Driver();
  d.pickId = id;
  if (TDisplayList* list = d.Selected(); list && d.recording) list->Restart(id);
}

DPL_EXPORT void DEL_PICKID(int32_t id) {
  if (TDisplayList* list = Driver().Selected()) list->Drop(id);
}

DPL_EXPORT void SET_PICKBOX(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TDriver& d = Driver();
  d.picked.clear();
  d.nextPick = 0;
  if (const TDisplayList* list = d.Selected()) {
    d.picked = list->Pick(TBox{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  }
}

DPL_EXPORT void PICK(int32_t* id) {
  TDriver& d = Driver();
  if (!id) return;
  *id = d.nextPick < d.picked.size() ? d.picked[d.nextPick++] : kv::dpl::kNoPickId;
}

DPL_EXPORT void WINVWP_REPLAY(int32_t viewport) {
  TDriver& d = Driver();
  const auto found = d.viewports.find(viewport);
  if (found == d.viewports.end()) return;
  const TViewport& v = found->second;
  const TViewportMap map(v);
  const auto list = d.lists.find(v.displayList);
  const TDisplayList* replayed = list != d.lists.end() ? list->second.get() : d.Selected();
  if (!replayed) return;
  ++d.replays;
  bool first = true;
  int32_t lastId = 0;
  int sincePoll = 0;
  const auto poll = [&](const TShapeView& s) {
    if (first || s.pickId != lastId || ++sincePoll >= kPollEvery) {
      if (d.BreakAsked()) return false;
      first = false;
      lastId = s.pickId;
      sincePoll = 0;
    }
    return true;
  };
  if (TPixelList::Worth(*replayed, map)) {
    TPixelList& pixels = d.pixelLists[viewport];
    if (pixels.Update(*replayed, map)) {
      pixels.Runs([&d](int32_t x1, int32_t y, int32_t x2, int32_t colour) { d.graphics.Run(x1, y, x2, colour); },
                  [&d] { return !d.BreakAsked(); });
      return;
    }
  } else {
    d.pixelLists.erase(viewport);
  }
  replayed->Replay([&](const TShapeView& s) {
    if (!poll(s)) return false;
    d.DrawKept(map, s, s.colour);
    return true;
  });
}

// The system sends a segment or a run of up to 64 points at a time: they are drawn and kept
// from where it left them, widened only as the list stores them.
DPL_EXPORT void POLYLINE(int32_t count, const std::int16_t* points) {
  if (count <= 0 || !points) return;
  Driver().DrawPolyline(std::span<const std::int16_t>(points, 2 * static_cast<std::size_t>(count)));
}

DPL_EXPORT void POLYGON(int32_t ringCount, const int32_t* ringSizes, const int32_t* points) {
  if (ringCount <= 0 || !ringSizes || !points) return;
  std::int64_t total = 0;
  for (int32_t i = 0; i < ringCount; ++i) {
    if (ringSizes[i] < 0) return;
    total += ringSizes[i];
    if (total > kMaxPolygonPoints) return;
  }
  if (total == 0) return;
  Driver().Draw(TShape::polygon, 0, std::span<const int32_t>(points, static_cast<std::size_t>(2 * total)),
                std::span<const int32_t>(ringSizes, static_cast<std::size_t>(ringCount)));
}

DPL_EXPORT void SET_INTR(int32_t) {}
DPL_EXPORT void SET_COLOR(int32_t colour) { Driver().colour = colour; }
DPL_EXPORT void SET_MARKER(int32_t, int32_t, int32_t) {}

DPL_EXPORT void DRAW_MARKER(int32_t x, int32_t y, int32_t kind) {
  const int32_t point[2] = {x, y};
  Driver().Draw(TShape::marker, kind, point, {});
}

DPL_EXPORT void BURST(int32_t, int32_t) {}
DPL_EXPORT void TEXTW(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                      int32_t, int32_t, int32_t, int32_t, int32_t) {}

// The graphics device number is not needed: the system selects its device before it draws.
DPL_EXPORT void SETLEV1(const char* device1, kv::dpl::TBreakCallback* breakCallback, int32_t) {
  TDriver& d = Driver();
  d.breakCallback = breakCallback;
  d.graphics.Attach(device1);
}

DPL_EXPORT void START_LAYER(int32_t layer) {
  TDriver& d = Driver();
  d.layer = layer;
  if (TDisplayList* list = d.Selected()) list->NoteLayer(layer);
}
DPL_EXPORT void STOP_LAYER() { Driver().layer = 0; }

DPL_EXPORT void HIDE_LAYER(int32_t layer, int32_t* done) {
  TDriver& d = Driver();
  TDisplayList* list = d.Selected();
  const bool hidden = list && list->Holds(layer) && list->Hide(layer);
  if (hidden) {
    const TViewportMap map(d.Active());
    list->ForLayer(layer, [&d, &map](const TShapeView& s) { d.DrawKept(map, s, d.colour); });
  }
  if (done) *done = hidden ? 1 : 0;
}

DPL_EXPORT void SHOW_LAYER(int32_t layer, int32_t* done) {
  TDriver& d = Driver();
  TDisplayList* list = d.Selected();
  const bool shown = list && list->Holds(layer);
  if (shown) {
    list->Show(layer);
    const TViewportMap map(d.Active());
    list->ForLayer(layer, [&d, &map](const TShapeView& s) { d.DrawKept(map, s, s.colour); });
  }
  if (done) *done = shown ? 1 : 0;
}

DPL_EXPORT void ABS_PUT(int32_t, int32_t, int32_t, int32_t, int32_t) {}
DPL_EXPORT void ABS_GET(int32_t, int32_t, int32_t, int32_t, int32_t) {}
DPL_EXPORT void ABS_RUN(int32_t, int32_t, int32_t, int32_t) {}
