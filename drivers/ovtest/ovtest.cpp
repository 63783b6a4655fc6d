// Both window modules in one scripted stand-in for the tests: libovtest.so beside the test
// programs. The dialogs answer the scripted results in turn (0 once the script is used up), the
// construction module hands out the scripted block (or a plain box), and every call is logged.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/window_modules_abi.h"

// Keeps one script object for the whole process, which the OvTest functions fill and read while
// the module entry points consume it and append to its log. A test resets the state, sets results,
// failure flags or a block, lets the program call the entry points, then compares the log. Dialog
// results are used up as they are answered, whereas failure flags, height and block stay in force
// until set again or reset. Polygon blocks go out as heap copies that come back through
// FreePolyElemente. Nothing here is locked, so calls must not overlap between threads. The entry
// points have C linkage, so a loader can find them by their plain names.
#define KV_OVTEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::winmod {
namespace {

// The default values are the state after OvTestReset, which assigns a fresh TScript over the old
// one. A new field therefore needs an initialiser here, or one test's value could leak into the
// next.
struct TScript {
  std::vector<std::int32_t> dialog, viewer;
  std::size_t dialogAt = 0, viewerAt = 0;
  // The failure flags are separate from the scripted results, because the construction calls they
  // steer answer 0 or 1 and also fill outputs.
  bool failCreate = false, failPoly = false, failValues = false;
  float height = 0;
  std::vector<std::uint8_t> block;
  TPolyElementList list{};
  bool haveBlock = false;
  std::string log;
  std::string workFolder, unitSuffix, colour13;
  int unattended = -1;
  int freed = 0;
};
// The static is built on the first call, so an entry point can be called at any time without
// depending on the start-up order of other globals.
TScript& Script() {
  static TScript script;
  return script;
}
// Entries end in a semicolon and are never separated otherwise, so two calls read "A;B;" and an
// expected text needs the last semicolon too.
void Log(const std::string& call) {
  Script().log += call;
  Script().log += ';';
}

// The position is taken by reference and moves only while results remain: a script of 3, 5 answers
// 3, 5, 0, 0 and the position stays at 2.
std::int32_t Next(std::vector<std::int32_t>& results, std::size_t& at) {
  return at < results.size() ? results[at++] : 0;
}

// Copies the strings so that tests can read them after the dialog has returned. A null env keeps
// the values of an earlier call. The dialogs call this first, so "no-callbacks" stands in the log
// before the entry of the dialog it belongs to.
void NoteEnv(const TWindowModuleEnv* env, const TWindowModuleCallbacks* functions) {
  if (env) {
    Script().workFolder = env->workFolder;
    Script().unitSuffix = env->unitSuffix;
  }
  if (!functions || !functions->formatLength || !functions->parseLength) Log("no-callbacks");
}

// One box of 2 x 3 x 4 cm as a prism, when no block is scripted.
std::vector<std::uint8_t> PlainBox(TPolyElementList& list) {
  // The block is laid out as header, one group, then four vertices, and both offsets count from
  // its start. The list repeats these offsets below, so layout and list must change together.
  const std::uint32_t groupAt = sizeof(TPolyBlockHeader), vertexAt = groupAt + sizeof(TPolyGroup);
  std::vector<std::uint8_t> bytes(vertexAt + 4 * sizeof(TPolyVertex));
  TPolyBlockHeader header{1, 4, {0, 0}};
  std::memcpy(bytes.data(), &header, sizeof header);
  TPolyGroup group{};
  group.material = 1;
  group.vertexCount = 4;
  group.matrix[0] = group.matrix[4] = group.matrix[8] = 1;
  std::memcpy(bytes.data() + groupAt, &group, sizeof group);
  // Read in pairs, the arrays walk round a rectangle in y and z: (0,0), (3,0), (3,4), (0,4). Each
  // corner is stored twice, with x = -2 in a and x = 0 in b, which gives the prism its depth of 2.
  const double ys[4] = {0, 3, 3, 0}, zs[4] = {0, 0, 4, 4};
  for (int i = 0; i < 4; ++i) {
    TPolyVertex v{};
    v.b[1] = v.a[1] = ys[i];
    v.b[2] = v.a[2] = zs[i];
    v.a[0] = -2;
    // Copying by memcpy keeps the writes independent of how the byte vector happens to be aligned
    // for the record type.
    std::memcpy(bytes.data() + vertexAt + i * sizeof(TPolyVertex), &v, sizeof v);
  }
  list = TPolyElementList{};
  list.groupCount = 1;
  list.groupArray = groupAt;
  list.vertexArray = vertexAt;
  list.blockSize = std::uint32_t(bytes.size());
  return bytes;
}

}  // namespace
}  // namespace kv::winmod

