/*
 * Turns the drawing's edge-generating entities into area objects of one loaded module and hands
 * their instances to a second one for preview or export. A run counts the filtered entities, sizes
 * its arrays from the count, then walks them again, with the vectoriser calling FaceCallback
 * between the begin and end of an object. The callback finds its TSceneBuild through
 * ctx.targetData, which must be set before the walk. Instances are deleted before their objects,
 * and both before the modules are unloaded. BuildCurrentLayerVisObject shares the callback but
 * gathers a whole layer into one object.
 */
#include "links/visualisation/ov_visu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <utility>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "database/selection/selection_sets.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/text/codepages.h"
#include "render/hidden/hidden_line_run.h"

namespace kv {
namespace {
namespace ov_visu {

constexpr int kSelectionSet = 9;
constexpr int kAllLayersScope = 1;
// The count of entities divided by this gives how many go by per step of the bar; with the form's
// step of 4, 25 steps make 100.
constexpr int kProgressParts = 25;
constexpr float kAreaAngle = 90.0f;
// These two values are matched against user0 of a generated face: 1 becomes a polygon, 2 an inner
// loop of a later one.
constexpr std::int16_t kFaceKind = 1;
constexpr std::int16_t kOpeningKind = 2;

struct TModuleNames {
  std::string ovVisu = kOvVisuModuleName;
  std::string pvDlg = kPvDlgModuleName;
};
TModuleNames& Names() {
  static TModuleNames names;
  return names;
}

// The view is borrowed and not deleted here, so it has to stay alive until another one or nullptr
// is installed.
TStartOvrinView*& View() {
  static TStartOvrinView* view = nullptr;
  return view;
}

// A growable buffer: asked for n elements of size s it keeps the present one when it holds n or s is
// not positive; otherwise a new one of n x s bytes, the old content not kept.
struct TDynArray {
  std::vector<std::uint8_t> bytes;
  std::int32_t capacity = 0;
  std::uint8_t* Get(std::int32_t n, std::int32_t s) {
    // Capacity counts elements, not bytes, so one buffer must keep to one element size: after 10
    // elements of 4 bytes, a request for 10 of 20 bytes would get the same 40 bytes back.
    if (capacity >= n || s <= 0) return bytes.data();
    bytes.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(s), 0);
    capacity = n;
    return bytes.data();
  }
};

using TMaterial = std::array<std::uint8_t, ovabi::kMaterialSize>;

// What the face callback needs, reached through the display context's target.
struct TSceneBuild {
  TOvVisu* module = nullptr;
  std::int32_t area = 0;
  bool transposed = false;           // the current-layer object: (-x, z, y)
  std::list<TMaterial> materials;  // TMAT_LIST, newest first; a record keeps its address
  // THOLE_LIST: the pending openings' vertices one after the other, and each one's count; kept from
  // face to face rather than made per opening.
  std::vector<float> holeVertices;
  std::vector<std::int32_t> holeCounts;
  void ClearHoles() {
    holeVertices.clear();
    holeCounts.clear();
  }
  TDynArray loopAddresses, loopCounts, outer;
  double min[3], max[3];

