/*
 * Runs the mode in which points picked in the photographs become construction elements. Enter
 * shows the menu; every later answer arrives in Step, which reads from s.state what was asked and
 * passes it to MenuKey, PickAnswer or the handling of a typed text, a slab height or a text
 * position. PointTaken collects the picked points until the element is complete, calls the
 * construction functions on the photo layer and starts the same element again. Each function that
 * asks for input must set s.state before it returns, since nothing else tells Step what the answer
 * means. The switches live outside the state and are changed through a copy that is written back.
 */
#include "render/photo/element_mode.h"

#include <cmath>
#include <string>

#include "annotation/styles/text_style_openers.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/text_records.h"
#include "display/views/panes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "render/images/image_settings.h"
#include "render/photo/construction_entities.h"
#include "render/photo/photo_menu.h"
#include "render/photo/photo_settings.h"
#include "render/photo/pick_modes.h"
#include "render/photo/slot_markers.h"

namespace kv {
namespace {
namespace element_mode_unit {

constexpr std::int16_t kTextPlacement = 253;
constexpr int kMenuPrompt = 2006;
constexpr int kPointNotComputed = 2020;
constexpr int kTextPrompt = 2384;
constexpr int kSlabHeightPrompt = 2337;
constexpr int kPlaceTextPrompt = 2427;
constexpr int kNoPointText = 2426;
constexpr int kTextSettingsLabel = 4163;

// Step has a case for each state that is not a pick and sends all others to PickAnswer, so a new
// state of another sort needs its own case there.
enum : std::int16_t {
  kMenu = 1,
  kPickPoint = 6,
  kPickLine = 7,
  kPickThree = 8,
  kPickMany = 9,
  kPickHeight = 30,
  kSlabHeight = 40,
  kTypedText = 70,
  kPlaceText = 80,
  kPlaneMode = 90,
};

// One row of the element menu: key is the function key that starts the element, points the number
// of picks after which it is complete at the latest, menu its menu number and state the value
// s.state takes while its points are picked.
struct TElementKind {
  int kind, key, points, menu;
  std::int16_t state;
};
// The slab height has no row because it only follows an outline and cannot be started from the
// menu. The first row also serves as the fallback of KindOf.
constexpr TElementKind kKinds[] = {
    {kPickKindPoint, 1, 1, 835, kPickPoint},         {kPickKindLine, 2, 2, 836, kPickLine},
    {kPickKindPolyline, 3, kPhotoVertexMax, 837, kPickMany}, {kPickKindArc, 4, 3, 838, kPickThree},
    {kPickKindCircle, 5, 3, 839, kPickThree},        {kPickKindOutline, 6, kPhotoVertexMax, 857, kPickMany},
    {kPickKindText, 7, 3, 913, kPickThree},
};

// Everything that must survive between two answers, including the buffers that open requests fill
// in. Index k means the same vertex in points and in every slot list. pointText outlives its
// element, so that the coordinates of the last computed point can still be placed as a text.
struct TElementState {
  std::int16_t state, pickState;
  std::int32_t kind, maxPoints, pointNumber;
  TSlotVertexLists lists;
  TVec3 points[kPhotoVertexMax];
  TPickResult pick;
  TShortString pointText, typed;
  std::uint8_t single;
  float height;
  TPointRequest point, position;
  TLengthRequest length;
  TStringRequest text;
};

int FunctionKeyOf(std::int16_t key) { return FunctionKeyIndex(key); }

// pointNumber is the number, from 1, of the point now being asked for, so one less than that is
// already stored.
int Taken(const TElementState& s) { return s.pointNumber - 1; }

void EraseTemporaryLines() {
  TEntityAddress layer;
  // Without a photo layer there can be no temporary lines, and nothing is done.
  if (FindPhotoLayer(layer)) DeleteConstructionLines(layer, kPhotoTemporarySet);
}

// The panes the photo settings name show the new element.
void RedrawPhotoPanes() {
  TPaneLayout& layout = PaneLayout();
  if (!layout.on) return;
  const std::uint16_t mask = PhotoPaneMask();
  for (int p = 1; p <= 4; ++p)
    if ((mask & (1u << (p - 1))) != 0) RedrawPane(layout, p, -1);
}

// The labels mirror the keys that SwitchKey takes for the same kind, so a change to one needs the
// same change in the other.
void ElementKeyMenu(const TElementState& s) {
  const TPhotoElementSwitches& w = PhotoElementSwitches();
  ClearKeyMenu();
  switch (s.kind) {
    case kPickKindPolyline:
      SetToggleKeyLabel(1, Msg(4137), w.polylineShape == 1, true);
      SetToggleKeyLabel(2, Msg(4138), w.polylineShape == 2, true);
      // Shape 4 lights keys 3 and 4 together, because key 4 only switches between shapes 3 and 4.
      SetToggleKeyLabel(3, Msg(4139), w.polylineShape == 3 || w.polylineShape == 4, true);
      SetToggleKeyLabel(4, Msg(4141), w.polylineShape == 4, true);
      break;
    case kPickKindArc:
    case kPickKindCircle:
      SetToggleKeyLabel(1, Msg(4142), w.arcForm == 1, true);
      SetToggleKeyLabel(2, Msg(4143), w.arcForm == 2, true);
      break;
    case kPickKindOutline:
      SetToggleKeyLabel(1, Msg(4137), w.polygonForm == 1, true);
      SetToggleKeyLabel(3, Msg(4144), w.slab, true);
      break;
    case kPickKindSlabHeight: SetToggleKeyLabel(1, Msg(4137), w.polygonForm == 1, true); break;
    case kPickKindText:
      SetToggleKeyLabel(1, Msg(4130), (w.textSwitches & 1) != 0, true);
      SetToggleKeyLabel(2, Msg(4157), (w.textSwitches & 4) != 0, true);
      // Keys 4 and 5 show the two values of one bit, so exactly one of them is lit.
      SetToggleKeyLabel(4, Msg(4159), (w.textSwitches & 2) == 0, true);
      SetToggleKeyLabel(5, Msg(4158), (w.textSwitches & 2) != 0, true);
      SetKeyLabel(10, Msg(kTextSettingsLabel), true);
      break;
    case kPickKindPoint: SetKeyLabel(1, Msg(4174), true); break;
    default: break;
  }
  ShowExitKey();
}

std::int16_t AskPick(TElementState& s) {
  // A text, length or position request has put its own state here, so the pick state is restored
  // before each pick. The points gathered so far are kept outside s.pick; asking again after a
  // failed pick therefore loses nothing.
  s.state = s.pickState;
  ElementKeyMenu(s);
  TImageSlotTable& slots = ImageSlots();
  s.pick = TPickResult{};
  s.pick.mask = slots.selectedMask;
  BuildPickPrompts(slots, s.kind, s.pointNumber, s.single != 0, s.pick.prompts);
  return RequestPhotoPick(s.pick, s.single != 0);
}

std::int16_t ShowMenu(TElementState& s) {
  s.state = kMenu;
  HideSlotMarkerBoxes(ImageSlots());
  SetMenuNumber(853);
  ClearKeyMenu();
  static constexpr int kLabels[7] = {4082, 4083, 4084, 4085, 4086, 4104, 4160};
  // The labels go on keys 1 to 7 in the order of kKinds, whose key column must agree with them.
  for (int k = 0; k < 7; ++k) SetKeyLabel(k + 1, Msg(kLabels[k]), true);
  // With just one slot selected there is nothing to combine, so single is forced on. It stays on
  // when more slots are selected later, until key 15 switches it.
  if (CountSelectedImageSlots(ImageSlots()) == 1) s.single = 1;
  SetToggleKeyLabel(15, Msg(4240), s.single != 0, true);
  if (s.single) SetKeyLabel(16, Msg(4235), true);
  ShowExitKey();
  ShowPromptMessage(Msg(kMenuPrompt));
  return AskPhotoPoint(s.point);
}

// Resets the point count and the slot lists together, since a vertex left known from the last
// figure would be drawn into the new one. s.points is not cleared: entries from Taken() onwards
// are leftovers.
std::int16_t StartElement(TElementState& s, const TElementKind& kind) {
  s.kind = kind.kind;
  s.maxPoints = kind.points;
  s.pickState = kind.state;
  s.pointNumber = 1;
  s.lists = TSlotVertexLists{};
  EraseTemporaryLines();
  SetMenuNumber(kind.menu);
  return AskPick(s);
}

const TElementKind& KindOf(int kind) {
  for (const TElementKind& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[0];
}

std::int16_t NextElement(TElementState& s) {
  HideSlotMarkerBoxes(ImageSlots());
  RedrawPhotoPanes();
  // The slab height goes back to the outline it belongs to; KindOf would find no row for it and
  // fall back to the point element.
  return StartElement(s, KindOf(s.kind == kPickKindSlabHeight ? kPickKindOutline : s.kind));
}

// The text on the plane of the three points. A text entity has no frame of its own in space (its
// start, height, angle, slant and width factor lie in the plan), so the building gets it at the
// first point, along the plane's first direction. A picture sees the plane through the affine map
// of its station (SeenFromStation), and a plan text can take that map whole: the base line's
// direction and stretch give the angle and the width factor, the upright's length and lean the
// height and the slant.
void AddProjectedText(const TElementState& s) {
  const TVec3 plane[3] = {s.points[0], s.points[1], s.points[2]};
  TMat4 frame{};
  // Three points in one line span no plane; the message is shown and neither the building nor a
  // picture gets a text.
  if (!PlaceTextOnPlane(plane, frame)) {
    ShowInfoMessage(Msg(kCollinearArcMessage));
    return;
  }
  const std::string text(s.typed.View());
  TEntityRecord world;
  InitEntityRecord(world, TEntityType::chars);
  world.start = plane[0];
  world.txt = TShortString(text);
  InitTextStyle(world, 0);
  world.start = plane[0];
  // When the first direction is vertical, as from (0, 0, 0) to (0, 0, 5), it has no direction in
  // the plan and the angle stays as InitTextStyle left it.
  if (frame.m[0] != 0 || frame.m[1] != 0) world.ang = std::atan2(frame.m[1], frame.m[0]);
  // Each text is stored on its own, so a refused one is reported while the rest still go in; the
  // group is closed once, after the last picture.
  const auto store = [&](TEntityRecord& r) {
    if (AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
      EditDisplayPort().DrawEntity(r, kDrawDraw);
    } else {
      ReportEntityNotStored();
    }
  };
  store(world);
  // The frame keeps its axes in rows: elements 0 to 2 are the first direction, 4 to 6 the second.
  const TVec3 ux = MakeVec(frame.m[0], frame.m[1], frame.m[2]), uy = MakeVec(frame.m[4], frame.m[5], frame.m[6]);
  const double slant = world.slant;
  // The upright of the text in its plane: leaning by the slant from the plane's second direction.
  const TVec3 upright = MakeVec(float(std::sin(slant) * ux.x + std::cos(slant) * uy.x),
                                float(std::sin(slant) * ux.y + std::cos(slant) * uy.y),
                                float(std::sin(slant) * ux.z + std::cos(slant) * uy.z));
  for (int n = 1; n <= kImageSlots; ++n) {
    TMat4 seen;
    // A picture without a station, or whose three vertices give no map, is passed over and the
    // others still get their text.
    if (!SeenFromStation(plane, s.lists[std::size_t(n - 1)], n, seen)) continue;
    const TVec3 origin = TransformPoint(plane[0], seen);
    // Carries a direction, not a point: the images of the origin and of origin plus d are
    // subtracted, which removes the map's shift. The height is dropped because a text's angles are
    // measured in the plan.
    const auto image = [&](const TVec3& d) {
      const TVec3 q = TransformPoint(MakeVec(plane[0].x + d.x, plane[0].y + d.y, plane[0].z + d.z), seen);
      return MakeVec(q.x - origin.x, q.y - origin.y, 0);
    };
    const TVec3 base = image(ux), up = image(upright);
    const double baseLength = std::hypot(double{base.x}, double{base.y});
    const double upLength = std::hypot(double{up.x}, double{up.y});
    // A direction that shrinks to a point has no angle, and baseLength is a divisor below. Written
    // as a negated comparison, the test also catches values that are not numbers.
    if (!(baseLength > 1e-9) || !(upLength > 1e-9)) continue;
    TEntityRecord r = world;
    r.start = origin;
    r.ang = static_cast<float>(std::atan2(double{base.y}, double{base.x}));
    r.txtsiz = static_cast<float>(world.txtsiz * upLength);
    r.aspect = static_cast<float>((world.aspect != 0 ? world.aspect : 1.0) * upLength / baseLength);
    // Zero when the upright stands square to the base line; a base at 0 degrees with the upright
    // at 75 gives a slant of 15.
    double lean = r.ang + Pi / 2 - std::atan2(double{up.y}, double{up.x});
    // atan2 can be a full turn away from the sum: with the base at 170 degrees the square upright
    // reads as -100, which gives 360 and is brought back to 0.
    lean = std::remainder(lean, 2 * Pi);
    r.slant = static_cast<float>(lean);
    // The record was copied from the building's text, so its extents belong to another size. They
    // are cleared and the width is worked out last, when height, width factor and slant are final.
    r.base = r.hite = 0;
    UpdateTextWidth(r);
    store(r);
  }
  CloseLayerGroup(DrawingSettings().CurrentLayer());
}

// The lines between the last two points on the pictures, kept in the temporary set.
void AddTemporaryLines(const TElementState& s) {
  // The index of the newest point. After the first pick it is 0 and there is nothing to join;
  // after the third it is 2 and the line runs from vertex 1 to 2 on each picture that knows both.
  const int k = Taken(s) - 1;
  TEntityAddress layer;
  if (k < 1 || !FindPhotoLayer(layer)) return;
  for (const TSlotVertexList& list : s.lists)
    if (list.known[std::size_t(k - 1)] && list.known[std::size_t(k)])
      AddConstructionLine(true, list.vertices[std::size_t(k - 1)], list.vertices[std::size_t(k)], kPhotoTemporarySet,
                          layer);
  CloseLayerGroup(layer);
}

std::int16_t FinishOutline(TElementState& s) {
  EraseTemporaryLines();
  HideSlotMarkerBoxes(ImageSlots());
  const int n = Taken(s);
  const TPhotoElementSwitches& w = PhotoElementSwitches();
  if (s.kind == kPickKindPolyline) {
    OnPhotoLayer([&] {
      // Two points are an open line. As a closed list they would make three entries, for which
      // AddVertexListShape makes nothing.
      if (n == 2) {
        AddLoopLines(s.lists, s.points);
        return;
      }
      s.points[n] = s.points[0];
      AddVertexListShape(w.polylineShape, n + 1, s.points, s.lists);
    });
    return NextElement(s);
  }
  s.points[n] = s.points[0];
  OnPhotoLayer([&] { AddLoopsOfLists(n + 1, s.lists); });
  // With the slab switch on, the thickness point is the first corner raised by the stored height:
  // a corner at z = 2 and a height of 0.3 give z = 2.3.
  if (w.slab) {
    const TVec3 top = MakeVec(s.points[0].x, s.points[0].y, s.points[0].z + w.slabHeight);
    OnPhotoLayer([&] { AddSlabFromOutline(n + 1, s.points, top); });
    return NextElement(s);
  }
  // The slab's height by one more pick.
  s.kind = kPickKindSlabHeight;
  s.pickState = kPickHeight;
  return AskPick(s);
}

// Stores a computed point and decides whether the element is complete. The index k is taken before
// pointNumber moves on, whereas taken counts the new point as well.
std::int16_t PointTaken(TElementState& s) {
  const int k = Taken(s);
  for (const TPhotoPick& p : s.pick.record.picks) {
    // A slot without a usable pick keeps its vertex unknown, and the construction functions then
    // leave out what needs that vertex on that picture.
    if (!p.picked || p.slot < 1 || p.slot > kImageSlots) continue;
    TSlotVertexList& list = s.lists[std::size_t(p.slot - 1)];
    list.vertices[std::size_t(k)] = p.image;
    list.known[std::size_t(k)] = 1;
  }
  s.points[k] = s.pick.world;
  ShowInfoText("");
  ++s.pointNumber;
  const int taken = Taken(s);
  switch (s.kind) {
    case kPickKindPoint:
      s.pointText = TShortString(FormatWorldPoint(s.pick.world));
      ShowWorldPoint(s.pick.world);
      OnPhotoLayer([&] { AddVertexPoints(s.points[0], 0, s.lists, ImageTables().settings.colours[kReferenceColour]); });
      // The point element restarts here without NextElement, so the panes are not redrawn and the
      // marker boxes not hidden between points.
      s.pointNumber = 1;
      s.lists = TSlotVertexLists{};
      return AskPick(s);
    case kPickKindLine:
      if (taken < 2) return AskPick(s);
      OnPhotoLayer([&] { AddLoopLines(s.lists, s.points); });
      return NextElement(s);
    case kPickKindArc:
    case kPickKindCircle:
      if (taken < 3) return AskPick(s);
      OnPhotoLayer([&] {
        // AddArcThroughPoints takes an array of exactly three points, which the longer s.points
        // cannot be passed as. Collinear points are reported inside that call, and the element
        // starts over either way.
        const TVec3 three[3] = {s.points[0], s.points[1], s.points[2]};
        AddArcThroughPoints(s.kind, PhotoElementSwitches().arcForm, three, s.lists);
      });
      return NextElement(s);
    case kPickKindText: {
      if (taken < 3) return AskPick(s);
      s.state = kTypedText;
      s.typed = TShortString();
      s.text = TStringRequest{};
      ShowPromptMessage(Msg(kTextPrompt));
      std::int16_t result = kModeLeave;
      // The answer comes in a later Step, so the request is given buffers in the mode's state and
      // not local ones.
      RequestEditString(&s.typed, 255, s.text, result);
      return result;
    }
    case kPickKindSlabHeight: {
      const TVec3 top = s.points[k];
      OnPhotoLayer([&] { AddSlabFromOutline(k + 1, s.points, top); });
      return NextElement(s);
    }
    default:
      AddTemporaryLines(s);
      if (taken >= s.maxPoints) return FinishOutline(s);
      return AskPick(s);
  }
}

// Selecting the value already chosen switches back to 0: from 2, key 1 gives 1, and pressing it
// again gives 0.
void Toggle(std::int16_t& value, std::int16_t on) { value = value == on ? 0 : on; }

// The element's own keys while picking, changing the switches in w; false for a key the element
// does not take.
bool SwitchKey(TElementState& s, TPhotoElementSwitches& w, int key, std::int16_t& next) {
  switch (s.kind) {
    case kPickKindPolyline:
      if (key == 1 || key == 2) {
        Toggle(w.polylineShape, static_cast<std::int16_t>(key));
      } else if (key == 3) {
        w.polylineShape = static_cast<std::int16_t>(w.polylineShape == 3 || w.polylineShape == 4 ? 0 : 3);
      } else if (key == 4) {
        // Leaving shape 4 returns to 3 and not to 0, while key 3 switches either of them off.
        w.polylineShape = static_cast<std::int16_t>(w.polylineShape == 4 ? 3 : 4);
        ShowInfoMessage(Msg(w.polylineShape == 4 ? 2579 : 2580));
      } else {
        return false;
      }
      break;
    case kPickKindArc:
    case kPickKindCircle:
      if (key != 1 && key != 2) return false;
      Toggle(w.arcForm, static_cast<std::int16_t>(key));
      break;
    case kPickKindOutline:
      if (key == 1) {
        w.polygonForm = static_cast<std::int16_t>(w.polygonForm == 1 ? 0 : 1);
      } else if (key == 3) {
        // Switching off takes effect at once. Switching on first asks for the height, starting
        // from the stored one, and Step sets the switch only when that input is confirmed.
        if (w.slab) {
          w.slab = false;
        } else {
          s.state = kSlabHeight;
          s.height = w.slabHeight;
          s.length = TLengthRequest{};
          RequestGetLength(&s.height, Msg(kSlabHeightPrompt), 0, s.length, next);
          return true;
        }
      } else {
        return false;
      }
      break;
    case kPickKindSlabHeight:
      if (key != 1) return false;
      w.polygonForm = static_cast<std::int16_t>(w.polygonForm == 1 ? 0 : 1);
      break;
    case kPickKindText:
      if (key == 1) {
        w.textSwitches ^= 1;
      } else if (key == 2) {
        w.textSwitches ^= 4;
      } else if (key == 4) {
        // Keys 4 and 5, like 7 and 8, clear and set a bit instead of flipping it, so pressing the
        // same key twice changes nothing more.
        w.textSwitches &= static_cast<std::uint8_t>(~2);
      } else if (key == 5) {
        w.textSwitches |= 2;
      } else if (key == 7) {
        w.textSwitches &= static_cast<std::uint8_t>(~8);
      } else if (key == 8) {
        w.textSwitches |= 8;
      } else if (key == 10) {
        // The texts' own style dialog; the text on the plane takes the texts' settings.
        EditTextSettingsDialog(kStyleTargetTexts);
        // Read afresh after the dialog, because ElementKey writes w back and an older copy would
        // undo a switch changed meanwhile.
        w = PhotoElementSwitches();
      } else {
        return false;
      }
      break;
    case kPickKindPoint:
      if (key != 1) return false;
      // Empty until a first point has been computed. After the message next is untouched, so
      // ElementKey asks for the pick again.
      if (s.pointText.Empty()) {
        ShowInfoMessage(Msg(kNoPointText));
        break;
      }
      s.state = kPlaceText;
      ShowPromptMessage(Msg(kPlaceTextPrompt));
      s.position = TPointRequest{};
      // The placement mode is entered by returning its number; it finds its request through this
      // pointer, which must therefore lead into the lasting state.
      ModeParameterPointer() = &s.position;
      next = kTextPlacement;
      return true;
    default: return false;
  }
  return true;
}

bool ElementKey(TElementState& s, int key, std::int16_t& next) {
  TPhotoElementSwitches w = PhotoElementSwitches();
  if (!SwitchKey(s, w, key, next)) return false;
  SetPhotoElementSwitches(w);
  // The key menu of the next pick shows the switches as they now are.
  if (next == kModeLeave) next = AskPick(s);
  return true;
}

std::int16_t LeaveElement(TElementState& s) {
  EraseTemporaryLines();
  HideSlotMarkerBoxes(ImageSlots());
  return ShowMenu(s);
}

std::int16_t PickAnswer(TElementState& s) {
  if (s.pick.kind == kPickComputed) {
    if (!s.pick.valid) {
      ShowInfoMessage(Msg(kPointNotComputed));
      return AskPick(s);
    }
    return PointTaken(s);
  }
  // Any other answer asks for the same point again, with pointNumber unchanged.
  if (s.pick.kind != kPickKey) return AskPick(s);
  const int key = FunctionKeyOf(s.pick.key);
  if (key == 20) {
    // Only polylines and outlines have an open number of points, so key 20 completes them from two
    // points on. Otherwise it returns to the menu and the points of the unfinished element are
    // given up.
    if ((s.kind == kPickKindPolyline || s.kind == kPickKindOutline) && Taken(s) >= 2) return FinishOutline(s);
    return LeaveElement(s);
  }
  std::int16_t next = kModeLeave;
  if (ElementKey(s, key, next)) return next;
  return AskPick(s);
}

std::int16_t MenuKey(TElementState& s, TPhotoElementRequest* request) {
  EraseTemporaryLines();
  HideSlotMarkerBoxes(ImageSlots());
  s.lists = TSlotVertexLists{};
  if (s.point.kind != kPointKeyEnded) return ShowMenu(s);
  const int key = FunctionKeyOf(s.point.key);
  for (const TElementKind& kind : kKinds)
    if (kind.key == key) return StartElement(s, kind);
  if (key == 15) {
    // The choice exists only with several slots selected; with one, ShowMenu would force it on
    // again.
    if (CountSelectedImageSlots(ImageSlots()) > 1) {
      s.single = s.single ? 0 : 1;
      ShowInfoMessage(Msg(s.single ? 2581 : 2582));
    } else {
      ShowInfoMessage(Msg(2583));
    }
    return ShowMenu(s);
  }
  if (key == 16) {
    s.state = kPlaneMode;
    std::int16_t result = kModeLeave;
    RequestReferencePointMode(ImageSlots().selectedMask, result);
    return result;
  }
  if (key == 20) {
    // The caller gets the choice back, so that it can be passed in again through Enter.
    if (request) request->single = s.single;
    return kModeLeave;
  }
  return ShowMenu(s);
}

std::int16_t Enter(TElementState& s, TPhotoElementRequest* request) {
  if (request) {
    s.single = request->single;
    // A mask of 0 keeps the present selection. Any other replaces the selection in the shared slot
    // table, where it remains after the mode has ended.
    if (request->mask != 0) ImageSlots().selectedMask = request->mask;
  }
  return ShowMenu(s);
}

std::int16_t Step(TElementState& s, TPhotoElementRequest* request) {
  switch (s.state) {
    case kMenu: return MenuKey(s, request);
    case kTypedText:
      // An abandoned or empty input makes no text, yet the element starts over with its first
      // point.
      if (s.text.resultKind == kInputDone && !s.typed.Empty()) OnPhotoLayer([&] { AddProjectedText(s); });
      return NextElement(s);
    case kSlabHeight:
      // With a different end key the slab switch stays off, the typed height is dropped and the
      // outline goes on at the same point.
      if (s.length.endKey == 13) {
        TPhotoElementSwitches w = PhotoElementSwitches();
        w.slabHeight = s.height;
        w.slab = true;
        SetPhotoElementSwitches(w);
      }
      return AskPick(s);
    case kPlaceText:
      if (s.position.kind == kPointGiven) {
        const TVec3 at = MakeVec(s.position.point[0], s.position.point[1], s.position.point[2]);
        OnPhotoLayer([&] { AddConstructionText(s.pointText.View(), at); });
      }
      // Whether or not the text was placed, the point element goes on, and pointText is kept so
      // the same text can be placed again.
      return AskPick(s);
    case kPlaneMode: return ShowMenu(s);
    default: return PickAnswer(s);
  }
}

}  // namespace element_mode_unit
}  // namespace

void RegisterPhotoElementMode() {
  using namespace element_mode_unit;
  // The request pointer may be null, which is why Enter and MenuKey test it before use.
  RegisterMode(kPhotoElementMode, DefineMode<TElementState, TPhotoElementRequest*>(Enter, Step));
}

}  // namespace kv
