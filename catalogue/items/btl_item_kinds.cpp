// The five kinds of catalogue items: their columns, exchange-file keys, working-copy lists and
// editors.
#include <filesystem>

#include "catalogue/items/btl_item.h"
#include "catalogue/items/catalogue_errors.h"
#include "catalogue/items/default_wall_symbol.h"
#include "catalogue/items/par_file.h"
#include "catalogue/lists/catalogue_links.h"
#include "catalogue/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"

namespace kv {

namespace {

constexpr int kItemSymbolPathSlot = 2;  // the configuration key PATHSYMBOL
constexpr int kWindow3DFolderMessage = 6823;
constexpr int kDoor3DFolderMessage = 6824;
constexpr int kWindowHoleFolderMessage = 6825;
constexpr int kDoorHoleFolderMessage = 6826;

std::string KindTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Text that cannot be read as a number gives 0, so an empty column loads as a zero measure.
float KindReal(TDataSetView* ds, int column) {
  double value = 0;
  return ParseCatalogueReal(ds->FieldText(column), value) ? static_cast<float>(value) : 0.0F;
}

// The letter must be passed in upper case; its lower-case form is accepted as well, so both F and
// f in the column match 'F'.
bool ItemHasFlagLetter(const std::string& flags, char letter) {
  for (char c : flags) {
    if (c == letter || c == letter + ('a' - 'A')) return true;
  }
  return false;
}

// A run of five hyphens anywhere in the name marks a heading or dividing line rather than a
// component.
bool ItemNameIsSelectable(const std::string& name) { return name.find("-----") == std::string::npos; }

// An empty folder stays empty, so a detail level without a folder leads straight into SymbolRoot
// and not to a stray separator.
std::string ItemFolderWithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// The folder of a 3D or hole symbol: PATHSYMBOL and the folder part of what stands after the
// stored path's first four characters ("SYM\").
std::string SymbolSlotFolder(const std::string& stored) {
  return ItemFolderWithSeparator(PathPort().PathSlot(kItemSymbolPathSlot)) + SymbolFolderPart(stored.size() > 4 ? stored.substr(4) : "");
}

std::string ItemLevelCopyName(const char* prefix, int n, const char* extension) {
  return prefix + std::to_string(n) + extension;
}

}  // namespace

// ---- Windows and doors ----------------------------------------------------------------------------

void TWindowItem::LoadFromTable(TDataSetView* ds) {
  // The common part runs even without a data set, so a blank window still gets its letter. The
  // positions read below must match those in WriteColumns; column 3 is neither read nor written.
  LoadCommon(ds, 'F');
  if (ds == nullptr) return;
  const std::string flags = ds->FieldText(2);
  FixMeasure = ItemHasFlagLetter(flags, 'F');
  Width = KindReal(ds, 4);
  Height = KindReal(ds, 5);
  Symbol3D = KindTrimmed(ds->FieldText(6));
  HoleSymbol = KindTrimmed(ds->FieldText(7));
  Symbol2D = KindTrimmed(ds->FieldText(8));
  CutSymbol = KindTrimmed(ds->FieldText(9));
}

void TDoorItem::LoadFromTable(TDataSetView* ds) {
  TWindowItem::LoadFromTable(ds);
  // Must follow the window's loading, which sets the letter to F.
  KindLetter = 'T';
  // The same flag column serves both settings: FD is a double door with fixed measures. Without a
  // data set the flag is cleared.
  DoubleDoor = ds != nullptr && ItemHasFlagLetter(ds->FieldText(2), 'D');
}

void TWindowItem::WriteColumns(bool withId) {
  if (withId) Table->SetField(0, ID);
  Table->SetField(1, Name);
  // FlagText is virtual, so doors use this method unchanged and still store their D.
  Table->SetField(2, FlagText());
  Table->SetField(4, FormatCatalogueReal(Width));
  Table->SetField(5, FormatCatalogueReal(Height));
  Table->SetField(6, Symbol3D);
  Table->SetField(7, HoleSymbol);
  Table->SetField(8, Symbol2D);
  Table->SetField(9, CutSymbol);
}

bool TWindowItem::IsSelectable() const { return ItemNameIsSelectable(Name); }

// The first argument tells the editor which kind it works on, 1 for a window and 2 for a door. The
// result goes to RunEditCycle, where 1 means accepted.
int TWindowItem::RunEditor() { return CatalogueEditorPort().EditWindowDoor3DSymbol(1, WorkingFolder); }
int TDoorItem::RunEditor() { return CatalogueEditorPort().EditWindowDoor3DSymbol(2, WorkingFolder); }

std::string TWindowItem::DefaultSymbolFolder(int k) const {
  // The parameter file lies beside the 3D symbol, so both kinds share one folder.
  if (k == kCopy3D || k == kCopyPar) return MessageText(kWindow3DFolderMessage);
  if (k == kCopyHole) return MessageText(kWindowHoleFolderMessage);
  return TCommonBtlItem::DefaultSymbolFolder(k);
}

std::string TDoorItem::DefaultSymbolFolder(int k) const {
  if (k == kCopy3D || k == kCopyPar) return MessageText(kDoor3DFolderMessage);
  if (k == kCopyHole) return MessageText(kDoorHoleFolderMessage);
  // Only the kinds not handled above get here, so the window's own 3D and hole folders are never
  // used for a door.
  return TWindowItem::DefaultSymbolFolder(k);
}

void TWindowItem::SetFixMeasure(bool value) {
  if (FixMeasure != value) FixMeasure = value, Modified = true;
}
void TWindowItem::SetHoleSymbol(std::string_view value) {
  if (HoleSymbol != value) HoleSymbol = std::string(value), Modified = true;
}
void TDoorItem::SetDoubleDoor(bool value) {
  if (DoubleDoor != value) DoubleDoor = value, Modified = true;
}

void TWindowItem::Assign(const TCommonBtlItem& item) {
  TCommonBtlItem::Assign(item);
  // An item of another kind hands over just the common fields; the window's own fields then keep
  // their values.
  if (const auto* w = dynamic_cast<const TWindowItem*>(&item)) {
    FixMeasure = w->FixMeasure;
    HoleSymbol = w->HoleSymbol;
  }
}

void TDoorItem::Assign(const TCommonBtlItem& item) {
  TWindowItem::Assign(item);
  if (const auto* d = dynamic_cast<const TDoorItem*>(&item)) DoubleDoor = d->DoubleDoor;
}

void TWindowItem::PrepareEdit() {
  // Has to come first: it checks Details, empties Files and makes the FileBase used below.
  TCommonBtlItem::PrepareEdit();
  for (int n = 0; n < Details->Count(); ++n) {
    const TDetailItem& level = (*Details)[n];
    std::string name = SymbolFileName(Symbol2D);
    // A missing 2D symbol borrows its name from the 3D symbol, then from the cut symbol, and last
    // from FileBase. The result is stored in Symbol2D at once, so the following levels find it and
    // use the same name.
    if (name.empty()) {
      name = SymbolFileName(Symbol3D);
      if (name.empty()) name = SymbolFileName(CutSymbol);
      if (name.empty()) name = FileBase;
      Symbol2D = DefaultSymbolFolder(kCopy2D) + name;
    }
    // The file name is the same on every level; the level's folder tells the sources apart and the
    // level number the working copies, such as g_0.SM6 and g_1.SM6.
    AddCopy(kCopy2D, SymbolRoot + ItemFolderWithSeparator(level.Symbol2DFolder) + name + ".SM6", ItemLevelCopyName("g_", n, ".SM6"));
    name = SymbolFileName(CutSymbol);
    // Symbol2D is filled by now, so a window that had only the 3D symbol A1 gets A1 as its cut
    // symbol too.
    if (name.empty()) {
      name = SymbolFileName(Symbol2D);
      if (name.empty()) name = FileBase;
      CutSymbol = DefaultSymbolFolder(kCopyCut) + name;
    }
    AddCopy(kCopyCut, SymbolRoot + ItemFolderWithSeparator(level.CutFolder) + name + ".SM6", ItemLevelCopyName("sn_", n, ".SM6"));
  }
  std::string name = SymbolFileName(Symbol3D);
  if (name.empty()) {
    name = SymbolFileName(Symbol2D);
    if (name.empty()) name = FileBase;
    Symbol3D = DefaultSymbolFolder(kCopy3D) + name;
  }
  // The symbol and its parameter file come from the same folder, so this is worked out once, after
  // Symbol3D has been filled.
  std::string folder = SymbolSlotFolder(Symbol3D);
  AddCopy(kCopy3D, folder + name + ".SM6", "SYM_3D.SM6");
  // The working name is that of the exchange file, so SavePar adds the item's values to the copied
  // parameters, and the editor finds both in one file.
  AddCopy(kCopyPar, folder + name + ".PAR", "SYM_3D.PAR");
  name = SymbolFileName(HoleSymbol);
  // The hole symbol takes the name of the 3D symbol but has its own default folder.
  if (name.empty()) {
    name = SymbolFileName(Symbol3D);
    if (name.empty()) name = FileBase;
    HoleSymbol = DefaultSymbolFolder(kCopyHole) + name;
  }
  AddCopy(kCopyHole, SymbolSlotFolder(HoleSymbol) + name + ".SM6", "SYM_LOCH.SM6");
}

void TWindowItem::ApplyNewFileNames() {
  bool made = false;
  for (const TCopyInfo& c : Files) made = made || (c.Kind == kCopyHole && c.WorkExists);
  // Only the stored path is handled here; the target of the hole's working copy is renamed with
  // all the others in the common method.
  HoleSymbol = made ? SymbolFolderPart(HoleSymbol) + FileBase : std::string();
  TCommonBtlItem::ApplyNewFileNames();
}

void TWindowItem::WritePar(const std::string& file) {
  TParWriter w(file);
  CommonParWrite(w);
  w.Text("Basics", "HoleSymbol", HoleSymbol);
  w.Bool("Measures", "FixMeasure", FixMeasure);
  // Metres to centimetres: a width of 1.25 is written as 125. The cast makes the multiplication
  // run in double.
  w.Real("Measures", "Width", static_cast<double>(Width) * 100);
  w.Real("Measures", "Height", static_cast<double>(Height) * 100);
  w.Save();
}

void TWindowItem::ReadPar(const std::string& file) {
  TParReader r(file);
  CommonParRead(r);
  HoleSymbol = r.Text("Basics", "HoleSymbol", HoleSymbol);
  FixMeasure = r.Bool("Measures", "FixMeasure", FixMeasure);
  // The default is scaled to centimetres as well, because the result is always scaled back; a
  // missing key thus leaves the width as it was.
  Width = static_cast<float>(r.Real("Measures", "Width", static_cast<double>(Width) * 100) * 0.01);
  Height = static_cast<float>(r.Real("Measures", "Height", static_cast<double>(Height) * 100) * 0.01);
}

void TDoorItem::WritePar(const std::string& file) {
  TWindowItem::WritePar(file);
  // A second writer adds the door's key to the file the window part has just saved. It must be
  // opened after that save to build on its contents.
  TParWriter w(file);
  w.Bool("Basics", "DoubleDoor", DoubleDoor);
  w.Save();
}

// The window part reads the common and window keys first; a file without the door's key leaves
// DoubleDoor unchanged.
void TDoorItem::ReadPar(const std::string& file) {
  TWindowItem::ReadPar(file);
  TParReader r(file);
  DoubleDoor = r.Bool("Basics", "DoubleDoor", DoubleDoor);
}

// ---- Jambs --------------------------------------------------------------------------------------

void TJambItem::LoadFromTable(TDataSetView* ds) {
  LoadCommon(ds, 'B');
  // Not part of the record, so it is reset with each load, also for a blank jamb.
  FitsWall = false;
  if (ds == nullptr) return;
  // Height holds the depth of a jamb, as DepthText and SetDepth show; it stands in column 2,
  // before the width.
  Height = KindReal(ds, 2);
  Width = KindReal(ds, 3);
  Symbol2D = KindTrimmed(ds->FieldText(5));
}

void TJambItem::WriteColumns(bool withId) {
  if (withId) Table->SetField(0, ID);
  Table->SetField(1, Name);
  Table->SetField(2, FormatCatalogueReal(Height));
  Table->SetField(3, FormatCatalogueReal(Width));
  Table->SetField(5, Symbol2D);
}

bool TJambItem::IsSelectable() const { return ItemNameIsSelectable(Name); }

// Jambs and walls share this editor call; 2 selects the jamb and 3 the wall.
int TJambItem::RunEditor() { return CatalogueEditorPort().RunComponentEditor(2, WorkingFolder); }

void TJambItem::PrepareEdit() {
  TCommonBtlItem::PrepareEdit();
  // The jamb is drawn against the wall it is related to. If no relation gives a symbol name,
  // DefWall is used for all levels.
  const std::string wallName = [&] {
    const std::string s = WallSymbolOfJamb();
    return s.empty() ? std::string("DefWall") : s;
  }();
  for (int n = 0; n < Details->Count(); ++n) {
    const TDetailItem& level = (*Details)[n];
    std::string name = SymbolFileName(Symbol2D);
    // Storing the path on the first level makes the later levels take their name from it.
    if (name.empty()) {
      name = FileBase;
      Symbol2D = DefaultSymbolFolder(kCopy2D) + FileBase;
    }
    AddCopy(kCopy2D, SymbolRoot + ItemFolderWithSeparator(level.JambFolder) + name + ".SM6", ItemLevelCopyName("g_", n, ".SM6"));
    const std::string wall = CatalogueSystemPath(SymbolRoot + ItemFolderWithSeparator(level.WallFolder) + wallName + ".SM6");
    // A missing wall symbol is created in the symbol folder itself, not in the working folder. If
    // that fails too, the level goes without a wall copy and the edit continues.
    if (!platform::FileExists(wall) && !WriteDefaultWallSymbol(wall)) continue;
    AddCopy(kCopyWall, wall, ItemLevelCopyName("w_", n, ".SM6"));
  }
}

void TJambItem::ApplyNewFileNames() {
  // Otherwise the common method would redirect the wall copies to the jamb's FileBase, and
  // CopyBack would store them as wall symbols of that name.
  std::erase_if(Files, [](const TCopyInfo& c) { return c.Kind == kCopyWall; });
  TCommonBtlItem::ApplyNewFileNames();
}

std::string TJambItem::WallSymbolOfJamb() const {
  // The join of the relation table and the wall table, compared value by value.
  try {
    const std::string wallTable = GetCatalogueTableName(kCatalogueWall);
    // Checked before opening, so a catalogue without walls or without relations simply gives no
    // symbol.
    if (wallTable.empty() || !RelationTableFileExists(RelationTableName())) return {};
    TCatalogueTable walls(wallTable);
    walls.Open(true);
    TCatalogueTable relations(RelationTableName());
    relations.Open(true);
    const int wallField = relations.FieldIndex("WALLID"), jambField = relations.FieldIndex("JAMBID");
    if (wallField < 0 || jambField < 0) return {};
    for (bool more = relations.First(); more; more = relations.Next()) {
      // The jamb id is compared by its first 16 characters, so a longer ID matches a relation that
      // holds just those.
      if (KindTrimmed(relations.FieldText(jambField)) != ID.substr(0, 16)) continue;
      const std::string wallId = KindTrimmed(relations.FieldText(wallField));
      // A relation whose wall is not in the table is passed over and the search goes on. The first
      // wall found decides, even if its symbol is empty. Column 7 is the one TWallItem loads as
      // Symbol2D.
      for (bool w = walls.First(); w; w = walls.Next()) {
        if (KindTrimmed(walls.FieldText(0)) == wallId) return SymbolFileName(KindTrimmed(walls.FieldText(7)));
      }
    }
  } catch (const std::exception&) {
  }
  return {};
}

void TJambItem::WriteEditorConfig() {
  // Writes and saves the detail levels first; the writer below then adds its section to the same
  // file.
  TCommonBtlItem::WriteEditorConfig();
  // CreateById always returns an object, so an unknown wall needs no null check here; it is a
  // blank wall with thickness 0.
  const std::unique_ptr<TWallItem> wall = TWallItem::CreateById(GetCurrentWallId());
  TParWriter w(WorkingFolder + "VIDeda.cfg");
  w.Text("E2DGEN", "Openingtype", std::to_string(OpeningType()));
  w.Text("E2DGEN", "WalldBase", GetCatalogueTableName(kCatalogueWall));
  w.Text("E2DGEN", "WallArticle", GetCurrentWallId());
  w.Text("E2DGEN", "JambSymbol", ID);
  w.Text("E2DGEN", "JambdBase", GetCatalogueTableName(JambKind()));
  w.Text("E2DGEN", "OpeningdBase", GetCatalogueTableName(OpeningKind()));
  // Written in metres, unlike the measures in SYM_3D.PAR.
  w.Real("E2DGEN", "WallThickness", static_cast<double>(wall->Width));
  w.Save();
}

void TJambItem::WritePar(const std::string& file) {
  const std::unique_ptr<TWallItem> wall = TWallItem::CreateById(GetCurrentWallId());
  TParWriter w(file);
  CommonParWrite(w);
  // The type name comes from the current wall, not from the jamb, and ReadPar does not read it
  // back.
  w.Text("Basics", "TypeName", WallTypeName(wall->WallType));
  // The depth is kept in Height: 0.12 m is written as 12.
  w.Real("Measures", "Depth", static_cast<double>(Height) * 100);
  w.Save();
}

void TJambItem::ReadPar(const std::string& file) {
  TParReader r(file);
  CommonParRead(r);
  // The factor 0.01 undoes the scaling in WritePar, for the default value too.
  Height = static_cast<float>(r.Real("Measures", "Depth", static_cast<double>(Height) * 100) * 0.01);
}

// ---- Walls --------------------------------------------------------------------------------------

std::unique_ptr<TWallItem> TWallItem::CreateById(std::string_view id) {
  // Starting from a blank wall means the caller gets an object with default values even when the
  // id is not found.
  std::unique_ptr<TWallItem> wall = CreateBlankBtlItem<TWallItem>();
  if (const std::unique_ptr<TCatalogueRecord> record = QueryCatalogueRecord(id, kCatalogueWall)) {
    wall->LoadFromTable(record.get());
  }
  // The record lived only inside the if, so the wall must not keep a pointer to it. Without a
  // Table, UpdateRecord on this wall does nothing.
  wall->Table = nullptr;
  return wall;
}

void TWallItem::LoadFromTable(TDataSetView* ds) {
  LoadCommon(ds, 'W');
  if (ds == nullptr) return;
  FixMeasure = ItemHasFlagLetter(ds->FieldText(2), 'F');
  // The column holds a code text that is turned into the number kept in WallType; WriteColumns
  // turns it back with WallTypeCode.
  WallType = static_cast<std::uint8_t>(WallTypeFromCode(KindTrimmed(ds->FieldText(3))));
  DIN = KindTrimmed(ds->FieldText(4));
  // For a wall, Width is the thickness, which is why ThicknessText and SetThicknessText work on
  // it.
  Width = KindReal(ds, 5);
  Symbol2D = KindTrimmed(ds->FieldText(7));
  Hatch = KindTrimmed(ds->FieldText(9));
  HatchFactor = KindReal(ds, 10);
}

// Uses the same positions as LoadFromTable. Columns 6 and 8 are left alone, so an update keeps
// whatever they hold.
void TWallItem::WriteColumns(bool withId) {
  if (withId) Table->SetField(0, ID);
  Table->SetField(1, Name);
  Table->SetField(2, FixMeasure ? "F" : "");
  Table->SetField(3, WallTypeCode(WallType));
  Table->SetField(4, DIN);
  Table->SetField(5, FormatCatalogueReal(Width));
  Table->SetField(7, Symbol2D);
  Table->SetField(9, Hatch);
  Table->SetField(10, FormatCatalogueReal(HatchFactor));
}

bool TWallItem::IsSelectable() const { return ItemNameIsSelectable(Name); }

int TWallItem::RunEditor() { return CatalogueEditorPort().RunComponentEditor(3, WorkingFolder); }

void TWallItem::PrepareEdit() {
  TCommonBtlItem::PrepareEdit();
  for (int n = 0; n < Details->Count(); ++n) {
    std::string name = SymbolFileName(Symbol2D);
    // Only the first level can find the name empty: the path stored here gives all later levels
    // the same file name in their own folders.
    if (name.empty()) {
      name = FileBase;
      Symbol2D = DefaultSymbolFolder(kCopy2D) + FileBase;
    }
    AddCopy(kCopy2D, SymbolRoot + ItemFolderWithSeparator((*Details)[n].Symbol2DFolder) + name + ".SM6",
            ItemLevelCopyName("g_", n, ".SM6"));
  }
}

void TWallItem::Assign(const TCommonBtlItem& item) {
  TCommonBtlItem::Assign(item);
  // Another kind of item has no wall fields to give, so these stay as they were.
  if (const auto* w = dynamic_cast<const TWallItem*>(&item)) {
    FixMeasure = w->FixMeasure;
    WallType = w->WallType;
    DIN = w->DIN;
    Hatch = w->Hatch;
    HatchFactor = w->HatchFactor;
  }
}

void TWallItem::SetThicknessText(std::string_view text) {
  // ParseMeasure raises an error before the assignment, so bad text changes neither the thickness
  // nor Modified. Valid text marks the wall as modified even if the value is the same.
  Width = static_cast<float>(ParseMeasure(text));
  Modified = true;
}
void TWallItem::SetFixMeasure(bool value) {
  if (FixMeasure != value) FixMeasure = value, Modified = true;
}
void TWallItem::SetWallType(std::uint8_t value) {
  if (WallType != value) WallType = value, Modified = true;
}
void TWallItem::SetDIN(std::string_view value) {
  if (DIN != value) DIN = std::string(value), Modified = true;
}
void TWallItem::SetHatch(std::string_view value) {
  if (Hatch != value) Hatch = std::string(value), Modified = true;
}
void TWallItem::SetHatchFactor(float value) {
  if (HatchFactor != value) HatchFactor = value, Modified = true;
}

void TWallItem::WritePar(const std::string& file) {
  TParWriter w(file);
  CommonParWrite(w);
  // Type carries the code and TypeName the readable name; ReadPar takes only the code, so a
  // changed name has no effect.
  w.Text("Basics", "Type", WallTypeCode(WallType));
  w.Text("Basics", "TypeName", WallTypeName(WallType));
  w.Text("Basics", "DIN", DIN);
  w.Text("Basics", "Hatch", Hatch);
  w.Real("Basics", "HatchFactor", HatchFactor);
  w.Bool("Measures", "FixMeasure", FixMeasure);
  // Only the thickness is scaled, 0.365 m becoming 36.5; the hatch factor is written as it is.
  w.Real("Measures", "Thickness", static_cast<double>(Width) * 100);
  w.Save();
}

void TWallItem::ReadPar(const std::string& file) {
  TParReader r(file);
  CommonParRead(r);
  // The default is passed as a code as well, because the result is always decoded; a missing key
  // thus goes through the same conversion as a stored one.
  WallType = static_cast<std::uint8_t>(WallTypeFromCode(r.Text("Basics", "Type", WallTypeCode(WallType))));
  DIN = r.Text("Basics", "DIN", DIN);
  Hatch = r.Text("Basics", "Hatch", Hatch);
  HatchFactor = static_cast<float>(r.Real("Basics", "HatchFactor", HatchFactor));
  FixMeasure = r.Bool("Measures", "FixMeasure", FixMeasure);
  Width = static_cast<float>(r.Real("Measures", "Thickness", static_cast<double>(Width) * 100) * 0.01);
}

}  // namespace kv
