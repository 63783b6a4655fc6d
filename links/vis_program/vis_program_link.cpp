/*
 * Sends the visible layers of the drawing to the visualisation program, and reads the names in the
 * program's material tree back into the texture settings file. For a send, VectoriseEntityFaces
 * passes each face to FaceCallback, which finds the shared TSceneSend through ctx.targetData and
 * adds a polygon to the part for the face's colour. The parts of a layer are then named, grouped
 * and at the end inserted into the world. Both commands need a texture file name first, then a
 * reachable program, and Open before other scene calls. Program errors are exceptions, so the
 * form, the render flag and the target pointer are restored by destructors.
 */
#include "links/vis_program/vis_program_link.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "links/vis_program/vis_program.h"
#include "links/visualisation/ov_visu.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files/ini_file.h"
#include "platform/text/codepages.h"
#include "render/hidden/hidden_line_run.h"

namespace kv {
namespace {
namespace vis_program_link {

constexpr int kAllLayersScope = 1;
// Matches the form's step of 4: 25 steps of 4 fill the bar to 100.
constexpr int kProgressParts = 25;
// This and the next value are compared with user0 of a face in FaceCallback; faces of other kinds
// are passed over.
constexpr std::int16_t kFaceKind = 1;
constexpr std::int16_t kOpeningKind = 2;
constexpr int kTextureFolderSlot = 22;
constexpr int kCaptionText = 1000;
constexpr std::size_t kNameLimit = 129;
constexpr std::size_t kTextureLimit = 256;
constexpr std::int32_t kObjectKind = 113;
constexpr std::int32_t kStateEnd = 31;
constexpr std::int32_t kRefreshValue = 0x40000;
constexpr double kMetresPerUnit = kMillimetresPerUnit / 1000.0;
constexpr float kPi = 3.14159265f;

// The program's own configuration numbers, sent as they stand.
constexpr std::int32_t kConfigValues[] = {197409, 197598, 197445, 198512, 198513, 198441, 198442,
                                          198432, 196732, 196733, 196734, 196735, 198183};
constexpr std::int32_t kConfigItems[] = {1793, 1841, 1807, 1812, 1818, 1800, 1810, 1816, 1817, 1815};

std::string Text(std::int16_t n) { return MessageText(n); }
// Texts of the core (OEM) as the program takes them, cut to the program's
// length.
std::string Wide(std::string_view oem, std::size_t limit) {
  // The limit counts OEM characters before conversion, so the cut cannot split a UTF-8 sequence,
  // but the result may have more bytes than the limit.
  return platform::OemToUtf8(oem.substr(0, std::min(oem.size(), limit)));
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}
// The view spans the whole fixed-size field, so the name needs no terminator; the padding at its
// end is trimmed off.
std::string LayerName(const TLayerRecord& layer) { return Trimmed(std::string_view(layer.name, kLayerNameSize)); }

// The start form while a command runs; it goes when the command ends, also by
// an exception.
class TFormRun {
 public:
  explicit TFormRun(std::int16_t label) : view_(StartOvrinView()) {
    form.label = platform::OemToUtf8(Text(label));
    form.step = 4;
    form.barShown = false;
  }
  ~TFormRun() { Hide(); }
  // The form is filled in completely before the view sees it. Without a view the flags are still
  // set, and the command runs on.
  void Show() {
    form.OnShowStartOvrin();
    form.cancelShown = true;
    form.shown = true;
    if (view_ != nullptr) view_->Show(form);
  }
  void SetLabel(std::int16_t label) {
    form.label = platform::OemToUtf8(Text(label));
    Pump();
  }
  // The message loop between steps: true while the user has not cancelled.
  bool Pump() {
    if (form.shown && view_ != nullptr) view_->Update(form);
    return !form.cancelled;
  }
  // Runs twice in a finished send, once from finish and once from the destructor; the shown flag
  // makes the second call do nothing.
  void Hide() {
    if (!form.shown) return;
    form.shown = false;
    if (view_ != nullptr) view_->Hide(form);
  }
  TFoStartOvrin form;

