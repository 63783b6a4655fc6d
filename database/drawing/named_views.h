#pragma once
// Views: stored view records with their display transformation, zoom and layer set. The view
// state keeps one stored view per kind (kinds 0..3 each a slot, the elevations 5..8 sharing slot
// 1), a per-kind flag byte that activating a view of the kind clears, and the ends of the list of
// named views. The elevations 5..8 are computed each time they are shown and never stored.
//
// Stored view, 10 pieces:
//   1: 4-7 next, 8-11 previous, 12 kind (low byte, read unsigned), 14 perspective switch, 15 scale
//      index (low byte, read signed), 16-23 name (8 characters, blank-padded), 24, 26, 27 the
//      three flags (bit 0: 24 the section-box switch); 13, 25 and 28-31 are not written
//   2: 4-7 and 8-11 pan origin x, y, 12-15 zoom * scaleCorrect / 0.5, 16-19 the perspective
//      camera's Single, 20-23 and 24-27 layer-set head and tail, 28-31 current layer
//   3: the two view-state points, the section box's lower and upper corner (a point pair, flags 0)
//   4: the second camera point, then the first (a point pair, flags 0)
//   5-7, 8-10: the parallel and the perspective matrix, three pieces each
//
// A layer set is a chain of single pieces: 0-3 next piece, 4-7 previous piece, 8-31 six layer
// addresses (nil: a free slot).
//
// Every step puts its operation code into Sys().lastOpCode: layer sets 801 new piece, 802 write,
// 803 read, 804 add, 805 remove (77 while an emptied piece is unlinked), 806 free; views 807 show
// the n-th named view, 808 read (8081 the first piece, 8082 the second), 809 write, 810 add a named
// view, 811 delete, 812 insert after, 813 create, 820 read or fail. Walks are bounded by the
// store's slot count.
#include <cstdint>
#include <string_view>
#include <vector>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;

inline constexpr int kViewPieces = 10;
inline constexpr int kViewNameLength = 8;
inline constexpr int kLayerSetSlots = 6;

// Internal store errors.
inline constexpr std::int16_t kLayerSetErrorTail = 58;          // the tail piece unreadable
inline constexpr std::int16_t kLayerSetErrorHead = 59;          // unlinking: the head does not match
inline constexpr std::int16_t kLayerSetErrorTailMismatch = 60;  // unlinking: the tail does not match
inline constexpr std::int16_t kViewErrorRead = 61;              // ReadViewOrFail

// Messages of the name check.
inline constexpr std::int16_t kViewNameTooLong = 111;
inline constexpr std::int16_t kViewNameEmpty = 112;
inline constexpr std::int16_t kViewNameBadChar = 114;

struct TViewRecord {
  TEntityAddress addr;
  TRecordStore* store = nullptr;
  TEntityAddress next, prev;
  std::int16_t kind = 0;  // 0..8
  TMat4 parallel{}, perspective{};
  TMat4 effective{}, inverse{};  // memory only
  bool perspectiveOn = false;
  TShortString name;  // 8 characters as stored
  // The section box of the view's kind: the view state's switch and corners (SectionBoxOn,
  // SectionBoxMin, SectionBoxMax), taken when the display is captured and given back when shown.
  TVec3 boxMin{}, boxMax{};
  float originX = 0, originY = 0, zoom = 1;
  std::int16_t scaleIndex = 1;  // 1..18 a zoom step; below 1 the zoom factor counts
  TVec3 camera1{}, camera2{};
  float cameraValue = 0;  // the perspective camera's Single, for kind 3
  // Memory only: the perspective distance was fitted to a viewing angle and the window width.
  bool fitted = false;
  bool boxOn = false, flag2 = false, flag3 = false;
  TEntityAddress layerHead, layerTail;
  TEntityAddress currentLayer;
};

// ---- Records -----------------------------------------------------------------------------------

void InitViewRecord(TViewRecord& view);
// False at nil and when a piece is no used slot.
bool ReadView(TViewRecord& view, TEntityAddress address);
// The same; internal error 61 when it fails.
bool ReadViewOrFail(TViewRecord& view, TEntityAddress address);
// Nothing for the elevations 5..8 (true).
bool WriteView(const TViewRecord& view);
// Initialised, allocated, the display captured and written; false when no pieces can be had.
bool CreateView(TViewRecord& view);