using namespace kv::winmod;

// ---- The script -------------------------------------------------------------------------------

KV_OVTEST_EXPORT void OvTestReset() { Script() = TScript{}; }
// Copies the n values, so the caller's array may go away afterwards, and starts again at the
// first. The window and door dialogs draw from this one queue: with 1, 2 scripted, a window dialog
// answers 1 and a door dialog after it 2.
KV_OVTEST_EXPORT void OvTestDialogResults(const std::int32_t* results, std::int32_t n) {
  Script().dialog.assign(results, results + n);
  Script().dialogAt = 0;
}
// The viewer has a queue of its own, so viewer calls do not shift the results of the other two
// dialogs.
KV_OVTEST_EXPORT void OvTestViewerResults(const std::int32_t* results, std::int32_t n) {
  Script().viewer.assign(results, results + n);
  Script().viewerAt = 0;
}
// Sets all three flags at once: a test that wants a second failure must pass the first one again,
// since 0 clears it.
KV_OVTEST_EXPORT void OvTestFailures(std::int32_t create, std::int32_t poly, std::int32_t values) {
  Script().failCreate = create != 0;
  Script().failPoly = poly != 0;
  Script().failValues = values != 0;
}
KV_OVTEST_EXPORT void OvTestHeight(float metres) { Script().height = metres; }
// The block FensterGetPolyElemente hands out (copied), with the list's fields as given.
KV_OVTEST_EXPORT void OvTestBlock(const void* bytes, std::uint32_t size, std::int32_t groupCount,
                                  std::uint32_t vertexArray, std::uint32_t groupArray, std::uint32_t blockSize) {
  // The fields are stored as given, without comparing them with size, so a test can also hand out
  // a list that does not match its bytes.
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  Script().block.assign(b, b + size);
  Script().list = TPolyElementList{};
  Script().list.groupCount = groupCount;
  Script().list.vertexArray = vertexArray;
  Script().list.groupArray = groupArray;
  Script().list.blockSize = blockSize;
  // A flag of its own, rather than a test for an empty block, lets a scripted block of size 0 go
  // out as empty instead of being replaced by the plain box.
  Script().haveBlock = true;
}
// The pointer leads into the live string: a later logged call or a reset can invalidate it, so
// copy the text before going on.
KV_OVTEST_EXPORT const char* OvTestLog() { return Script().log.c_str(); }
KV_OVTEST_EXPORT const char* OvTestWorkFolder() { return Script().workFolder.c_str(); }
KV_OVTEST_EXPORT const char* OvTestUnitSuffix() { return Script().unitSuffix.c_str(); }
KV_OVTEST_EXPORT const char* OvTestColour13() { return Script().colour13.c_str(); }
KV_OVTEST_EXPORT std::int32_t OvTestFreed() { return Script().freed; }

// ---- The dialog module ------------------------------------------------------------------------