 private:
  TStartOvrinView* view_;
};

// The program, or the message that it is missing (nothing is sent then).
TVisProgram* ReachProgram() {
  TVisProgram* program = VisProgram();
  if (program != nullptr && program->Available()) return program;
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(Text(kVisMissingText)), LoadResourceText(kCaptionText),
                                  platform::kMbOk | platform::kMbIconWarning);
  return nullptr;
}

// A1, A2 when the window is not attached, A3(0), A4.
std::int32_t Open(TVisProgram& program) {
  if (program.WindowFlag() == 0) program.AttachWindow(0, -1, 0);
  program.SetState(0);
  // The state steers both commands: a send asks about the present scene when it is not 0, and the
  // material tree is read only when it is not 0.
  return program.State();
}

void Configure(TVisProgram& program) {
  program.ConfigurePairs({{0, 0}, {1, 0}});
  for (std::int32_t v : kConfigValues) program.ConfigureValue(v);
  program.ConfigurePairs({{3, 0}, {65540, 0}, {131076, 0}});
  for (std::int32_t n : kConfigItems) program.ConfigureItem(1, n, 0, 0);
}

// Rows of whole numbers, as SetMatrix takes them. Row 3 holds the position, which the layer groups
// fill in.
struct TIdentity {
  std::int32_t m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// What the face callback needs, reached through the display context's target.
struct TSceneSend {
  TVisProgram* program = nullptr;
  // One part per colour number, replaced by new ones for each layer.
  std::array<TVisObject, kVisColours> parts;
  std::array<bool, kVisColours> used{};
  // Points to the table of the running send, which is refilled in place for each layer, so the
  // pointer stays good.
  const TVisColourTable* colours = nullptr;
  // The key is the colour value as the program gave it back. A list is used safely with the
  // references MaterialOf returns, because adding at the front does not move existing entries.
  std::list<std::pair<std::int32_t, TVisObject>> materials;  // TMAT_LIST, newest first
  // Openings wait here until the face they belong to arrives.
  std::vector<std::vector<TVisVertex>> holes;                // THOLE_LIST
  std::vector<TVisVertex> vertices;                          // the shared array, grown as needed
  // The box in metres around all points converted since ResetBox, openings included; its centre
  // places the layer group.
  double min[3], max[3];