  TSceneBuild() { ResetBox(); }
  // An empty box runs from +infinity to -infinity, so the first point sets both ends whatever its
  // sign. A minimum that is still infinite tells the readers of the box that no vertex came.
  void ResetBox() {
    for (int i = 0; i < 3; ++i) {
      min[i] = std::numeric_limits<double>::infinity();
      max[i] = -std::numeric_limits<double>::infinity();
    }
  }
  // The face's point in metres into the vertex (u = v = 0), the box widened by the point as it is.
  void Vertex(const TVec3& p, const TMat4& m, float* out) {
    const TVec3 t = TransformPoint(p, m);
    // Units to metres: 1259.84 units x 0.79375 / 1000 is 1 m.
    const double scale = kMillimetresPerUnit / 1000.0;
    const double xyz[3] = {t.x * scale, t.y * scale, t.z * scale};
    for (int i = 0; i < 3; ++i) {
      min[i] = std::min(min[i], xyz[i]);
      max[i] = std::max(max[i], xyz[i]);
    }
    // The box above is already widened, so it stays in the drawing's axes. Only the vertex is
    // turned: the point (2, 0, 1) m goes out as (-2, 1, 0). Swapping y and z alone would mirror
    // the object; the negated x keeps it right-handed.
    if (transposed) {
      out[0] = static_cast<float>(-xyz[0]);
      out[1] = static_cast<float>(xyz[2]);
      out[2] = static_cast<float>(xyz[1]);
    } else {
      for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(xyz[i]);
    }
    out[3] = 0;
    out[4] = 0;
  }
  // Looks the colour up by its RGB share, not by its palette index. Exact comparison of floats
  // works because equal integers divided by 255 give equal quotients. The reference stays valid as
  // long as the list does, since adding to the front moves no record.
  const TMaterial& MaterialOf(std::int16_t colour) {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(colour, r, g, b);
    const float rgb[3] = {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                          static_cast<float>(b) / 255.0f};
    for (const TMaterial& m : materials)
      if (ovabi::GetFloat(&m[ovabi::kMaterialRed]) == rgb[0] && ovabi::GetFloat(&m[ovabi::kMaterialGreen]) == rgb[1] &&
          ovabi::GetFloat(&m[ovabi::kMaterialBlue]) == rgb[2])
        return m;
    TMaterial m{};
    static constexpr float kAfter[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.2f};
    // The colour fills bytes 0 to 11 and the six fixed values bytes 12 to 35. The lookup above
    // finds the record again only while the red, green and blue offsets name the first three
    // floats.
    for (int i = 0; i < 3; ++i) ovabi::PutFloat(&m[static_cast<std::size_t>(4 * i)], rgb[i]);
    for (int i = 0; i < 6; ++i) ovabi::PutFloat(&m[static_cast<std::size_t>(12 + 4 * i)], kAfter[i]);
    ovabi::PutInt(&m[ovabi::kMaterialTail], 16);
    materials.push_front(m);
    return materials.front();
  }
};

// An opening is only stored; a face is sent with all stored openings as inner loops and then
// empties the store. An opening must therefore arrive before the face it cuts. Other kinds return
// early and leave the pending openings as they are.
void FaceCallback(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t,
                  bool, const TMat4& matrix) {
  auto* build = static_cast<TSceneBuild*>(ctx.targetData);
  if (build == nullptr) return;
  // A negative count becomes 0 and a too large one the maximum, so the loops below stay within
  // that number of points.
  const int n = std::clamp<int>(face.npnts, 0, kMaxPolygonVertices);
  if (face.user0 == kOpeningKind) {
    if (n < 3) return;
    // The offset is kept instead of a pointer because the resize may move the vector; the address
    // is formed from it afterwards.
    const std::size_t at = build->holeVertices.size();
    build->holeVertices.resize(at + static_cast<std::size_t>(n) * ovabi::kVertexFloats);
    for (int i = 0; i < n; ++i)
      build->Vertex(face.poly[i], matrix, &build->holeVertices[at + static_cast<std::size_t>(i) * ovabi::kVertexFloats]);
    build->holeCounts.push_back(n);
    return;
  }
  if (face.user0 != kFaceKind) return;
  if (n >= 3) {
    const TMaterial& material = build->MaterialOf(face.color);
    // Loop 0 is the face itself, so two pending openings make three loops.
    const auto loops = static_cast<std::int32_t>(build->holeCounts.size() + 1);
    auto* addresses = reinterpret_cast<const float**>(build->loopAddresses.Get(loops, sizeof(float*)));
    auto* counts = reinterpret_cast<std::int32_t*>(build->loopCounts.Get(loops, 4));
    std::size_t at = 0;
    for (std::size_t i = 0; i < build->holeCounts.size(); ++i) {
      // Pointers into holeVertices are taken only here, when no opening can be added before the
      // call; growth would leave them dangling. With openings of 4 and 3 points, loop 1 starts at
      // vertex 0 and loop 2 at vertex 4.
      addresses[i + 1] = build->holeVertices.data() + at;
      counts[i + 1] = build->holeCounts[i];
      at += static_cast<std::size_t>(build->holeCounts[i]) * ovabi::kVertexFloats;
    }
    auto* outer = reinterpret_cast<float*>(build->outer.Get(n, ovabi::kVertexSize));
    for (int i = 0; i < n; ++i) build->Vertex(face.poly[i], matrix, outer + 5 * i);
    addresses[0] = outer;
    counts[0] = n;
    std::uint8_t polygon[ovabi::kPolygonSize] = {};
    ovabi::PutInt(polygon + ovabi::kPolygonLoops, loops);
    build->module->lmAreaObjAddPol(build->area, 0, polygon, -1, material.data(), 0, addresses, counts);
  }
  // Openings wait only for the next face: left over before a degenerate face, they are dropped.
  build->ClearHoles();
}

// Types that generate edges yet give no faces to the link.
bool SkippedType(int type) { return (type >= 2 && type <= 10) || type == 13 || type == 15; }

void IdentityMatrix16(float (&m)[16]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r * 4 + c] = r == c ? 1.0f : 0.0f;
}

// The identity reads the same by rows and by columns, so the copy does not depend on the element
// order of TMat4.
TMat4 Identity() {
  TMat4 m;
  float f[16];
  IdentityMatrix16(f);
  std::memcpy(m.m, f, sizeof f);
  return m;
}

// The render flag is cleared for the walk, so the faces come in their ordinary tessellation.
class TRenderFlagHold {
 public:
  TRenderFlagHold() : saved_(Sys().renderFlag) { Sys().renderFlag = 0; }
  // Both runs call Restore themselves; the destructor writes the same saved value again and covers
  // a way out before that call.
  ~TRenderFlagHold() { Restore(); }
  void Restore() { Sys().renderFlag = saved_; }

