#pragma once
// One symbol file (".SM6") shown in a preview: its entities drawn, fitted into a square, on a
// graphics device its owner gives, and its contents copied into a scratch layer of the drawing for
// the window and door symbol modules.
//
// The file is never opened in place: a copy in the private folder (a new name beginning with
// "TAS") is opened as a record store, so that a symbol file another program writes or a read-only
// medium is shown all the same. There is no 3D object player here: object files beside the symbol
// are never shown.
//
// A damaged file draws what can be read: the entity walk is bounded by the copy's slot count (a
// chain that goes round in a circle ends), and extents without a size or that are no numbers draw
// nothing. The scratch layer's name is one no layer of the drawing has, so a user's layer of a
// similar name is never emptied.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/layers/layers.h"
#include "database/store/entity_address.h"

namespace kv {

class TGdtDevice;
struct TRecordStore;

// A pixel rectangle of the preview device, right and bottom exclusive as the box arithmetic has it.
struct TSymbolBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TSymbolBox&) const = default;
};

class TSymbol {
 public:
  // A drawing must be open: its current layer is kept to come back to.
  TSymbol();
  // The current layer as it was at creation, the scratch layer removed, the copy deleted.
  ~TSymbol();
  TSymbol(const TSymbol&) = delete;
  TSymbol& operator=(const TSymbol&) = delete;

  // The device the preview draws on (opened by its owner); nullptr draws nothing.
  void SetPreviewControl(TGdtDevice* device) { FPreviewControl = device; }
  TGdtDevice* PreviewControl() const { return FPreviewControl; }

  // Loads and shows the file when its name differs from the one shown, letter case aside.
  void SetFile(std::string_view fileName);
  const std::string& FileName() const { return FFileName; }
  // Loads the file again (a new copy) and shows it; a file gone unloads the old copy.
  void Reload();
  void Show();
  // -1 with nothing loaded; else the integer attribute "SYMVERSION" of the symbol, 0 without one.
  std::int16_t SymbolVersion();
  // The symbol's entities onto the scratch layer, which becomes the current layer.
  void CopyToDrawing();

  // "tam" and the tick count in hexadecimal (at least 5 digits), cut to 8 characters; the count
  // steps on while a layer of the drawing has that name.
  static std::string MakeLayerName();
  static std::string MakeLayerNameFor(std::uint32_t ticks);

  // The square of the control's smaller side less 20, centred in it.
  static TSymbolBox PreviewBox(int width, int height);
  // The box narrowed to the extents' proportions; empty when the extents have no size or are no
  // numbers.
  static TSymbolBox FitBox(const TSymbolBox& box, const float (&extents)[6]);

  bool Loaded() const { return FLoaded; }
  const float (&Extents() const)[6] { return FExtents; }
  TEntityAddress FirstEntity() const { return FFirstEntity; }
  const std::string& LayerName() const { return FLayerName; }
  const TLayerRecord& ScratchLayer() const { return FScratchLayer; }
  // The private copy now open; empty while nothing is loaded.
  const std::string& CopyName() const { return copyName_; }
  // How many times a file was loaded, for the owner's and the tests' checks.
  int LoadCount() const { return loadCount_; }

 private:
  bool ReadHeader();
  void FitToPreview(int width, int height);
  void DrawContents();
  void CloseCopy();
  TLayerRecord& MakeScratchLayer();

  TGdtDevice* FPreviewControl = nullptr;
  TRecordStore* FStore = nullptr;
  TEntityAddress FFirstEntity;
  TEntityAddress FAttributes;
  float FExtents[6] = {};
  std::string FFileName;
  TLayerRecord FSavedLayer;
  TLayerRecord FScratchLayer;
  std::string FLayerName;
  bool FLoaded = false;
  bool headerRead_ = false;  // the header values are this copy's
  std::string copyName_;
  int loadCount_ = 0;
};

}  // namespace kv