KV_OVTEST_EXPORT void DialogSetzeMassEinheit(std::int32_t unit) { Log("DialogSetzeMassEinheit(" + std::to_string(unit) + ")"); }
// Reads the handle for the log but never writes it; a null handle is logged as 0. Of the dialogs,
// this one alone keeps a colour name, and a null table leaves the earlier name in place.
KV_OVTEST_EXPORT std::int32_t KV_FensterDialog(std::uintptr_t, THandle* handle, const TWindowCallbacks9*,
                                               const TWindowModuleEnv* env, const TWindowModuleCallbacks* functions,
                                               const TModuleColourTable* colours) {
  NoteEnv(env, functions);
  if (colours) Script().colour13 = colours->colours[13].name;
  const std::int32_t r = Next(Script().dialog, Script().dialogAt);
  Log("KV_FensterDialog(" + std::to_string(handle ? *handle : 0) + ")=" + std::to_string(r));
  return r;
}
KV_OVTEST_EXPORT std::int32_t KV_TuerDialog(std::uintptr_t, THandle* handle, const TWindowCallbacks9*,
                                            const TWindowModuleEnv* env, const TWindowModuleCallbacks* functions,
                                            const TModuleColourTable*) {
  NoteEnv(env, functions);
  const std::int32_t r = Next(Script().dialog, Script().dialogAt);
  Log("KV_TuerDialog(" + std::to_string(handle ? *handle : 0) + ")=" + std::to_string(r));
  return r;
}
KV_OVTEST_EXPORT std::int32_t KV_ViewerDialog(std::uintptr_t, const TWindowCallbacks9*, const TWindowModuleEnv* env,
                                              const TWindowModuleCallbacks* functions) {
  NoteEnv(env, functions);
  const std::int32_t r = Next(Script().viewer, Script().viewerAt);
  Log("KV_ViewerDialog=" + std::to_string(r));
  return r;
}
KV_OVTEST_EXPORT void KvSetUnattended(std::int32_t on) { Script().unattended = on; }