 private:
  std::uint8_t saved_;
};

void FillScene(std::uint8_t (&scene)[ovabi::kSceneSize]) {
  std::memset(scene, 0, sizeof scene);
  // Two equal bytes form the 16-bit value 65535 in either byte order.
  scene[2] = 0xFF;
  scene[3] = 0xFF;
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the e would become part of the escape.
  static constexpr char kAll[] = "V\x9A" "e";  // "Vše" in CP1250
  // The size of the array includes the closing zero, so the name arrives terminated.
  std::memcpy(scene + ovabi::kSceneName, kAll, sizeof kAll);
}

// The target file of the O2C export, from the program's save dialog; empty when it was left.
std::string AskO2cFile() {
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::save;
  request.filter = kO2cFilter;
  request.defaultExtension = "O2C";
  request.options = platform::kFileDialogOverwritePrompt | platform::kFileDialogPathMustExist;
  std::string name(Sys().drawingName.View());
  // A drawing without a name proposes nothing, rather than a bare extension. The stored name is
  // converted since the dialog works in UTF-8.
  if (!name.empty()) request.fileName = platform::OemToUtf8(name) + ".O2C";
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  return answer.accepted ? answer.fileName : std::string();
}

// Overwrites the run's box with the build's; the infinities of a box without points become 0.
void Widen(TVisualisationRun& run, const TSceneBuild& build) {
  for (int i = 0; i < 3; ++i) {
    run.min[i] = std::isfinite(build.min[i]) ? build.min[i] : 0;
    run.max[i] = std::isfinite(build.max[i]) ? build.max[i] : 0;
  }
}

}  // namespace ov_visu
}  // namespace

using namespace ov_visu;

TOvVisu::TOvVisu(std::string name) { DllName = std::move(name); }

void TOvVisu::BindEntryPoints() {
  Bind(lmBeginAreaObj, "lmBeginAreaObj", true);
  Bind(lmEndAreaObj, "lmEndAreaObj", true);
  Bind(lmAreaObjAddTri, "lmAreaObjAddTri", true);
  Bind(lmAreaObjAddPol, "lmAreaObjAddPol", true);
  Bind(lmMakeIObj, "lmMakeIObj", true);
  Bind(lmDelIObj, "lmDelIObj", true);
  Bind(lmDelObj, "lmDelObj", true);
}

TPvDlg::TPvDlg(std::string name) { DllName = std::move(name); }

void TPvDlg::BindEntryPoints() {
  Bind(ZeigeVorschauDialog, "ZeigeVorschauDialog", true);
  Bind(ExportO2C, "ExportO2C", true);
  Bind(ExportO2C_NoDialog, "ExportO2C_NoDialog", true);
  Bind(ExportO2C_supported, "ExportO2C_supported", true);
}

// The names are read when a run constructs its modules, so a change takes effect from the next run
// on.
void SetVisualisationModuleNames(const std::string& ovVisu, const std::string& pvDlg) {
  Names().ovVisu = ovVisu.empty() ? kOvVisuModuleName : ovVisu;
  Names().pvDlg = pvDlg.empty() ? kPvDlgModuleName : pvDlg;
}

bool O2cExportSupported() {
  TPvDlg module(Names().pvDlg);
  // A module that cannot be loaded counts as one without export support.
  if (!module.Load()) return false;
  const bool supported = TDllCase::CallEntry(module.ExportO2C_supported, std::int16_t{0}) != 0;
  module.Unload();
  return supported;
}

