// The defaults of the ports through which the entity records reach fonts, symbol definitions and
// extents before those are built: silent, and harmless to stored data.
#include "database/extents_port.h"
#include "database/symbol_def_port.h"
#include "database/vector_font_port.h"

namespace kv {
namespace {

class TNoVectorFonts final : public TVectorFontPort {
 public:
  std::int16_t FindVectorFont(TShortString&) override { return 0; }
  void GetVectorFontWidths(std::int16_t, std::int16_t (&widths)[256]) override {
    for (std::int16_t& w : widths) w = 0;
  }
};

class TNoSymbolDefs final : public TSymbolDefPort {
 public:
  TEntityAddress FindSymbolDefByLongName(TRecordStore&, TEntityAddress, const TShortString&) override {
    return TEntityAddress{};
  }
};

class TNoExtents final : public TExtentsPort {
 public:
  void ExtendExtents(const TEntityRecord&, TExtentsBox&, bool) override {}
};

TNoVectorFonts noVectorFonts;
TNoSymbolDefs noSymbolDefs;
TNoExtents noExtents;
TVectorFontPort* vectorFontPort = &noVectorFonts;
TSymbolDefPort* symbolDefPort = &noSymbolDefs;
TExtentsPort* extentsPort = &noExtents;

}  // namespace

TVectorFontPort& VectorFontPort() { return *vectorFontPort; }
void InstallVectorFontPort(TVectorFontPort* port) { vectorFontPort = port ? port : &noVectorFonts; }
TSymbolDefPort& SymbolDefPort() { return *symbolDefPort; }
void InstallSymbolDefPort(TSymbolDefPort* port) { symbolDefPort = port ? port : &noSymbolDefs; }
TExtentsPort& ExtentsPort() { return *extentsPort; }
void InstallExtentsPort(TExtentsPort* port) { extentsPort = port ? port : &noExtents; }

}  // namespace kv
