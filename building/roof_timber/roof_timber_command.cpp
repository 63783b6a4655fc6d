/*
 * Has a roof's timbers computed by an external module and draws them as polygons.
 * RoofConstructionCommand loads both modules and runs two phases joined by the handle h: Construct
 * takes the parameters through the dialog, sends the roof's faces and starts the computation;
 * Import opens h again, reads the beams and puts their polygons on layer "D-SPR" in one undo step.
 * Import runs only if Construct answered kTimberDone, and h is deleted after both. The drawing
 * counts in units and the module in metres, so coordinates are converted on the way out.
 */
#include "building/roof_timber/roof_timber_command.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "building/roof_timber/roof_timber_settings.h"
#include "building/roof_timber/timber_import.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/store/entity_address.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "platform/files/ini_file.h"

namespace kv {
namespace {
namespace roof_timber {

using roofmod::THandle;

constexpr std::int16_t kNoRoofMessage = Msg(6654);
constexpr std::int16_t kSkippedPiecesMessage = Msg(6666);
constexpr std::int16_t kUndoLabel = Msg(6667);

// One unit is 0.79375 mm, so 1260 units are 1.000125 m.
constexpr double kMetresPerUnit = 0.79375 / 1000;
// The two stamps equal kRoofStampFirst and kRoofStampSecond of the roof generator and must change
// with them, or SendRoof finds no face.
constexpr std::int16_t kRoofStamp = 5135;
constexpr std::int16_t kRoofStampKept = 5137;
constexpr std::int16_t kTimberColour = 7;
// Esc redraws the drawing window once the core reads it; "u" would be read as Undo and take the
// import straight back.
constexpr std::uint8_t kRedrawKey = 27;
// Bounds the walks along linked records, so that a chain running in a circle still ends.
constexpr std::int32_t kWalkLimit = 1 << 24;

// The length callbacks of the rafter-plan module: the text lives until the next call.
const char* LengthToText(double x) {
  static std::string text;
  TShortString s;
  FormatLength(s, static_cast<float>(x));
  text = platform::OemToUtf8(s.View());
  return text.c_str();
}
std::uint8_t TextToLength(const char* text, double* x) {
  if (!text || !x) return 0;
  double v = 0;
  // A text that does not parse, or gives an infinite value or NaN, answers 0 and leaves *x
  // unchanged.
  if (!ParseLength(platform::Utf8ToOem(text), v) || !std::isfinite(v)) return 0;
  *x = v;
  return 1;
}
void WindowCallback(std::uintptr_t) {}

// Collects the addresses before anything is done with them, so a caller such as TimberLayer can
// delete the entities while it loops. An unreadable layer gives an empty list; an unreadable
// entity ends the walk with what was found so far.
std::vector<TEntityAddress> LayerEntities(TEntityAddress layer) {
  std::vector<TEntityAddress> out;
  TLayerRecord l;
  if (!ReadLayer(layer, l)) return out;
  for (TEntityAddress at = l.first; !IsNilAddress(at) && static_cast<std::int32_t>(out.size()) < kWalkLimit;) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    out.push_back(at);
    at = r.next;
  }
  return out;
}

// Converts to metres and lowers z by 1 mm: z = 1260 units is sent as 1.000125 - 0.001 = 0.999125.
void SendPoint(TOvDach& dach, THandle r, const TVec3& p) {
  dach.DachOcxSetzePunkt(r, p.x * kMetresPerUnit, p.y * kMetresPerUnit, p.z * kMetresPerUnit - 0.001);
}

// The roof's faces to the module: 0 sent, 1 no roof layer, 2 no face on it.
int SendRoof(TOvDach& dach, THandle r) {
  const TEntityAddress roofLayer = FindRoofLayer();
  if (IsNilAddress(roofLayer)) return kTimberNoRoofLayer;
  int sent = 0;
  for (TEntityAddress at : LayerEntities(roofLayer)) {
    TEntityRecord slab;
    if (!ReadEntity(slab, at) || slab.type != TEntityType::slab3d) continue;
    if (slab.user0 != kRoofStamp && slab.user0 != kRoofStampKept) continue;
    if (slab.npnts < 1 || slab.npnts > kMaxPolygonVertices) continue;
    // The order carries the structure: a point is sent without naming its face, so it belongs to
    // the face begun last. The holes therefore follow directly after their slab's own points.
    dach.DachOcxNeueFlaeche(r, roofmod::kRoofFace);
    for (int i = 0; i < slab.npnts; ++i) SendPoint(dach, r, slab.poly[i]);
    ForEachHole(DrawingStore(), slab.firstHole, [&](const TEntityRecord& hole) {
      // Answering true goes on to the next hole, so holes of another type are passed over.
      if (hole.type != TEntityType::hole3d) return true;
      dach.DachOcxNeueFlaeche(r, roofmod::kRoofFaceHole);
      for (int i = 0; i < hole.npnts; ++i) SendPoint(dach, r, hole.poly[i]);
      return true;
    });
    ++sent;
  }
  return sent > 0 ? kTimberDone : kTimberNoRoofFace;
}

// The slope of edge n of an outline from its "~nnnnn" attribute; a missing one is a gable.
bool EdgeAngle(TEntityAddress attributes, int n, double& angle) {
  char name[16];
  std::snprintf(name, sizeof name, "~%05d", n);
  TAttributeRecord a;
  // The first four bytes of the attribute's string are the raw float, in radians. On a false
  // answer the angle is not touched, so the caller's preset of a right angle stands.
  if (!FindAttribute(attributes, name, a) || a.str.View().size() < 4) return false;
  float v = 0;
  std::memcpy(&v, a.str.View().data(), 4);
  if (!std::isfinite(v)) return false;
  angle = v;
  return true;
}

// A foot purlin along every sloped edge of the sub-contours of the outlines on "D-DEF".
void SetFootPurlins(TOvDach& dach, THandle r, double wallDistance, double topDistance) {
  TEntityAddress outlines;
  if (!FindLayerByName("D-DEF", outlines)) return;
  for (TEntityAddress at : LayerEntities(outlines)) {
    TEntityRecord owner;
    if (!ReadEntity(owner, at) || owner.type != TEntityType::polyline || IsNilAddress(owner.firstVoid)) continue;
    TEntityAddress contour = owner.firstVoid;
    for (std::int32_t guard = 0; !IsNilAddress(contour) && guard < kWalkLimit; ++guard) {
      TEntityRecord sub;
      if (!ReadSubContour(sub, contour, DrawingStore())) break;
      std::vector<TVec3> points;
      WalkPath(DrawingStore(), sub.firstVertex, [&](const TPathCursor& v) {
        points.push_back(v.pnt);
        return true;
      });
      const int n = static_cast<int>(points.size());
      for (int k = 1; k <= n; ++k) {
        // The segment from vertex 1 takes the last edge's attribute, from vertex k the (k-1)th.
        double angle = std::numbers::pi / 2;
        // With four points, k = 1 is the segment from the first to the second point and reads
        // "~00004"; k = 2 reads "~00001"; k = 4 runs from the last point back to the first and
        // reads "~00003".
        const bool known = EdgeAngle(sub.attrHead, k == 1 ? n : k - 1, angle);
        // A vertical edge is a gable and gets no purlin; the small margin absorbs the rounding of
        // the stored float.
        if (std::fabs(angle - std::numbers::pi / 2) > 0.00001) {
          const TVec3& a = points[k - 1];
          const TVec3& b = points[k % n];
          const double line[4] = {a.x * kMetresPerUnit, a.y * kMetresPerUnit, b.x * kMetresPerUnit, b.y * kMetresPerUnit};
          dach.DachOcxSetFussPfette(r, line, wallDistance, topDistance);
        }
        if (!known) break;
      }
      contour = sub.next;
    }
  }
}

// Steps 3 to 13: the parameters, the dialog, the faces and the computation.
int Construct(TOvDach& dach, TZeVaduDLL& plan, THandle& h) {
  // The parameters are built up in layers: the module's defaults, then the three values set here,
  // then the ini file, and last the user's changes in the dialog.
  THandle r = dach.DachOcxNeu(&h);
  TRoofTimberParameters p;
  dach.DachOcxHoleDatenAllg(r, &p.general);
  dach.DachOcxHoleDatenDetails(r, &p.details);
  dach.DachOcxHoleDatenHlzKonst(r, &p.timber);
  dach.DachOcxHoleDatenHlzAbmes(r, &p.sizes);
  p.details.TraufDetailTyp = 1;
  p.wallDistance = 0.1;
  // A rafter of 0.16 m gives 0.13 m.
  p.topDistance = p.sizes.SparrenDicke - 0.03;
  platform::TIniFile ini;
  ini.Load(SparrenIniPath());
  ReadRoofTimberParameters(ini, p);
  plan.KVINITSPARRENPLAN(0.79375, DrawingSettings().LengthUnitSystem(), &LengthToText, &TextToLength, &WindowCallback);
  int result = kTimberDone;
  if (!plan.KVSPARRENPLAN(&p.general, &p.details, &p.timber, &p.sizes, &p.wallDistance, &p.topDistance)) {
    result = kTimberCancelled;
  } else {
    // Saved as soon as the dialog is confirmed, so the entries are kept even when no roof is found
    // or the computation fails.
    WriteRoofTimberParameters(ini, p);
    ini.Save();
    dach.DachOcxSetzeDatenAllg(r, &p.general);
    dach.DachOcxSetzeDatenDetails(r, &p.details);
    dach.DachOcxSetzeDatenHlzKonst(r, &p.timber);
    dach.DachOcxSetzeDatenHlzAbmes(r, &p.sizes);
    const TEntityAddress current = DrawingSettings().CurrentLayer();
    result = SendRoof(dach, r);
    MakeLayerCurrent(current, false);
    // One message serves both the missing roof layer and the layer without a face; the result
    // still tells them apart.
    if (result != kTimberDone) ShowInfoMessage(kNoRoofMessage);
    if (result == kTimberDone) {
      dach.DachOcxBerechneHolzkonstruktion(r);
      char text[256] = {};
      // The limit of 255 leaves the last byte of the zeroed buffer as the terminator.
      if (dach.DachOcxError(r, text, 255) != 0) result = kTimberModuleError;
    }
    if (result == kTimberDone && p.timber.MitFusspfetten) SetFootPurlins(dach, r, p.wallDistance, p.topDistance);
  }
  // Reached after a cancelled dialog as well. The caller still needs h, for Import and for the
  // final deletion.
  dach.DachOcxSchliessen(&r, &h);
  return result;
}

// "D-SPR" found and emptied, or made; its address, nil when it cannot be had. Journalled.
TEntityAddress TimberLayer() {
  TEntityAddress address;
  if (FindLayerByName("D-SPR", address)) {
    for (TEntityAddress at : LayerEntities(address)) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) continue;
      // Journalled while the record is still in the store, so that undo can bring the earlier
      // timbers back.
      JournalEntityDeletion(r);
      if (!DeleteEntity(r)) return NilAddress();
    }
    return address;
  }
  TLayerRecord layer;
  if (!CreateLayerRecord(layer) || !AppendLayer(layer)) return NilAddress();
  CopyLayerProperties(layer, DrawingSettings().CurrentLayer());
  // The name is a fixed field padded with blanks, not a zero-terminated string, so it is blanked
  // first and the five letters are laid over it.
  std::memset(layer.name, ' ', kLayerNameSize);
  std::memcpy(layer.name, "D-SPR", 5);
  if (!WriteLayer(layer)) return NilAddress();
  JournalLayerCreated(layer);
  return layer.addr;
}

