// The defaults of the ports through which the entity records reach fonts, symbol definitions and
// extents: silent, and harmless to stored data, until their owners install theirs. The symbol
// definitions' defaults are the definitions themselves (symbol_defs.h); the ports stay as the seam
// through which the tests of the writer and the filter put in definitions of their own.
#include "database/automation_port.h"
#include "database/child_chains_port.h"
#include "database/child_records.h"
#include "database/entity_init_port.h"
#include "database/entity_window_port.h"
#include "database/extents_port.h"
#include "database/holes.h"
#include "database/layer_names_port.h"
#include "database/layer_status_port.h"
#include "database/path_chains.h"
#include "database/record_store.h"
#include "database/sub_contours.h"
#include "database/symbol_def_port.h"
#include "database/symbol_defs.h"
#include "database/symbol_members_port.h"
#include "database/value_text_port.h"
#include "database/vector_font_port.h"
#include "database/view_port.h"
#include "foundation/number_text.h"

namespace kv {
namespace {

class TNoVectorFonts final : public TVectorFontPort {
 public:
  std::int16_t FindVectorFont(TShortString&) override { return 0; }
  void GetVectorFontWidths(std::int16_t, std::int16_t (&widths)[256]) override {
    for (std::int16_t& w : widths) w = 0;
  }
  void GetVectorFontMetrics(std::int16_t, std::int16_t& cellHeight, std::int16_t& blankWidth) override {
    cellHeight = 0;
    blankWidth = 0;
  }
};

class TStoredSymbolDefs final : public TSymbolDefPort {
 public:
  TEntityAddress FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start,
                                         const TShortString& name) override {
    TSymbolDefRecord found;
    return kv::FindSymbolDefByLongName(store, start, name, found) ? found.addr : TEntityAddress{};
  }
  TEntityAddress FirstSymbolDef(TRecordStore& store) override { return FirstSymbolDefIn(store); }
};

class TNoExtents final : public TExtentsPort {
 public:
  void ExtendExtents(const TEntityRecord&, TExtentsBox&, bool) override {}
};

TNoVectorFonts noVectorFonts;
TStoredSymbolDefs storedSymbolDefs;
TNoExtents noExtents;
TVectorFontPort* vectorFontPort = &noVectorFonts;
TSymbolDefPort* symbolDefPort = &storedSymbolDefs;
TExtentsPort* extentsPort = &noExtents;

}  // namespace

TVectorFontPort& VectorFontPort() { return *vectorFontPort; }
void InstallVectorFontPort(TVectorFontPort* port) { vectorFontPort = port ? port : &noVectorFonts; }
TSymbolDefPort& SymbolDefPort() { return *symbolDefPort; }
void InstallSymbolDefPort(TSymbolDefPort* port) { symbolDefPort = port ? port : &storedSymbolDefs; }
TExtentsPort& ExtentsPort() { return *extentsPort; }
void InstallExtentsPort(TExtentsPort* port) { extentsPort = port ? port : &noExtents; }

// The attributes' value texts, the filter's window tests and symbol members, and the entity
// initialisation: the defaults until the engine, the length formatting and the transforms install
// theirs; the symbol members are read from the stored definitions.
namespace {

class TPlainValueText final : public TValueTextPort {
 public:
  void FormatCurrentLength(TShortString& text, float length) override { text = FloatToText(length); }
  void FormatAngle(float angle, bool, bool, TShortString& text) override { text = FloatToText(angle); }
};

class TNoEntityWindows final : public TEntityWindowPort {
 public:
  bool IsEntityInsideBox(const TEntityRecord&, const TVec3&, const TVec3&, bool, bool) override { return false; }
  bool IsEntityInWindow(const TEntityRecord&, const TVec3*, std::int16_t, bool, const TVec3&,
                        const TVec3&) override {
    return false;
  }
};

class TStoredSymbolMembers final : public TSymbolMembersPort {
 public:
  bool ReadSymbolDefFirstMember(TRecordStore& store, TEntityAddress definition, TEntityAddress& first) override {
    TSymbolDefRecord record;
    if (!ReadSymbolDefIn(store, record, definition)) return false;
    first = record.first;
    return true;
  }
};

class TFreshEntityInit final : public TEntityInitPort {
 public:
  void InitEntityRecord(TEntityRecord& record, TEntityType type) override {
    record = TEntityRecord();
    record.type = type;
    record.store = &DrawingStore();
  }
};

TPlainValueText plainValueText;
TNoEntityWindows noEntityWindows;
TStoredSymbolMembers storedSymbolMembers;
TFreshEntityInit freshEntityInit;
TValueTextPort* valueTextPort = &plainValueText;
TEntityWindowPort* entityWindowPort = &noEntityWindows;
TSymbolMembersPort* symbolMembersPort = &storedSymbolMembers;
TEntityInitPort* entityInitPort = &freshEntityInit;

}  // namespace