// Stamps out an entry point that logs its bare name and answers 0. It declares no parameters, so
// the log shows that the call happened but not what was passed.
#define KV_OVTEST_UNUSED(name)                  \
  KV_OVTEST_EXPORT std::int32_t name() {        \
    Log(#name);                                 \
    return 0;                                   \
  }
KV_OVTEST_UNUSED(FensterGetBitmapIDs)
KV_OVTEST_UNUSED(DachFensterGetBitmapIDs)
KV_OVTEST_UNUSED(FensterPromptDialog)
KV_OVTEST_UNUSED(FensterKavrelPromptDialog)

// ---- The construction module ------------------------------------------------------------------

KV_OVTEST_EXPORT void FensterHoleInfos(const TWindowCallbacks5* callbacks, const char*, std::int32_t*, std::int32_t*,
                                       std::int32_t*) {
  // Calls the callbacks in table order and logs their answers, which shows that the table arrived
  // intact. A null entry is logged as 99: answers 1 and 2 around a gap read "1,99,2,". The number
  // outputs are left unwritten.
  std::string values;
  if (callbacks)
    for (TModuleCallback* f : callbacks->fn) values += std::to_string(f ? f() : 99) + ",";
  Log("FensterHoleInfos(" + values + ")");
}
KV_OVTEST_EXPORT std::int32_t FensterErzeuge(std::int32_t kind, THandle* handle, float a, float b, void* work) {
  // The sizes are logged as whole numbers, a times 100 and b times 10. Adding 0.5 before the cut
  // to int rounds values that are not negative, so 1.15 reads 115 even if the product falls just
  // short of it.
  Log("FensterErzeuge(" + std::to_string(kind) + "," + std::to_string(handle ? *handle : 99) + "," +
      std::to_string(int(a * 100 + 0.5f)) + "," + std::to_string(int(b * 10 + 0.5f)) + "," +
      (work ? "buffer" : "nil") + ")");
  // The call is already logged here, so a scripted failure still shows up. On failure the caller's
  // handle keeps its value; on success it becomes 7, which later entries then show.
  if (Script().failCreate || !handle) return 0;
  *handle = 7;
  return 1;
}
// Null outputs are skipped. Only the third value can be scripted, through OvTestHeight; the last
// four outputs are left as the caller set them.
KV_OVTEST_EXPORT std::int32_t FensterKonstHoleWerte(THandle handle, float* v1, float* v2, float* v3, float*, float*,
                                                    float*, float*) {
  Log("FensterKonstHoleWerte(" + std::to_string(handle) + ")");
  if (Script().failValues) return 0;
  if (v1) *v1 = 5;
  if (v2) *v2 = 5;
  if (v3) *v3 = Script().height;
  return 1;
}
// Builds the answer in local copies and writes the caller's list last, so a failed call leaves
// that list untouched. The caller owns the block until it passes the list to FreePolyElemente.
KV_OVTEST_EXPORT std::int32_t FensterGetPolyElemente(THandle handle, TPolyElementList* list) {
  Log("FensterGetPolyElemente(" + std::to_string(handle) + ")");
  if (Script().failPoly || !list) return 0;
  std::vector<std::uint8_t> bytes;
  TPolyElementList l{};
  if (Script().haveBlock) {
    bytes = Script().block;
    l = Script().list;
  } else {
    bytes = PlainBox(l);
  }
  // malloc may answer null for size 0, so an empty block asks for one byte and still gets an
  // address of its own to free.
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  // Must follow the choice of list above, because neither the scripted list nor the one from
  // PlainBox carries a block address.
  l.block = reinterpret_cast<std::uintptr_t>(block);
  *list = l;
  return 1;
}
// Releases the malloc from FensterGetPolyElemente and clears the list, so freeing the same list
// again passes null to free, which does nothing. The counter still goes up then; only a null list
// is not counted.
KV_OVTEST_EXPORT void FreePolyElemente(TPolyElementList* list) {
  Log("FreePolyElemente");
  if (!list) return;
  std::free(reinterpret_cast<void*>(static_cast<std::uintptr_t>(list->block)));
  ++Script().freed;
  *list = TPolyElementList{};
}
KV_OVTEST_UNUSED(DachFensterHoleInfos)
KV_OVTEST_UNUSED(FensterErzeugeV3)
KV_OVTEST_UNUSED(DachFensterErzeuge)
KV_OVTEST_UNUSED(FensterKonstErzeugeEx)
KV_OVTEST_UNUSED(FensterKonstErzeugeV3Ex)
KV_OVTEST_UNUSED(FensterFestErzeugeEx)
KV_OVTEST_UNUSED(FensterFestHoleDateiname)
KV_OVTEST_UNUSED(FensterFestHoleWerte)
KV_OVTEST_UNUSED(FensterKopiereHandle)
KV_OVTEST_UNUSED(FensterLoesche)
KV_OVTEST_UNUSED(FensterKopiereHandleMitMassen)
KV_OVTEST_UNUSED(FensterKopiereHandleFuerGaube)
KV_OVTEST_UNUSED(FensterLoescheFensterErgebnis)
KV_OVTEST_UNUSED(FensterNeueWandDicke)
KV_OVTEST_UNUSED(FensterHoleSpeichernInfo)
KV_OVTEST_UNUSED(FensterHoleBytesZumSpeichern)
KV_OVTEST_UNUSED(FensterRekonstruierenBeimLaden)
KV_OVTEST_UNUSED(FensterKonstErzeugeMitMaximalerBreiteV3)
KV_OVTEST_UNUSED(HoleFensterOeffnung)
KV_OVTEST_UNUSED(EndeOeffnung)
KV_OVTEST_UNUSED(HoleFensterBezugspunkte)
KV_OVTEST_UNUSED(FensterGetTextures)
KV_OVTEST_UNUSED(DachFensterGetTextures)
KV_OVTEST_UNUSED(DachFensterFestHoleWinkelInfo)
KV_OVTEST_UNUSED(DachFensterFestHoleWerte)
KV_OVTEST_UNUSED(FensterTestGeometrischGleich)