// Steps 14 to 20.
int Import(TOvDach& dach, THandle& h) {
  char text[256] = {};
  THandle b = dach.DachOcxOeffnen(h);
  int result = kTimberDone;
  if (dach.DachOcxError(b, text, 255) != 0) result = kTimberModuleError;
  std::int32_t n = 0;
  if (result == kTimberDone) {
    n = dach.DachOcxGetAnzahlBalken(b);
    // No beams counts as an error. Since this is decided before TimberLayer empties the layer, the
    // timbers of an earlier run survive a failed computation.
    if (dach.DachOcxError(b, text, 255) != 0 || n < 1) result = kTimberModuleError;
  }
  if (result == kTimberDone) {
    const TEntityAddress former = DrawingSettings().CurrentLayer();
    // Opened before TimberLayer, so that one undo takes back the new polygons and restores the old
    // ones together.
    BeginUndoStep();
    const TEntityAddress layer = TimberLayer();
    int skipped = 0;
    if (!IsNilAddress(layer)) {
      MakeLayerCurrent(layer, false);
      TEntityStyle style = CurrentEntityStyle();
      style.color = kTimberColour;
      CloseLayerGroup(layer);
      for (std::int32_t i = 0; i < n; ++i) {
        roofmod::TRoofBeam beam{};
        if (!dach.DachOcxGetBalken(b, i, &beam)) continue;
        if (beam.pieceCount > 0) {
          // The block is given as an integer holding an address in the module's memory. It must be
          // read before DachOcxFreeSlaps releases the beam.
          const auto* block = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(beam.block));
          const TTimberBlockResult read = ReadTimberBlock(block, beam.blockSize, beam.pieceCount, beam.pieceArray);
          skipped += read.skipped;
          for (const TTimberPolygons& piece : read.pieces)
            for (const std::vector<TVec3>& polygon : piece) {
              TEntityRecord e;
              InitEntityRecord(e, TEntityType::polygon);
              e.npnts = static_cast<std::int16_t>(polygon.size());
              for (std::size_t j = 0; j < polygon.size(); ++j) {
                e.poly[j] = polygon[j];
                e.isln[j] = true;
              }
              e.firstHole = e.lastHole = NilAddress();
              // A polygon that cannot be added is left out of the journal too, and the import goes
              // on with the next.
              if (!AddEntity(e, style, layer)) continue;
              JournalEntityCreated(e);
            }
        }
        // Done for every beam fetched, including one with no pieces.
        dach.DachOcxFreeSlaps(&beam);
      }
      CloseLayerGroup(layer);
    }
    // Also reached when no timber layer could be had, so the former layer returns and the undo
    // step is closed either way.
    MakeLayerCurrent(former, false);
    EndUndoStep(kUndoLabel);
    if (skipped > 0) {
      TShortString line;
      AppendInteger(line, kShortStringMax, skipped);
      AppendText(line, kShortStringMax, " ");
      AppendMessageText(line, kShortStringMax, kSkippedPiecesMessage);
      ShowInfoText(line.View());
    }
  }
  dach.DachOcxSchliessen(&b, &h);
  return result;
}

}  // namespace roof_timber
}  // namespace