  // Starts inside out, so the first point sets both limits. A layer without points keeps infinite
  // limits, which the send tests for.
  void ResetBox() {
    for (int i = 0; i < 3; ++i) {
      min[i] = std::numeric_limits<double>::infinity();
      max[i] = -std::numeric_limits<double>::infinity();
    }
  }
  // Converts a point to metres and also widens the box, so it must be called only for points that
  // are sent.
  TVec3 Metres(const TVec3& p, const TMat4& m) {
    const TVec3 t = TransformPoint(p, m);
    const double xyz[3] = {t.x * kMetresPerUnit, t.y * kMetresPerUnit, t.z * kMetresPerUnit};
    for (int i = 0; i < 3; ++i) {
      min[i] = std::min(min[i], xyz[i]);
      max[i] = std::max(max[i], xyz[i]);
    }
    return {static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
  }
  const TVisObject& MaterialOf(std::int16_t colour) {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(colour, r, g, b);
    // Red is in the lowest byte: r = 255, g = 128, b = 0 gives 255 + 32768 = 33023.
    const std::int32_t value = r + 256 * g + 65536 * b;
    for (const auto& [known, material] : materials)
      if (known == value) return material;
    const TVisObject material = program->NewMaterial();
    program->SetColour(material, value);
    // The value read back, not the one sent, becomes the diffuse colour and the key in the list.
    const std::int32_t back = program->Colour(material);
    program->SetDiffuse(material, back);
    program->SetAmbient(material, 0.2);
    program->SetSpecular(material, 0.4);
    program->SetShininess(material, 0.4f);
    program->SetTransparency(material, 0);
    program->SetMaterialFlags(material, 17);
    materials.emplace_front(back, material);
    return materials.front().second;
  }
};

// The face's normal in world directions, or false when its vertices are all in
// one line.
bool FaceNormal(const TEntityRecord& face, int n, const TMat4& m, TVec3& normal) {
  // Tries the corners in turn, and the first whose sides are not in line decides the normal. For a
  // = (1,0,0), b = (0,0,0), c = (0,1,0) the product is (0,0,-1), so a clockwise corner seen from
  // above points down.
  for (int i = 0; i < n; ++i) {
    const TVec3& a = face.poly[i % n];
    const TVec3& b = face.poly[(i + 1) % n];
    const TVec3& c = face.poly[(i + 2) % n];
    const double cb[3] = {double(c.x) - b.x, double(c.y) - b.y, double(c.z) - b.z};
    const double ab[3] = {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
    const TVec3 cross{static_cast<float>(cb[1] * ab[2] - cb[2] * ab[1]),
                      static_cast<float>(cb[2] * ab[0] - cb[0] * ab[2]),
                      static_cast<float>(cb[0] * ab[1] - cb[1] * ab[0])};
    // A fourth component of 0 transforms the vector as a direction, without the matrix's
    // translation.
    const TVec4 d = TransformVec4(cross, 0, m);
    const double w[3] = {d.x * kMetresPerUnit, d.y * kMetresPerUnit, d.z * kMetresPerUnit};
    const double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (length > 1e-6) {
      normal = {static_cast<float>(w[0] / length), static_cast<float>(w[1] / length),
                static_cast<float>(w[2] / length)};
      return true;
    }
  }
  return false;
}

// The loop's vertices in metres with u and v (0 without a normal).
std::vector<TVisVertex> Loop(TSceneSend& send, const TEntityRecord& face, int n, const TMat4& m, double scale,
                             bool& withNormal) {
  TVec3 normal{};
  withNormal = FaceNormal(face, n, m, normal);
  std::vector<TVisVertex> loop(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TVec3 p = send.Metres(face.poly[i], m);
    TVisVertex& v = loop[static_cast<std::size_t>(i)];
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    if (withNormal) VisTextureUV(normal, scale, p.x, p.y, p.z, v.u, v.v);
  }
  return loop;
}

void FaceCallback(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t,
                  bool, const TMat4& matrix) {
  // Openings come before their face: they are collected and sent with the next face of kind
  // kFaceKind. The target pointer is tested because it is null outside a send.
  auto* send = static_cast<TSceneSend*>(ctx.targetData);
  if (send == nullptr) return;
  // Keeps the count within the face's vertex array, whatever the record says.
  const int n = std::clamp<int>(face.npnts, 0, kMaxPolygonVertices);
  bool withNormal = false;
  if (face.user0 == kOpeningKind) {
    if (n > 2) send->holes.push_back(Loop(*send, face, n, matrix, 1.0, withNormal));
    return;
  }
  if (face.user0 != kFaceKind) return;
  if (n > 2) {
    TVisProgram& program = *send->program;
    const TVisObject material = send->MaterialOf(face.color);
    std::string texture;
    double scale = 1.0;
    if (face.color >= 0 && face.color < kVisColours) {
      texture = (*send->colours)[static_cast<std::size_t>(face.color)].texture;
      scale = (*send->colours)[static_cast<std::size_t>(face.color)].scale;
    }
    std::vector<TVisVertex> loop = Loop(*send, face, n, matrix, scale, withNormal);
    // Without a normal the vertices have no texture coordinates, so the face gets its material but
    // no texture.
    if (!withNormal) texture.clear();
    if (send->vertices.size() < loop.size()) send->vertices.resize(loop.size());
    std::copy(loop.begin(), loop.end(), send->vertices.begin());
    // A colour outside the table goes to the first or last part, with no texture and scale 1, but
    // its material still comes from its own palette colour.
    const auto colour = static_cast<std::size_t>(std::clamp<int>(face.color, 0, kVisColours - 1));
    const TVisObject& part = send->parts[colour];
    send->used[colour] = true;
    // The polygon goes before its openings, which are numbered from 1.
    program.AddPolygon(part, static_cast<std::int16_t>(n), loop);
    std::int32_t k = 0;
    for (const std::vector<TVisVertex>& hole : send->holes)
      program.AddOpening(part, ++k, static_cast<std::int32_t>(hole.size()), hole);
    program.SetPartMaterial(part, -1, material, Wide(texture, kTextureLimit));
  }
  // Cleared even when the face had too few vertices, so its openings cannot end up in the next
  // face.
  send->holes.clear();
}

// These types count towards the progress bar but send no faces.
bool SkippedType(int type) { return (type >= 2 && type <= 10) || type == 13 || type == 15; }

// Holds the global render flag at 0 while it lives and puts the old value back, also when a
// program call throws.
class TRenderFlagHold {
 public:
  TRenderFlagHold() : saved_(Sys().renderFlag) { Sys().renderFlag = 0; }
  ~TRenderFlagHold() { Sys().renderFlag = saved_; }

 private:
  std::uint8_t saved_;
};

// The stored name is OEM text and must be converted before the file system sees it.
platform::TIniFile LoadTextureFile(const std::string& name) {
  platform::TIniFile file;
  file.Load(OemNameToSystem(name));
  return file;
}

// Walks one node of the material tree; the names of leaves go into the file.
int WalkTree(TVisProgram& program, const TVisObject& node, platform::TIniFile& file, int depth) {
  // The tree is the program's: a loop in it must not hang the command.
  if (node.empty() || depth > 64) return 0;
  int written = 0;
  const std::int32_t count = program.TreeCount(node);
  // The program numbers a node's items from 1.
  for (std::int32_t i = 1; i <= count; ++i) {
    const TVisTreeItem item = program.TreeItem(node, i);
    if (item.folder) {
      written += WalkTree(program, item.children, file, depth + 1);
      continue;
    }
    // The last two fields of the path are the section and the colour number, as in the part names
    // the send builds. "root|Wood|12" has bars at 4 and 9 and gives section "Wood" and key
    // "Farbe12"; "Wood|12" has one bar only and is skipped.
    const std::size_t last = item.path.rfind('|');
    if (last == std::string::npos || last == 0) continue;
    const std::size_t before = item.path.rfind('|', last - 1);
    if (before == std::string::npos) continue;
    const std::string number = item.path.substr(last + 1);
    const std::string section = item.path.substr(before + 1, last - before - 1);
    if (number.empty() || section.empty() || item.names.empty()) continue;
    std::string name = item.names.front();
    // Keeps the name from its first '>' on, that sign included: "Oak>Dark" becomes ">Dark". A name
    // that begins with '>' or has none stays whole.
    const std::size_t gt = name.find('>');
    if (gt != std::string::npos && gt != 0) name = name.substr(gt);
    if (file.WriteString(VisFileSafeName(platform::Utf8ToOem(section)),
                         "Farbe" + VisFileSafeName(platform::Utf8ToOem(number)),
                         VisFileSafeName(platform::Utf8ToOem(name))))
      ++written;
  }
  return written;
}

void VisColourSettingsImpl(const platform::TIniFile& file, std::string_view section, TVisColourTable& table) {
  for (int n = 0; n < kVisColours; ++n) {
    TVisColourEntry& e = table[static_cast<std::size_t>(n)];
    // A colour without an entry gets a name of its own, such as "Dummy7" for colour 7.
    e.texture = file.ReadString(section, "Farbe" + std::to_string(n), "Dummy" + std::to_string(n));
    if (e.texture.size() > 255) e.texture.resize(255);
    const std::string scale = file.ReadString(section, "Skalierung" + std::to_string(n), "1");
    // Zero must not pass, because VisTextureUV divides by 0.4 times the scale.
    double value = 1;
    // A scale that is no number (or none the faces can use) counts as 1.
    if (ParseDouble(Trimmed(scale), value) || !std::isfinite(value) || value == 0) value = 1;
    e.scale = value;
  }
}

// Uses a save dialog, so the name of a file that does not exist yet can be given; only its folder
// must exist. Cancelling returns an empty name and leaves the stored option as it was.
std::string VisTextureFileSettingImpl() {
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::save;
  request.title = platform::OemToUtf8(Text(kVisTextureTitle));
  request.defaultExtension = "KVT";
  request.filter = platform::OemToUtf8(Text(kVisTextureFilter)) + " (*.KVT)|*.KVT";
  request.filterIndex = 1;
  request.initialFolder = platform::OemToUtf8(GetPath(kTextureFolderSlot));
  request.options = platform::kFileDialogPathMustExist;
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  if (!answer.accepted || answer.fileName.empty()) return {};
  const std::string name = platform::Utf8ToOem(answer.fileName);
  WriteOptionString(kVisOptionSection, kVisOptionKey, name);
  return name;
}

// Asks the user only while no name is stored. An empty result means the dialog was cancelled, and
// both commands then stop.
std::string LookUpVisTextureFileImpl() {
  const std::string stored = ReadOptionString(kVisOptionSection, kVisOptionKey);
  return stored.empty() ? VisTextureFileSetting() : stored;
}

// Cuts the text at the first control character, so that a line break cannot start a new line in
// the settings file: "Oak\nDark" becomes "Oak". The unsigned cast keeps OEM letters above 0x7F,
// which would be negative as signed characters.
std::string VisFileSafeNameImpl(std::string_view name) {
  const auto end =
      std::find_if(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  return std::string(name.begin(), end);
}

// Turns the point by c about the z axis, tilts it by b and divides by 0.4 * scale, so u and v grow
// by 1 per 0.4 metres at scale 1. For a normal of (0,0,1), c is -pi/2 and b is -pi, which leaves u
// = y / 0.4 and v = x / 0.4: the point (0.8, 0.4, 0) gets u = 1 and v = 2.
void VisTextureUVImpl(const TVec3& normal, double scale, double x, double y, double z, double& u, double& v) {
  const double nx = normal.x, ny = normal.y, nz = normal.z;
  const double pi = kPi;
  double a = 0;
  if (std::fabs(nx) < 1e-6) {
    // Dividing by nx is not possible here, so the angle is set directly. For positive ny, 1.5 pi
    // is the same direction as the limit -pi/2 of the arctangent.
    a = std::fabs(ny) < 1e-6 ? 0.0 : (ny >= 0 ? 1.5 * pi : 0.5 * pi);
  } else {
    a = std::atan(-ny / nx);
    // The arctangent covers only half a circle; normals towards negative x need the other half.
    if (nx < 0) a += pi;
  }
  double c = a - 0.5 * pi;
  if (c < -pi) c += 2 * pi;
  // Rounding can bring nz slightly beyond 1 or -1, where acos would give NaN.
  double b = nz > 1 ? 0.0 : (nz < -1 ? pi : std::acos(nz));
  b -= pi;
  while (b < -pi) b += 2 * pi;
  const double t = 0.4 * scale;
  u = (x * std::cos(c) - y * std::sin(c)) / t;
  v = (x * std::sin(c) * std::cos(b) + y * std::cos(c) * std::cos(b) + z * std::sin(b)) / t;
}

TVisSendRun SendOvrinOemSceneImpl() {
  TVisSendRun run;
  TFormRun form(kVisStartText);
  // Asked before the form is shown and the program is reached, so cancelling here leaves the
  // program untouched.
  const std::string textureFile = LookUpVisTextureFile();
  if (textureFile.empty()) return run;
  form.Show();
  TVisProgram* found = form.Pump() ? ReachProgram() : nullptr;
  if (found == nullptr) return run;
  run.programFound = true;
  TVisProgram& program = *found;
  const auto go = [&] { return form.Pump(); };
  // Ends a run once the program was found. Refresh and the end state are sent only when the run
  // was not cancelled.
  const auto finish = [&](bool cancelled) {
    run.cancelled = cancelled;
    form.Hide();
    if (!cancelled) {
      program.Refresh();
      program.RefreshWith(kRefreshValue);
      program.SetState(kStateEnd);
    }
    return run;
  };

  const std::int32_t state = Open(program);
  if (!go()) return finish(true);
  // A state other than 0 lets the user choose: Yes sends into the present scene, No takes a new
  // one if SceneKept is not 0, and Cancel ends the run.
  if (state != 0) {
    const int answer =
        MessageBoxPort().ShowMessageBox(platform::OemToAnsi(Text(kVisSceneQuestion)), LoadResourceText(kCaptionText),
                                        platform::kMbYesNoCancel | platform::kMbIconQuestion);
    if (answer == platform::kIdCancel) return finish(true);
    if (answer == platform::kIdNo) {
      program.CurrentScene();
      if (program.SceneKept() != 0) program.UseScene(program.NewScene());
    }
  } else {
    program.UseScene(program.NewScene());
  }
  if (!go()) return finish(true);
  Configure(program);
  if (!go()) return finish(true);

  TDisplayContext ctx;
  InitDisplayContext(ctx);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kAllLayersScope);
  TRenderFlagHold renderFlag;
  std::int32_t counted = 0;
  TEntityRecord entity;
  // This first pass only counts, for the progress bar. 100 entities give an interval of 4 and so
  // 25 steps; fewer than 25 give 0, and then each one steps until the bar reaches 100.
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(entity, a); a = NextFilteredEntity(entity, filter))
    if (IsEdgeGeneratingType(static_cast<int>(entity.type))) ++counted;
  const std::int32_t interval = counted / kProgressParts;
  form.form.barShown = true;
  form.SetLabel(kVisSendingText);
  const platform::TIniFile textures = LoadTextureFile(textureFile);
  TVisColourTable colours;
  TSceneSend send;
  send.program = &program;
  send.colours = &colours;
  ctx.targetData = &send;
  // Declared after send, so it is destroyed first and ctx does not keep a pointer to a dead
  // object.
  struct TTargetHold {
    TDisplayContext& ctx;
    ~TTargetHold() { ctx.targetData = nullptr; }
  } targetHold{ctx};
  const TIdentity identity;
  const TMat4 unit = [] {
    TMat4 m;
    SetIdentity(m);
    return m;
  }();
  const std::string drawing = Trimmed(Sys().drawingName.View());
  std::vector<TVisObject> layerGroups;
  std::int32_t stepCounter = 0;
  bool cancelled = false;

  // Returning true goes on to the next layer, false ends the walk.
  ForEachListLayer([&](TEntityAddress address, const TLayerRecord& layer) {
    if (!layer.Visible) return true;
    SetFilterLayer(filter, address);
    // Colours are known only once the faces come, so a part is made for each colour in advance.
    for (TVisObject& part : send.parts) part = program.NewPart(0, 0);
    send.used.fill(false);
    send.ResetBox();
    const std::string layerName = LayerName(layer);
    VisColourSettings(textures, layerName, colours);
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(entity, a);
         a = NextFilteredEntity(entity, filter)) {
      // Leaves only the entity loop; the parts filled so far are still named and grouped before
      // the check at the end of the layer stops the walk.
      if (!go()) break;
      const int type = static_cast<int>(entity.type);
      if (!IsEdgeGeneratingType(type)) continue;
      if (++stepCounter >= interval && form.form.position < 100) {
        form.form.StepIt();
        stepCounter = 0;
      }
      if (SkippedType(type)) continue;
      // Cleared before and after each entity, so an opening without a face cannot pass to the next
      // entity.
      send.holes.clear();
      VectoriseEntityFaces(ctx, entity, unit, false, FaceCallback);
      send.holes.clear();
    }
    std::vector<TVisObject> objects;
    for (int n = 0; n < kVisColours; ++n) {
      const TVisObject& part = send.parts[static_cast<std::size_t>(n)];
      // The form "part|drawing|layer|colour" matters: WalkTree takes the layer and the colour
      // number from the last two fields, and VisColourSettings looks them up again.
      const std::string name = Text(kVisPartName) + "|" + drawing + "|" + layerName + "|" + std::to_string(n);
      // A zero answer leaves the part out of the layer's objects.
      if (program.NamePart(part, Wide(name, kNameLimit), -1, 1) == 0) continue;
      const TVisObject object = program.PartObject(part, 0, 0);
      program.SetObjectKind(object, kObjectKind);
      program.SetMatrix(object, identity.m);
      objects.push_back(object);
    }
    run.parts += static_cast<int>(objects.size());
    // Two or more objects get a group; a single one stands for the layer by itself, and none adds
    // nothing.
    if (objects.size() > 1) {
      const std::string name = Text(kVisGroupName) + " " + drawing + " " + layerName;
      const TVisObject group =
          program.Group(Wide(name, kNameLimit), static_cast<std::int32_t>(objects.size()), objects);
      if (!group.empty()) {
        program.SetObjectKind(group, kObjectKind);
        TIdentity placed;
        // The group sits at the centre of the box, cut to whole metres: limits 2.0 and 5.0 give
        // 3.5 and so 3. An untouched box gives 0.
        for (int i = 0; i < 3; ++i)
          placed.m[3][i] = std::isfinite(send.min[i]) ? static_cast<std::int32_t>((send.min[i] + send.max[i]) / 2) : 0;
        program.SetMatrix(group, placed.m);
        ++run.layerGroups;
        layerGroups.push_back(group);
      }
    } else if (objects.size() == 1) {
      layerGroups.push_back(objects.front());
    }
    cancelled = !go();
    return !cancelled;
  });

