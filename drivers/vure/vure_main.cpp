// VURE, the solid modeller. Started by the solid operations command with one argument, its
// parameter file (vure_parameters.h). It opens the drawing file read-only, reads solids A and B by
// address, tessellates them with the system's own face vectorisers, merges vertices closer than
// 10^-epsilon of the largest box size, computes with CGAL and writes the result as a layer file:
// one group of polygons (type 14, user0 101), or for the measures two point attributes on the
// layer, "vure_volflae" (volume, area) and "vure_schwpkt" (the centre of gravity). Its exit code
// tells the command what happened (TExitCode).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "display/faces/face_registration.h"
#include "display/pipeline/vectorise.h"
#include "drivers/vure/solid_booleans.h"
#include "drivers/vure/solid_mesh.h"
#include "drivers/vure/solid_tessellation.h"
#include "drivers/vure/vure_parameters.h"
#include "files/new_drawing.h"
#include "render/faces/face_generators.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_file.h"
#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "platform/files/program_folder.h"
#include "symbols/library/layer_files.h"

namespace kv::vure {
namespace {

constexpr std::int16_t kUserSolidPolygon = 101;
constexpr int kDosReadOnly = 0;  // read access, others not denied: no lock on the drawing

// The face callback is a plain function: the faces go to this mesh.
TSolidMesh* faceSink = nullptr;

void CollectFace(TDisplayContext&, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
                 const TMat4& matrix) {
  if (!faceSink || face.npnts < 3) return;
  std::vector<std::size_t> corners;
  const int n = std::min<int>(face.npnts, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    const TVec3 p = TransformPoint(face.poly[i], matrix);
    corners.push_back(faceSink->points.size());
    faceSink->points.push_back({p.x, p.y, p.z});
  }
  faceSink->faces.push_back(std::move(corners));
}

bool IsSolidType(TEntityType t) {
  switch (t) {
    case TEntityType::polygon:
    case TEntityType::cylin3d:
    case TEntityType::cone3d:
    case TEntityType::torus3d:
    case TEntityType::dome3d:
    case TEntityType::skewbox:
    case TEntityType::slab3d:
    case TEntityType::trunc3d: return true;
    default: return false;
  }
}

// The solid at address as faces: a polygon solid's whole group, or the one round or flat solid.
// False when it cannot be read or is no solid.
bool ReadSolid(std::uint32_t key, const TVureRequest& request, TSolidMesh& mesh) {
  const TEntityAddress address{static_cast<std::int16_t>(key & 0xFFFF), static_cast<std::int16_t>(key >> 16)};
  TEntityRecord e;
  if (!IsValidAddress(address) || !IsSlotUsed(DrawingStore(), address) || !ReadEntity(e, address)) return false;
  if (!IsSolidType(e.type)) return false;
  TDisplayContext ctx;
  faceSink = &mesh;
  const TMat4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  if (e.type == TEntityType::polygon) {
    ReadGroupStart(e);
    const std::int32_t limit = StoreWalkLimit(DrawingStore());
    for (std::int32_t walked = 0; walked < limit; ++walked) {
      if (e.type == TEntityType::polygon) {
        TEntityRecord face = e;
        face.npnts = std::min<std::int16_t>(e.npnts, kMaxPolygonVertices);
        CollectFace(ctx, face, face, 1, 0, false, identity);
      }
      if (e.last || IsNilAddress(e.next)) break;
      if (!ReadEntity(e, e.next)) return false;
    }
  } else {
    faceSink = nullptr;
    TessellateSolid(e, request, mesh);
  }
  faceSink = nullptr;
  return !mesh.faces.empty();
}

// A new store at the work file with one layer, current.
bool OpenWorkDrawing(const std::string& workFile, TEntityAddress& layerAddress) {
  if (CreateDrawingStore(workFile) != 0) return false;
  ResetNewDrawingRecords();
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) return false;
  MakeUniqueLayerName(layer.name);
  if (!WriteLayer(layer)) return false;
  ResetEntityStyle();
  if (!MakeLayerCurrent(layer.addr, false)) return false;
  layerAddress = layer.addr;
  return true;
}

bool AddPointAttribute(TEntityAddress layerAddress, const char* name, double x, double y, double z) {
  TLayerRecord layer;
  if (!ReadLayer(layerAddress, layer)) return false;
  TAttributeRecord a;
  InitAttribute(a, kAttrPoint);
  a.name = TShortString(name);
  a.Pnt = MakeVec(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  if (!AddAttribute(a, layer.attrHead, layer.attrTail)) return false;
  return WriteLayer(layer);
}

bool AddResultPolygons(TEntityAddress layer, const TSolidMesh& result) {
  for (const auto& face : result.faces) {
    TEntityRecord r;
    r.type = TEntityType::polygon;
    const int n = static_cast<int>(std::min<std::size_t>(face.size(), kMaxPolygonVertices));
    for (int i = 0; i < n; ++i) {
      const TPoint& p = result.points[face[i]];
      r.poly[i] = MakeVec(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
      r.isln[i] = true;
    }
    r.npnts = static_cast<std::int16_t>(n);
    r.thick = r.poly[0];
    r.convex = true;
    // Adding clears the user words: the mark goes on after.
    if (!AddEntity(r, CurrentEntityStyle(), layer)) return false;
    r.user0 = kUserSolidPolygon;
    if (!UpdateEntity(r)) return false;
  }
  CloseLayerGroup(layer);
  return true;
}

// The message file beside the program's data, so that the layer file's identification is the
// system's; the texts the file format needs stand in when it cannot be read.
void LoadMessages() {
  const std::string folder = platform::ProgramFolder();
  for (const char* relative : {"/../data/Kavrel9.msg", "/data/Kavrel9.msg", "/Kavrel9.msg"})
    if (LoadMessageList(folder + relative)) return;
  Hooks().messageText = [](int n) -> std::string {
    if (n == 308) return ".LY6";
    if (n == 2172) return "KAVREL - soubor hladiny V";
    return {};
  };
}

// What the modeller tells as it works, on its standard output, which the command shows on its text
// console for any console option but 1.
bool telling = false;
template <typename... T>
void Tell(const char* format, T... values) {
  if (!telling) return;
  std::printf(format, values...);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const char* OperationName(int operation) {
  switch (operation) {
    case kOperationDifference: return "difference A - B";
    case kOperationIntersection: return "intersection of A and B";
    case kOperationUnion: return "union of A and B";
    default: return "volume, area and centre of gravity of A";
  }
}

int Told(int code) {
  Tell("VURE: exit code %d", code);
  return code;
}

int Run(const char* parameterFile) {
  TVureRequest request;
  if (const int code = ReadVureParameters(parameterFile, request); code != kExitDone) return code;
  telling = request.consoleOption != 1;
  Tell("VURE: %s, precision %d, epsilon %d", OperationName(request.operation), request.precision, request.epsilon);
  ResetContext();
  if (!AllocSystemVariables()) return kExitOutOfMemory;
  LoadMessages();
  if (!AllocRecordStores() || AllocPageCachePages(kDefaultCachePages) <= 0) return kExitOutOfMemory;
  RegisterFaceGenerators();
  // The plain faces of the round solids (a cylinder's among them) are the rendering's.
  RegisterPlanFaceGenerators();
  SetStoreOpenMode(kDosReadOnly);
  if (OpenRecordStore(request.drawingFile, DrawingStore()) != kOpenStoreOk) return Told(kExitDrawing);
  TSolidMesh a, b;
  const bool readA = ReadSolid(request.addressA, request, a);
  const bool readB = request.operation == kOperationMeasures || ReadSolid(request.addressB, request, b);
  CloseRecordStoreEx(DrawingStore(), false, false);
  SetStoreOpenMode(2);
  if (!readA) return Told(kExitSolidA);
  if (!readB) return Told(kExitSolidB);
  Tell("VURE: solid A %zu faces, solid B %zu faces", a.faces.size(), b.faces.size());

  const double largest = std::max({LargestBoxSize(a), LargestBoxSize(b), request.largestBox});
  const double tolerance = std::pow(10.0, -request.epsilon) * largest;
  const std::size_t merged = MergeCloseVertices(a, tolerance) + MergeCloseVertices(b, tolerance);
  TSolidMesh result;
  TMeasures measures;
  const int code = request.operation == kOperationMeasures ? SolidMeasures(a, measures)
                                                           : SolidBoolean(request.operation, a, b, result);
  if (code != kExitDone) return Told(code);
  if (request.operation == kOperationMeasures)
    Tell("VURE: volume %g, area %g, centre %g %g %g", measures.volume, measures.area, measures.centre[0],
         measures.centre[1], measures.centre[2]);
  else
    Tell("VURE: result %zu faces, %zu vertices merged", result.faces.size(), merged);

  TEntityAddress layer;
  if (!OpenWorkDrawing(request.workFile, layer)) return Told(kExitNotWritten);
  bool written = request.operation == kOperationMeasures
                     ? AddPointAttribute(layer, "vure_volflae", measures.volume, measures.area, 0) &&
                           AddPointAttribute(layer, "vure_schwpkt", measures.centre[0], measures.centre[1],
                                             measures.centre[2])
                     : AddResultPolygons(layer, result);
  written = written && WriteLayerFile(layer, request.resultFile) == kLayerFileDone;
  CloseRecordStore(DrawingStore(), true);
  if (!written) return Told(kExitNotWritten);
  return Told(merged > 0 ? kExitDoneMerged : kExitDone);
}

}  // namespace
}  // namespace kv::vure

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s parameter-file\n", argv[0]);
    return kv::vure::kExitParameterMissing;
  }
  try {
    return kv::vure::Run(argv[1]);
  } catch (const std::bad_alloc&) {
    return kv::vure::kExitOutOfMemory;
  }
}
