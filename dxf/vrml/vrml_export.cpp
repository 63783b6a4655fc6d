/*
 * Writes the open drawing as a VRML 1.0 scene of coloured faces; the face and slab writers also
 * serve the DXF target, where they give 3DFACE and POLYLINE records. ExportVrmlFile opens a
 * scratch file, makes its writer the current one and runs ExportVrml, which hands each exported
 * entity to WriteVrmlEntity. Slabs go to WriteVrmlSlab, other bodies through the vectoriser to the
 * face callback. Faces of up to four corners are written directly, larger or holed ones are cut by
 * the kernel and return through the piece callbacks. CloseOwnWriterFile puts the scratch file in
 * the target's place only after a complete export.
 */
#include "dxf/vrml/vrml_export.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unistd.h>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/ports/model3d.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/regions/polygon_triangulation.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/vectorise.h"
#include "dxf/dialogs/import_forms.h"
#include "dxf/export/export_state.h"
#include "dxf/ownwriter/face_callbacks.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/number_text.h"
#include "geometry/matrices.h"
#include "platform/files/files.h"

namespace kv {
namespace {
namespace vrml_export {

constexpr std::string_view kHead[] = {"#VRML V1.0 ascii",
                                      "# KAVREL VRML V1.0 export",
                                      " ",
                                      " ",
                                      "Separator",
                                      " ",
                                      "{",
                                      "  NormalBinding",
                                      "  {",
                                      "    value PER_FACE",
                                      "  }",
                                      " ",
                                      " "};

// The value is narrowed to single precision before it becomes text.
std::string Real(double v) { return FloatToText(static_cast<float>(v)).Str(); }

bool HasHoles(const TEntityRecord& e) { return !IsNilAddress(e.firstHole); }

// The layer name the DXF records of the entity carry.
const std::string& LayerNameFor(TDxfWriter& w, const TLayerRecord& layer) {
  // Layers are compared by address, not content: callers that pass the writer's own layer get the
  // name already worked out, and others have it derived again. An empty name becomes "0", the
  // layer every DXF file has. The returned reference is to the writer's field and changes with the
  // next other layer.
  if (&layer != &w.layer) {
    std::string name = DxfLayerName(layer);
    w.layerName = name.empty() ? "0" : name;
  }
  return w.layerName;
}

// The block takes three or four points only, as the index line at its end knows no other count.
// Each block carries its own colour and coordinates, so its indices start again from 0.
void WriteVrmlFaceBlock(TDxfWriter& w, const TEntityRecord& p) {
  const TRgb rgb = GetPaletteRGB(p.color);
  WriteDxfRaw(w, "  Material {");
  WriteDxfRaw(w, "    diffuseColor ");
  // Colour bytes are scaled to the range 0 to 1, so 51 becomes 0.2. The tail closes the Material
  // brace on the same line.
  WriteVrmlVector(w, TVec3{rgb.red / 255.0f, rgb.green / 255.0f, rgb.blue / 255.0f}, " }");
  WriteDxfRaw(w, " Coordinate3");
  WriteDxfRaw(w, " {");
  WriteDxfRaw(w, "  point");
  WriteDxfRaw(w, "  [");
  for (int i = 0; i < p.npnts; ++i) WriteVrmlVector(w, p.poly[i], i + 1 < p.npnts ? "," : "");
  WriteDxfRaw(w, "  ]");
  WriteDxfRaw(w, " }");
  WriteDxfRaw(w, " IndexedFaceSet");
  WriteDxfRaw(w, " {");
  WriteDxfRaw(w, "  coordIndex");
  WriteDxfRaw(w, "  [");
  // The -1 ends a face in the index list.
  WriteDxfRaw(w, p.npnts == 3 ? "   0,1,2,-1" : "   0,1,2,3,-1");
  WriteDxfRaw(w, "  ]");
  WriteDxfRaw(w, " }");
}

void WriteDxf3dFace(TDxfWriter& w, const TEntityRecord& p, const std::string& layerName) {
  WriteDxfKeyword(w, 0, dxfkw::k3dFace);
  WriteDxfEntityHeader(w, layerName, p);
  std::int32_t invisible = 0;
  for (int i = 0; i < 4; ++i) {
    // A 3DFACE needs four corners, so a triangle repeats its last one: for i = 3 the index is
    // min(3, 2) = 2.
    const int v = std::min(i, p.npnts - 1);
    WriteDxfPoint(w, 10 + i, p.poly[v]);
    // Each bit hides one edge: with edges 0 and 2 off the value is 1 + 4 = 5.
    if (i < p.npnts && !p.isln[i]) invisible |= 1 << i;
  }
  // A triangle's fourth edge is its third corner over again: nothing to draw.
  if (p.npnts == 3) invisible |= 8;
  WriteDxfInteger(w, 70, invisible);
}

// The slab as one closed polyline with elevation and thickness.
void WriteDxfSlabPolyline(TDxfWriter& w, const TEntityRecord& slab, const std::string& layerName) {
  WriteDxfKeyword(w, 0, dxfkw::kPolyline);
  WriteDxfEntityHeader(w, layerName, slab);
  WriteDxfReal(w, 38, true, 3, slab.poly[0].z);
  // The stored thickness is the height of the top, whereas group 39 wants a length: a top at 106
  // over a base at 10 gives 96.
  WriteDxfReal(w, 39, true, 0, double(slab.thick.z) - slab.poly[0].z);
  // Group 66 announces the vertex records that follow, and the 1 in group 70 closes the polyline.
  // The vertices run until SEQEND.
  WriteDxfInteger(w, 66, 1);
  WriteDxfInteger(w, 70, 1);
  for (int i = 0; i < slab.npnts; ++i) {
    WriteDxfKeyword(w, 0, dxfkw::kVertex);
    WriteDxfString(w, 8, layerName);
    WriteDxfPoint(w, 10, slab.poly[i], false);
  }
  WriteDxfKeyword(w, 0, dxfkw::kSeqEnd);
  WriteDxfString(w, 8, layerName);
}

// The outline with its holes cut by the kernel into pieces of at most four vertices.
template <class Piece>
void KernelPieces(TDxfWriter& w, const TEntityRecord& e, Piece&& piece) {
  // The clamp keeps the flags within their array; fewer than three vertices enclose nothing.
  const int n = std::clamp<int>(e.npnts, 0, kMaxPolygonVertices);
  if (n < 3 || w.Stopped()) return;
  std::int32_t holeCount = 0, total = 0;
  // The kernel wants the number of holes and the total of points when the polygon is set up,
  // before any hole is added.
  CountPolygonPoints(e, holeCount, total);
  std::uint8_t flags[kMaxPolygonVertices];
  for (int i = 0; i < n; ++i) flags[i] = e.isln[i] ? 1 : 0;
  TSolidKernelPort& kernel = SolidKernelPort();
  std::int32_t handle = 0;
  if (!kernel.KernInitPolygon(handle, e.poly, flags, static_cast<std::uint16_t>(n),
                              static_cast<std::uint16_t>(holeCount), static_cast<std::uint16_t>(total)))
    return;
  bool sound = true;
  if (HasHoles(e))
    ForEachHole(RecordStoreOf(e), e.firstHole, [&](const TEntityRecord& hole) {
      const int m = std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices);
      std::uint8_t holeFlags[kMaxPolygonVertices];
      for (int i = 0; i < m; ++i) holeFlags[i] = hole.isln[i] ? 1 : 0;
      sound = kernel.KernAddHoleToPolygon(handle, hole.poly, holeFlags, static_cast<std::uint16_t>(m));
      return sound;
    });
  // The steps hang together: after a refused hole the holes are not removed and no faces are
  // enumerated, so no half-cut outline is written. The polygon is freed all the same.
  sound = sound && kernel.KernRemoveHoles(handle);
  if (sound)
    kernel.EnumerateSolidFaces(
        [&](std::uint16_t count, const TVec3* points, const std::uint8_t* edgeFlags) {
          if (count < 1 || count > kMaxPolygonVertices || points == nullptr) return;
          piece(count, points, edgeFlags);
        },
        handle, 4);
  kernel.KernFreePolygon(handle);
}

// An empty total counts as finished, and the result stops at 100 even if more entities come than
// were counted. One of three gives 33, two of three 67.
int Percent(std::int64_t done, std::int64_t total) {
  return total > 0 ? static_cast<int>(std::min<std::int64_t>(std::llround(double(done) * 100 / double(total)), 100))
                   : 100;
}

}  // namespace vrml_export
}  // namespace