// The roof layer of the current zone comes first. Without a zone, or when it has no such layer,
// the first layer of the roof kind in list order is taken; nil means there is none.
TEntityAddress FindRoofLayer() {
  TShortString zone, kind;
  if (GetCurrentZone(zone, kind) && !zone.Empty()) {
    TLayerRecord layer;
    if (FindZoneLayer(layer, zone.View(), LayerKindROF(), false)) return layer.addr;
  }
  TEntityAddress found = NilAddress();
  ForEachListLayer([&](TEntityAddress address, const TLayerRecord& layer) {
    TShortString z, k, suffix;
    if (GetLayerZone(layer, z, 8, k, 8, suffix, 80) && k.View() == LayerKindROF()) found = address;
    // True keeps the walk going, so it stops at the first match.
    return IsNilAddress(found);
  });
  return found;
}

int RoofConstructionCommand(const TRoofTimberRun& run) {
  using namespace roof_timber;
  TOvDach dach(run.roofModule);
  if (!dach.Load()) return kTimberNotLoaded;
  TZeVaduDLL plan(run.planModule);
  if (!plan.Load()) return kTimberNotLoaded;
  if (plan.KvSetUnattended) plan.KvSetUnattended(run.unattended ? 1 : 0);
  THandle h = 0;
  int result = Construct(dach, plan, h);
  if (result == kTimberDone) {
    result = Import(dach, h);
    // Only a completed import asks for the redraw; on other results the key is not sent.
    if (result == kTimberDone && run.pushChar) run.pushChar(kRedrawKey);
  }
  // Must happen inside this function, while dach is still loaded, as its destructor unloads the
  // module on return. A zero h means there is nothing to delete.
  if (h != 0) dach.DachOcxDeleteHandle(&h);
  return result;
}

}  // namespace kv