TStartOvrinView* InstallStartOvrinView(TStartOvrinView* view) { return std::exchange(View(), view); }
TStartOvrinView* StartOvrinView() { return View(); }

// The steps depend on their order: both modules loaded, entities counted, objects built, form
// taken down, flag restored, result shown or exported, everything freed. If a module does not
// load, the run comes back with modulesLoaded false and zero counts.
TVisualisationRun BuildVisualisationScene(bool preview) {
  TVisualisationRun run;
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  TEntityFilter filter;
  InitEntityFilter(filter);
  const bool withForm = GetSelectionSet(kSelectionSet).count <= 0;
  if (withForm) {
    SetFilterScope(filter, kAllLayersScope);
  } else {
    SetFilterSelectionSet(filter, kSelectionSet);
  }
  run.formUsed = withForm;

  TFoStartOvrin form;
  TStartOvrinView* view = withForm ? View() : nullptr;
  // Takes the form down on the early return after a failed load. It is declared after form and
  // view, so it is destroyed before them. On the normal way shown is already false and it does
  // nothing.
  struct TFormHold {
    TFoStartOvrin& form;
    TStartOvrinView* view;
    bool withForm;
    ~TFormHold() {
      if (!withForm || !form.shown) return;
      form.position = 100;
      form.shown = false;
      if (view != nullptr) view->Hide(form);
    }
  } hold{form, view, withForm};
  if (withForm) {
    TShortString text;
    AssignMessageText(text, 255, kStartOvrinText);
    form.label = platform::OemToUtf8(text.View());
    form.step = 4;
    form.OnShowStartOvrin();
    form.shown = true;
    if (view != nullptr) view->Show(form);
  }
  // The view may run the message loop in here, so form.cancelled can turn true during a call; the
  // loops test it afterwards.
  const auto pump = [&] {
    if (view != nullptr) view->Update(form);
  };

  TOvVisu visu(Names().ovVisu);
  TPvDlg pv(Names().pvDlg);
  if (!visu.Load() || !pv.Load()) return run;
  run.modulesLoaded = true;

  TSceneBuild build;
  build.module = &visu;
  ctx.targetData = &build;
  TRenderFlagHold renderFlag;
  const TMat4 identity = Identity();

  // Counting pass.
  if (withForm) {
    // OnShowStartOvrin hid the button, so it appears only now that both modules are loaded.
    form.cancelShown = true;
    pump();
  }
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(entity, a); a = NextFilteredEntity(entity, filter)) {
    // A cancel during the count also keeps the building pass from starting; the preview or export
    // branch is then still taken, with 0 instances.
    if (withForm && form.cancelled) break;
    if (!IsEdgeGeneratingType(static_cast<int>(entity.type))) continue;
    ++run.counted;
    if (withForm) pump();
  }

  // Integer division: 100 entities give 4, a step for every fourth one; 60 give 2, and the bar is
  // full after 50; fewer than 25 give 0, so each entity moves it.
  const std::int32_t interval = run.counted / kProgressParts;
  // The count is an upper bound, as skipped types and unusable objects take no slot.
  std::vector<std::uint8_t> instances(static_cast<std::size_t>(run.counted) * ovabi::kInstanceSize);
  std::vector<std::int32_t> objects(static_cast<std::size_t>(run.counted));
  std::uint8_t scene[ovabi::kSceneSize];
  FillScene(scene);
  float matrix[16];
  IdentityMatrix16(matrix);

  std::int32_t stepCounter = 0;
  std::int32_t built = 0;
  // Cancel is tested before the next entity is read, so the entity whose pump brought the click is
  // still built.
  for (TEntityAddress a = FirstFilteredEntity(filter); !(withForm && form.cancelled) && ReadEntity(entity, a);
       a = NextFilteredEntity(entity, filter)) {
    if (!IsEdgeGeneratingType(static_cast<int>(entity.type))) continue;
    if (withForm) {
      if (++stepCounter >= interval && form.position < 100) {
        form.StepIt();
        stepCounter = 0;
      }
      pump();
    }
    // These types were counted, so they have to move the bar before they are passed over.
    if (SkippedType(static_cast<int>(entity.type))) continue;
    // The entity list may have changed between the passes: never beyond the arrays counted.
    if (built >= run.counted) break;
    build.area = 0;
    visu.lmBeginAreaObj(0, kAreaAngle, &build.area);
    // The store is emptied before and after the faces, so no opening passes from one entity to
    // another.
    build.ClearHoles();
    VectoriseEntityFaces(ctx, entity, identity, false, FaceCallback);
    build.ClearHoles();
    std::int32_t object = 0;
    std::uint8_t result[ovabi::kResultSize] = {};
    visu.lmEndAreaObj(build.area, &object, result);
    // An unusable object is deleted at once and built does not advance, which keeps the arrays
    // dense: if the second of three fails, the third takes slot 1.
    if (ovabi::GetInt(result + ovabi::kResultUsable) == 0) {
      if (object != 0) visu.lmDelObj(&object);
      continue;
    }
    objects[static_cast<std::size_t>(built)] = object;
    std::uint8_t* instance = &instances[static_cast<std::size_t>(built) * ovabi::kInstanceSize];
    visu.lmMakeIObj(object, 0, 0, 0, 0, -1, -1, matrix, instance);
    // Has to follow lmMakeIObj, which is given the whole instance to fill.
    ovabi::PutInt(instance + 4, 0);
    ++built;
  }
  run.cancelled = withForm && form.cancelled;
  // A later callback through this context would find null and return.
  ctx.targetData = nullptr;
  if (withForm) {
    // The form goes before the preview or the save dialog opens; clearing shown also leaves hold
    // nothing to do.
    form.position = 100;
    form.shown = false;
    if (view != nullptr) view->Hide(form);
  }
  renderFlag.Restore();
  run.instances = built;
  Widen(run, build);

  if (preview) {
    pv.ZeigeVorschauDialog(built, instances.data(), 1, scene);
  } else {
    // Leaving the dialog skips the export alone; the freeing below still runs.
    const std::string file = AskO2cFile();
    if (!file.empty()) pv.ExportO2C_NoDialog(built, instances.data(), 1, scene, file.c_str());
  }

  // Instances go first because they were made from the objects deleted next. A zero first word
  // marks one that was not made.
  for (std::int32_t i = 0; i < built; ++i) {
    std::uint8_t* instance = &instances[static_cast<std::size_t>(i) * ovabi::kInstanceSize];
    std::int32_t scratch = 0;
    if (ovabi::GetInt(instance) != 0) visu.lmDelIObj(instance, &scratch);
  }
  for (std::int32_t i = 0; i < built; ++i)
    if (objects[static_cast<std::size_t>(i)] != 0) visu.lmDelObj(&objects[static_cast<std::size_t>(i)]);
  visu.Unload();
  pv.Unload();
  return run;
}