void WriteVrmlVector(TDxfWriter& w, const TVec3& v, std::string_view tail) {
  using vrml_export::Real;
  std::string line = "   " + Real(v.x) + " " + Real(v.y) + " " + Real(v.z);
  line += tail;
  WriteDxfRaw(w, line);
}

bool IsOwnWriterLayerExported(const TDxfWriter& w, const TLayerRecord& layer) {
  return layer.Visible || !w.visibleLayersOnly;
}

std::int64_t CountVrmlEntities(const TDxfWriter& w) {
  std::int64_t total = 0;
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  // The walk is bounded by the layer count as well as by the end of the chain, so a chain leading
  // back into itself still ends. A negative entity count is taken as 0.
  for (int i = 0; i <= DrawingState().layerCount && !IsNilAddress(at) && ReadLayer(at, layer); ++i) {
    if (IsOwnWriterLayerExported(w, layer)) total += std::max<std::int32_t>(layer.cnt, 0);
    at = layer.next;
  }
  return total;
}

void WriteVrmlFace(TDxfWriter& w, const TEntityRecord& polygon, const TLayerRecord& layer) {
  using namespace vrml_export;
  if (w.Stopped() || polygon.npnts < 3) return;
  if (polygon.npnts <= 4 && !HasHoles(polygon)) {
    if (w.target == TOwnWriterTarget::vrml) {
      WriteVrmlFaceBlock(w, polygon);
    } else {
      WriteDxf3dFace(w, polygon, LayerNameFor(w, layer));
    }
    return;
  }
  KernelPieces(w, polygon, [&](std::uint16_t count, const TVec3* points, const std::uint8_t* flags) {
    OwnWriterPolygonPieceCallback(count, points, flags, polygon);
  });
}

