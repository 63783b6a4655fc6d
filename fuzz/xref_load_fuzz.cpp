// Reference drawings read what other drawings name. Each input is used twice: as the referenced
// drawing of a sound host, and as a host itself whose references (its own, and ones added naming a
// sound fixture, a FIFO, a folder, /dev/zero and the host's own file) are loaded. What must hold:
// no crash, no undefined behaviour, nothing waits on the FIFO, only regular files of whole blocks
// are copied, nesting stays within the depth limit, the sound host stays sound, and every swap copy
// goes with its store.
//
// Each test run replays the corpus once (fuzz/corpus/xref_load: a sound drawing with one line, one
// whose reference names a file of its own, and one that references itself by a relative name).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_io.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/store/stored_bytes.h"
#include "files/drawing_files.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_loading.h"
#include "files/xref/xref_services.h"
#include "foundation/core/system_variables.h"
#include "fuzz/store_input.h"
#include "platform/files/files.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

struct TPlaces {
  std::string folder, fixture, fifo, dir, host;
};

TPlaces& Places() {
  static TPlaces places;
  return places;
}

// A drawing file of one layer with one line, as a saved drawing lays out its header's layer list.
void WriteFixture(const std::string& file) {
  TRecordStore* store = nullptr;
  Check(AllocRecordStore(store) && CreateRecordStore(file, *store));
  TStorePage* page;
  Check(LoadBlock(*store, 0, page, true));
  for (int slot = 1; slot < kSlotsPerBlock; ++slot) SetSlotUsed(*store, 0, slot, true);
  TEntityAddress head, tail;
  SetNilAddress(head);
  SetNilAddress(tail);
  TLayerRecord layer;
  Check(CreateLayerIn(layer, *store, head, tail) == kCreateLayerOk);
  std::memcpy(layer.name, "WALLS   ", kLayerNameSize);
  Check(WriteLayerIn(*store, layer));
  PutAddress(RecordPointer(*store, TEntityAddress{0, 224}, true), 0, head);
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt2 = {10, 0, 0};
  TEntityStyle style;
  style.color = 1;
  style.linetype = 1;
  style.width = 1;
  style.factor = 384;
  TEntityAddress nil;
  SetNilAddress(nil);
  Check(AddEntityRecordIn(*store, line, style, layer.addr, nil, layer.cnt, layer.min, layer.max, true, layer.last,
                          layer.first, true));
  Check(WriteLayerIn(*store, layer));
  CloseRecordStore(*store, false);
  FreeRecordStore(store);
}

bool Setup() {
  SetupStoreInput("kv_xref_fuzz");
  TPlaces& p = Places();
  p.folder = "/tmp/kv_xref_fuzz_files_XXXXXX";
  Check(mkdtemp(p.folder.data()) != nullptr);
  p.fixture = p.folder + "/FIXTURE.VX6";
  p.fifo = p.folder + "/PIPE.VX6";
  p.dir = p.folder + "/FOLDER.VX6";
  p.host = p.folder + "/HOST.VX6";
  WriteFixture(p.fixture);
  Check(mkfifo(p.fifo.c_str(), 0600) == 0);
  Check(mkdir(p.dir.c_str(), 0700) == 0);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Places().folder, ignored);
  });
  InstallXrefServices();
  Sys().drawingName = TShortString("HOST");
  DrawingFileState().drawingPath = TShortString(p.folder + "/HOST");
  return true;
}

// A reference-drawing entity on the current layer naming the file; false when the store refuses.
bool AddReference(const std::string& file) {
  TEntityRecord r;
  r.type = TEntityType::xref;
  for (int i = 0; i < 4; ++i) r.modmat.m[i * 5] = 1;
  TLayerRecord current;
  if (!ReadCurrentLayer(current)) return false;
  if (!AddEntity(r, CurrentEntityStyle(), current.addr) || !ReadEntity(r, r.addr)) return false;
  return AddXrefString(r, kXrefFileAttribute, file) && AddXrefString(r, kXrefSwapAttribute, "X");
}

int SwapCopies() {
  int n = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(platform::PrivateFolder(), ignored))
    if (entry.path().filename().string().rfind("HOST.", 0) == 0) ++n;
  return n;
}

void CheckLoaded() {
  Check(LoadedReferenceStoreCount() <= kMaxLoadedXrefStores);
  // The number of stores also bounds how deep a chain went: every level is a store of its own.
  Check(SwapCopies() == LoadedReferenceStoreCount());
  CloseAllReferenceStores();
  Check(LoadedReferenceStoreCount() == 0);
  Check(SwapCopies() == 0);
}

void ResetDrawing() {
  DrawingState() = TDrawingState{};
  ResetSelectionSets();
}

// The input as the referenced drawing of a new, sound host.
void AsReference() {
  ResetDrawing();
  Check(CreateDrawingStore(Places().host) == 0);
  TLayerRecord scratch;
  Check(CreateLayerRecord(scratch));
  std::memcpy(scratch.name, "SCRATCH ", kLayerNameSize);
  WriteLayer(scratch);
  DrawingState().scratchLayer = scratch.addr;
  TEntityAddress nil;
  SetNilAddress(nil);
  DrawingSettings().SetCurrentLayer(nil);
  DrawingSettings().SetAttributeHead(nil);
  DrawingSettings().SetAttributeTail(nil);
  TLayerRecord layer;
  Check(CreateLayer(layer) == kCreateLayerOk);
  std::memcpy(layer.name, "L0      ", kLayerNameSize);
  WriteLayer(layer);
  ResetEntityStyle();
  MakeLayerCurrent(layer.addr, false);
  Check(AddReference(InputFileName()));
  LoadAllXrefs();
  Check(CheckDrawingStore() == kCheckSound);
  CheckLoaded();
  Check(CheckDrawingStore() == kCheckSound);
  CloseRecordStore(DrawingStore(), true);
}

// The input as a host: its own references, and ones naming the fixture, a FIFO, a folder,
// /dev/zero and itself.
void AsHost(const std::uint8_t* data, std::size_t size) {
  ResetDrawing();
  const std::string host = Places().host;
  {
    std::error_code ignored;
    std::filesystem::copy_file(InputFileName(), host, std::filesystem::copy_options::overwrite_existing, ignored);
  }
  if (OpenRecordStore(host, DrawingStore()) != 0) {
    CloseRecordStore(DrawingStore(), true);
    return;
  }
  if (size >= kBlockSize) {
    TDrawingState& state = DrawingState();
    state.firstLayer = LoadAddress(data + 224);
    state.lastLayer = LoadAddress(data + 228);
    state.layerCount = LoadInt16(data + 232);
  }
  const TPlaces& p = Places();
  for (const std::string& name : {p.fixture, p.fifo, p.dir, std::string("/dev/zero"), host}) {
    if (!AddReference(name)) break;
  }
  LoadAllXrefs();
  Check(!XrefFileExists(p.fifo) && !XrefFileExists(p.dir) && !XrefFileExists("/dev/zero"));
  CheckLoaded();
  CloseRecordStore(DrawingStore(), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  Check(ready);
  WriteInput(data, size);
  AsReference();
  AsHost(data, size);
  return 0;
}