TValueTextPort& ValueTextPort() { return *valueTextPort; }
void InstallValueTextPort(TValueTextPort* port) { valueTextPort = port ? port : &plainValueText; }
TEntityWindowPort& EntityWindowPort() { return *entityWindowPort; }
void InstallEntityWindowPort(TEntityWindowPort* port) { entityWindowPort = port ? port : &noEntityWindows; }
TSymbolMembersPort& SymbolMembersPort() { return *symbolMembersPort; }
void InstallSymbolMembersPort(TSymbolMembersPort* port) { symbolMembersPort = port ? port : &storedSymbolMembers; }
TEntityInitPort& EntityInitPort() { return *entityInitPort; }
void InstallEntityInitPort(TEntityInitPort* port) { entityInitPort = port ? port : &freshEntityInit; }

// Entity and layer access: the automation server, the shell's status bar, the child chains of
// some entity types, layer long names and the current view, until their owners install theirs.
namespace {

class TNoAutomation final : public TAutomationPort {
 public:
  bool HasAutomationClients() override { return false; }
  void FireEntityEvent(const TEntityRecord&, std::int16_t) override {}
};

class TNoLayerStatus final : public TLayerStatusPort {
 public:
  void ShowLayerStatus(const TLayerRecord&) override {}
  void UpdateSwitchesBar() override {}
};

// Holes, vertex chains and sub-contours are freed here; the wall items and the wall dimensions'
// sub-records stay until the walls install theirs.
class TStoredChildChains final : public TChildChainPort {
 public:
  void FreeHoleChain(TEntityRecord& record) override { DeleteHoleChain(record); }
  void FreeVertexChain(TEntityRecord& record) override {
    FreePathChain(RecordStoreOf(record), record.firstVertex, record.lastVertex);
  }
  void FreeVoidContours(TEntityRecord& record) override { FreeSubContours(record); }
  void FreeWallItems(TEntityRecord&) override {}
  void FreeWallDimensionChains(TEntityRecord&) override {}
};

class TNoLayerNames final : public TLayerNamePort {
 public:
  bool GetLayerLongName(TEntityAddress, TShortString& text) override {
    text = TShortString();
    return false;
  }
};

class TPlanView final : public TViewPort {
 public:
  float GridOriginZ() override { return 0.0f; }
};

TNoAutomation noAutomation;
TNoLayerStatus noLayerStatus;
TStoredChildChains storedChildChains;
TNoLayerNames noLayerNames;
TPlanView planView;
TAutomationPort* automationPort = &noAutomation;
TLayerStatusPort* layerStatusPort = &noLayerStatus;
TChildChainPort* childChainPort = &storedChildChains;
TLayerNamePort* layerNamePort = &noLayerNames;
TViewPort* viewPort = &planView;

}  // namespace

TAutomationPort& AutomationPort() { return *automationPort; }
void InstallAutomationPort(TAutomationPort* port) { automationPort = port ? port : &noAutomation; }
TLayerStatusPort& LayerStatusPort() { return *layerStatusPort; }
void InstallLayerStatusPort(TLayerStatusPort* port) { layerStatusPort = port ? port : &noLayerStatus; }
TChildChainPort& ChildChainPort() { return *childChainPort; }
void InstallChildChainPort(TChildChainPort* port) { childChainPort = port ? port : &storedChildChains; }
TLayerNamePort& LayerNamePort() { return *layerNamePort; }
void InstallLayerNamePort(TLayerNamePort* port) { layerNamePort = port ? port : &noLayerNames; }
TViewPort& ViewPort() { return *viewPort; }
void InstallViewPort(TViewPort* port) { viewPort = port ? port : &planView; }

}  // namespace kv