void WriteVrmlSlab(TDxfWriter& w, const TEntityRecord& slab, const TLayerRecord& layer) {
  using namespace vrml_export;
  const int n = slab.npnts;
  if (w.Stopped() || n < 3 || n > kMaxPolygonVertices) return;
  if (n <= 4 && !HasHoles(slab)) {
    // The thickness is a point above the first vertex, so the difference is the way from base to
    // top: (0, 0, 106) less (0, 0, 10) gives (0, 0, 96).
    const TVec3 extrusion = SubVec(slab.thick, slab.poly[0]);
    // The copy keeps colour and layer but becomes a plain polygon without links to the slab's
    // child records.
    TEntityRecord face = slab;
    face.type = TEntityType::polygon;
    face.hatched = false;
    face.firstHole = face.lastHole = NilAddress();
    face.attrHead = face.attrTail = NilAddress();
    WriteVrmlFace(w, face, layer);
    // The same copy serves for base and top, so the base has to be written before its points are
    // moved.
    for (int i = 0; i < n; ++i) face.poly[i] = AddVec(slab.poly[i], extrusion);
    WriteVrmlFace(w, face, layer);
    for (int i = 0; i < n; ++i) {
      // An edge that is switched off gets no side face. The next corner wraps round: with four
      // corners, edge 3 runs from corner 3 to corner 0.
      if (!slab.isln[i]) continue;
      const TVec3& a = slab.poly[i];
      const TVec3& b = slab.poly[(i + 1) % n];
      TEntityRecord side = face;
      side.npnts = 4;
      side.poly[0] = a;
      side.poly[1] = b;
      side.poly[2] = AddVec(b, extrusion);
      side.poly[3] = AddVec(a, extrusion);
      // The copy still carries the slab's edge flags, which do not fit the four edges of a side.
      for (int k = 0; k < 4; ++k) side.isln[k] = true;
      WriteVrmlFace(w, side, layer);
    }
    return;
  }
  // A VRML file takes no DXF records: there such a slab is cut into pieces like any other.
  if ((slab.user0 == kSlabPolylineKindA || slab.user0 == kSlabPolylineKindB) && w.target == TOwnWriterTarget::dxf) {
    // Only slabs with more than four corners or with holes come this far; the smaller ones have
    // left as faces above.
    WriteDxfSlabPolyline(w, slab, LayerNameFor(w, layer));
    return;
  }
  KernelPieces(w, slab, [&](std::uint16_t count, const TVec3* points, const std::uint8_t* flags) {
    OwnWriterSlabPieceCallback(count, points, flags, slab);
  });
}