  // The same rule one level up: several layers are joined in a group for the drawing, a single one
  // is inserted directly. Nothing enters the world after a cancel.
  if (!cancelled) {
    if (layerGroups.size() > 1) {
      const TVisObject group = program.Group(Wide(Text(kVisGroupName) + " " + drawing, kNameLimit),
                                             static_cast<std::int32_t>(layerGroups.size()), layerGroups);
      if (!group.empty()) {
        program.SetObjectKind(group, kObjectKind);
        program.SetMatrix(group, identity.m);
        program.InsertIntoWorld(group, false);
        run.inserted = true;
      }
    } else if (layerGroups.size() == 1) {
      program.InsertIntoWorld(layerGroups.front(), false);
      run.inserted = true;
    }
  }
  form.form.position = 100;
  return finish(cancelled);
}

int StartOvrinOemImpl() {
  const std::string textureFile = LookUpVisTextureFile();
  if (textureFile.empty()) return 0;
  TFormRun form(kVisStartText);
  form.Show();
  TVisProgram* found = form.Pump() ? ReachProgram() : nullptr;
  if (found == nullptr) return 0;
  TVisProgram& program = *found;
  int written = 0;
  const std::int32_t state = Open(program);
  if (state != 0 && form.Pump()) {
    form.SetLabel(kVisReadingText);
    // The present file is loaded first, so the names are merged into it and entries such as the
    // scales stay. It is saved only if something was written.
    platform::TIniFile file = LoadTextureFile(textureFile);
    written = WalkTree(program, program.MaterialTree(), file, 0);
    if (written > 0) file.Save();
  }
  // Sent also when the state was 0 or the user cancelled, to match the Open above.
  program.SetState(kStateEnd);
  return written;
}

}  // namespace vis_program_link
}  // namespace

// The public functions only forward to the internal ones, which in turn call each other through
// these names.
void VisColourSettings(const platform::TIniFile& file, std::string_view section, TVisColourTable& table) {
  return vis_program_link::VisColourSettingsImpl(file, section, table);
}
std::string VisTextureFileSetting() { return vis_program_link::VisTextureFileSettingImpl(); }
std::string LookUpVisTextureFile() { return vis_program_link::LookUpVisTextureFileImpl(); }
std::string VisFileSafeName(std::string_view name) { return vis_program_link::VisFileSafeNameImpl(name); }
void VisTextureUV(const TVec3& normal, double scale, double x, double y, double z, double& u, double& v) {
  return vis_program_link::VisTextureUVImpl(normal, scale, x, y, z, u, v);
}
TVisSendRun SendOvrinOemScene() { return vis_program_link::SendOvrinOemSceneImpl(); }
int StartOvrinOem() { return vis_program_link::StartOvrinOemImpl(); }

}  // namespace kv