// The name rules on a copy (ASCII letters upper-cased, trailing blanks removed): 9 characters or
// more message 111, empty 112, a character of code 32 or below or one of . / \ [ ] : | < > + = ; ,
// and the double quote 114. The name itself is not changed.
bool ValidateViewName(std::string_view name, std::int16_t& message);

// Checked (an invalid name's message on the info line), allocated (the user told when the drawing
// is full), appended after the tail with the visible layers captured, and written.
bool AddNamedView(TViewRecord& view, TEntityAddress& head, TEntityAddress& tail);
// Allocated and linked after the view at `after`, then written.
bool InsertViewAfter(TViewRecord& view, TEntityAddress after, TEntityAddress& tail);
// Unlinked (the neighbours' links or head and tail) and freed, with its layer set when asked.
void DeleteView(TViewRecord& view, TEntityAddress& head, TEntityAddress& tail, bool withLayerSet);

// ---- The display -------------------------------------------------------------------------------

// The display into the record: kind (1 for an elevation), matrices, camera, section box, pan
// origin, step and zoom (the step's factor for steps 1..18, else the current factor).
void CaptureView(TViewRecord& view);
// The record onto the display, the view window recomputed and the scale shown.
void ShowView(const TViewRecord& view);
// With the perspective switch on: parallel identity, perspective the matrix; else the other way;
// effective the matrix and its inverse.
void SetViewTransform(TViewRecord& view, const TMat4& matrix);
void CaptureViewInto(TEntityAddress address);
void ShowViewAt(TEntityAddress address);

// A stored view that can be shown: a plan or projected kind, a step of the table that has a scale
// or a positive free zoom, and an origin, zoom and matrices that are sane singles. A record that
// merely reads (a damaged slot naming other pieces) is no view to go to.
bool IsSoundView(const TViewRecord& view);
// The stored view of a kind (nil when it has none).
TEntityAddress ViewSlotAddress(int kind);
// The display into the stored view of the current kind (made when the kind has none yet); nothing
// for another kind than 0..3.
void SaveCurrentView();
bool ReadViewOfKind(TViewRecord& view, int kind);
void StoreViewOfKind(TViewRecord& view, int kind, bool redraw);
void CopyPlanViewScale(TViewRecord& view);
void SwitchViews(TEntityAddress from, TEntityAddress to, bool redraw);
void SwitchViewKind(int kind, bool redraw);
// Makes the view the displayed one; ignored for a kind other than 0..3 and 5..8.
void ActivateView(const TViewRecord& view, bool redraw);
void ApplyView(TViewRecord& view, bool withLayers, bool redraw);
void CaptureCurrentView(TViewRecord& view);
void BuildElevationView(int kind);
// The n-th named view (from 1) with its name on the info line; message 5023 when there is none.
void ShowNamedView(int n);

// ---- Layer sets --------------------------------------------------------------------------------

// Into a free slot (of every piece from the head, or with atTail only of the tail piece), else in
// a new piece at the tail; false when that cannot be had.
bool AddLayerToSet(TEntityAddress& head, TEntityAddress& tail, TEntityAddress layer, bool atTail);
// Frees the layer's slot; a piece left without layers is unlinked and freed. False when the layer
// is not in the set.
bool RemoveLayerFromSet(TEntityAddress& head, TEntityAddress& tail, TEntityAddress layer);
void FreeLayerSet(TViewRecord& view);
// The visible layers in list order (stopping at the first that cannot be added), and the current
// layer.
void CaptureLayerSet(TViewRecord& view);
// Only the set's layers visible; addresses that name no layer any more leave the set (the view is
// then written back, so that it keeps no freed piece); the view's current layer made current.
void ApplyLayerSet(TViewRecord& view);
bool IsLayerInDrawing(TEntityAddress address);
// The layer addresses of a set, in order.
std::vector<TEntityAddress> LayerSetAddresses(TRecordStore& store, TEntityAddress head);

}  // namespace kv