void WriteVrmlEntity(TDxfWriter& w, const TLayerRecord& layer, const TEntityRecord& entity) {
  if (w.Stopped()) return;
  // These types have no faces to give, so they are turned away before a context is set up.
  switch (entity.type) {
    case TEntityType::line:
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::pt:
    case TEntityType::chars:
    case TEntityType::line3:
    case TEntityType::disTxt:
    case TEntityType::property:
      return;
    case TEntityType::slab3d:
      // The layer is copied into the writer and that copy is passed on, which lets LayerNameFor
      // recognise it and use the name set here.
      w.layer = layer;
      w.layerName = DxfLayerName(layer);
      if (w.layerName.empty()) w.layerName = "0";
      return WriteVrmlSlab(w, entity, w.layer);
    default:
      break;
  }
  w.layer = layer;
  w.layerName = DxfLayerName(layer);
  if (w.layerName.empty()) w.layerName = "0";
  // The mesh lists are open only while this one entity is vectorised, so nothing is carried over
  // to the next.
  OpenMeshLists(w.mesh);
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  ctx.hatching = 0;
  ctx.attributeTexts = 0;
  // The callback finds the writer through this pointer; hatching and attribute texts are switched
  // off because only faces are wanted.
  ctx.targetData = &w;
  TMat4 identity;
  SetIdentity(identity);
  VectoriseEntityFaces(ctx, entity, identity, false, &OwnWriterFaceCallback);
  CloseMeshLists(w.mesh);
}

void ExportVrml(TDxfWriter& w) {
  using namespace vrml_export;
  const std::int64_t total = CountVrmlEntities(w);
  OpenDxfProgressForm();
  Tanzeige& form = DxfProgressForm();
  form.caption = MessageText(kVrmlProgressCaption);
  form.labelsHidden = true;
  form.maximum = 100;
  UpdateDxfProgressForm("", 0);
  for (const std::string_view line : kHead) WriteDxfRaw(w, line);

  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, w.visibleLayersOnly ? 1 : 2);
  std::int64_t count = 0;
  int shown = -1;
  auto shownAt = std::chrono::steady_clock::now();
  TEntityRecord entity;
  TLayerRecord layer;
  TEntityAddress layerAt = NilAddress();
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a) && !w.Stopped();) {
    if (!ReadEntity(entity, a)) break;
    const TEntityAddress next = NextFilteredEntity(entity, filter);
    // The layer is read again only when it changes. The remembered address moves on only after a
    // successful read, so entities of an unreadable layer fail the next test and are not written
    // with the layer before.
    if (AddressKey(entity.layer) != AddressKey(layerAt) && ReadLayer(entity.layer, layer)) layerAt = entity.layer;
    if (AddressKey(entity.layer) == AddressKey(layerAt) && IsOwnWriterLayerExported(w, layer)) {
      // Wall dimensions give the model nothing but the lines of their 2D parts: they are left to
      // the vectoriser, which has no faces for them.
      WriteVrmlEntity(w, layer, entity);
    }
    // Passed-over entities count too, so the bar keeps moving.
    ++count;
    const int percent = Percent(count, total);
    const auto now = std::chrono::steady_clock::now();
    // The form is refreshed when the percentage changes or after 100 ms, so that in a large
    // drawing, where one percent takes long, the cancel button is still noticed.
    if (percent != shown || now - shownAt >= std::chrono::milliseconds(100)) {
      shown = percent;
      shownAt = now;
      UpdateDxfProgressForm("", percent);
      SetInputLineText(MessageText(kOwnWriterProgressMessage) + std::to_string(percent) +
                       MessageText(kOwnWriterPercentMessage));
      if (DxfProgressCancelled()) w.cancelled = true;
    }
    a = next;
  }
  // Closes the brace that the head opened.
  WriteDxfRaw(w, "}");
  CloseDxfProgressForm();
}