bool BuildCurrentLayerVisObject(std::int32_t& object, std::array<std::uint8_t, ovabi::kInstanceSize>& instance,
                                double& xExtent, double& yExtent, double& zExtent) {
  // The outputs are cleared before the module is loaded, so a false return leaves zeros and not
  // the caller's old values.
  object = 0;
  instance.fill(0);
  xExtent = yExtent = zExtent = 0;
  TDisplayContext ctx;
  InitDisplayContext(ctx);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, 0);
  TOvVisu visu(Names().ovVisu);
  if (!visu.Load()) return false;
  TSceneBuild build;
  build.module = &visu;
  build.transposed = true;
  ctx.targetData = &build;
  TRenderFlagHold renderFlag;
  const TMat4 identity = Identity();
  // Opened once before the walk and closed once after it, so the faces of all the layer's entities
  // land in one object.
  visu.lmBeginAreaObj(0, kAreaAngle, &build.area);
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(entity, a); a = NextFilteredEntity(entity, filter)) {
    const int type = static_cast<int>(entity.type);
    if (!IsEdgeGeneratingType(type) || SkippedType(type)) continue;
    VectoriseEntityFaces(ctx, entity, identity, false, FaceCallback);
  }
  ctx.targetData = nullptr;
  std::uint8_t result[ovabi::kResultSize] = {};
  visu.lmEndAreaObj(build.area, &object, result);
  // An unusable object gets no instance: the bytes stay zero, though the function still returns
  // true.
  if (ovabi::GetInt(result + ovabi::kResultUsable) != 0) {
    float matrix[16];
    IdentityMatrix16(matrix);
    visu.lmMakeIObj(object, 0, 0, 0, 0, -1, -1, matrix, instance.data());
  }
  // Testing one axis is enough, since Vertex widens all three together. The box is in the
  // drawing's axes, so zExtent is the height although the vertices carry it as y.
  if (std::isfinite(build.min[0])) {
    xExtent = build.max[0] - build.min[0];
    yExtent = build.max[1] - build.min[1];
    zExtent = build.max[2] - build.min[2];
  }
  renderFlag.Restore();
  visu.Unload();
  return true;
}

}  // namespace kv