std::string OwnWriterScratchName(std::string_view target) {
  // For process 1234 the target plan.wrl gives plan.wrl.kv1234~. The name lies in the target's
  // folder, so the final move is a rename in place, and two running programs do not share a
  // scratch file.
  return std::string(target) + ".kv" + std::to_string(static_cast<long>(getpid())) + "~";
}

bool OpenOwnWriterFile(TDxfWriter& w, std::string_view target) {
  const std::string scratch = OwnWriterScratchName(target);
  DeleteFileByName(scratch);
  w.channel = TFileChannel{};
  const std::int16_t status = CreateFileChannel(w.channel, scratch, false);
  if (status != kChannelOk) {
    // The message names the target, which the user chose, and not the scratch file.
    EditDisplayPort().FormatFileErrorText(LastDosError() != 0 ? LastDosError() : status, target);
    return false;
  }
  return true;
}

bool CloseOwnWriterFile(TDxfWriter& w, std::string_view target) {
  const std::string scratch = OwnWriterScratchName(target);
  // A cancelled export is thrown away, so its remaining text is not written out. An error from
  // closing counts only if none came earlier, which keeps the first cause.
  if (!w.cancelled) FlushDxfWriter(w);
  const std::int16_t closed = CloseFileChannel(w.channel);
  if (w.error == 0 && closed != kChannelOk) w.error = closed;
  if (w.error != 0 || w.cancelled) {
    DeleteFileByName(scratch);
    return false;
  }
  if (!platform::MoveFile(OemNameToSystem(scratch), OemNameToSystem(target), true)) {
    // The clamp fits the error into 16 bits and keeps it from being 0, which would read as
    // success.
    w.error = static_cast<std::int16_t>(std::clamp<std::int32_t>(platform::LastFileError(), 1, 32767));
    DeleteFileByName(scratch);
    return false;
  }
  return true;
}

bool ExportVrmlFile(const std::string& fileName) {
  TDxfWriter w;
  w.target = TOwnWriterTarget::vrml;
  LoadDxfKeywords(w);
  const TDxfMoveVector& move = DxfMoveVector();
  if (move.on) {
    w.move[0] = move.x;
    w.move[1] = move.y;
    w.move[2] = move.z;
  }
  if (!OpenOwnWriterFile(w, fileName)) return false;
  // The former writer is remembered and put back before the file is closed, because w is a local
  // variable that the pointer must not outlive.
  TDxfWriter* const saved = CurrentDxfWriter();
  CurrentDxfWriter() = &w;
  w.divisor = 32;
  ShowInfoMessage(kVrmlStartMessage);
  ExportVrml(w);
  CurrentDxfWriter() = saved;
  const bool written = CloseOwnWriterFile(w, fileName);
  // A cancel is the user's own wish, so it brings no error message and waits for no key.
  if (!written && !w.cancelled) {
    ShowInfoMessage(kOwnWriterFailedMessage);
    ShowMessageAndWaitKey(true);
  }
  ShowInfoMessage(kVrmlDoneMessage);
  return written;
}

}  // namespace kv
