/*
 * Runs what all catalogue items share: making ids, reading and writing the common record columns,
 * the exchange files, and the edit cycle around an outside editor. RunEditCycle drives the cycle:
 * PrepareEdit makes the new id and the list of working copies, the symbols are copied out, the
 * editor runs, and FinishEdit reads the result, copies the files home and stores the record. These
 * steps communicate through Files, FileBase and EditMode, so their order is fixed. The kinds plug
 * in by overriding virtual methods, and overrides that extend PrepareEdit need the common part to
 * have run first. Table and Details are borrowed pointers.
 */
#include "catalogue/items/btl_item.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "catalogue/items/catalogue_errors.h"
#include "catalogue/items/par_file.h"
#include "catalogue/lists/catalogue_links.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_helpers.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"

namespace kv {

namespace {

constexpr int kTrvFolderMessage = 6823;
// A clock-made id such as 9497_86399999 has 13 characters. With at most eight digits of
// milliseconds, the cut takes effect only when the day number has more than seven characters.
constexpr std::size_t kMaxGeneratedId = 16;

struct TCatalogueClockState {
  TCatalogueClock clock;
};

// Local time is used for both parts, so the day changes at local midnight. 01:02:03.004 gives ((1
// * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004. tm_year counts from 1900 and tm_mon from 0, hence the
// two corrections.
TCatalogueClockTime SystemCatalogueTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  TCatalogueClockTime time;
  time.day = CatalogueDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  time.millisecond = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + static_cast<int>(ms);
  return time;
}

bool ItemFileExists(const std::string& path) { return platform::FileExists(path); }

}  // namespace

// ---- Clock ----------------------------------------------------------------------------------

void SetCatalogueClock(TCatalogueClock clock) { Ctx().State<TCatalogueClockState>().clock = std::move(clock); }

TCatalogueClockTime CatalogueClockNow() {
  const TCatalogueClock& clock = Ctx().State<TCatalogueClockState>().clock;
  return clock ? clock() : SystemCatalogueTime();
}

std::int32_t CatalogueDayNumber(int year, int month, int day) {
  // Days from the civil calendar (proleptic Gregorian), counted from 31 December 1999.
  const auto daysFromCivil = [](int y, int m, int d) {
    // The counting year starts in March, which puts the leap day at its end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe stays within 0 to 399: year -1 gives era -1
    // and yoe 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the year counted from 1 March as 0. 31 December is month 9 here: (153 * 9 + 2) / 5 +
    // 30 = 305; 1 January is month 10 and gives 306, one day later.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
  };
  // The difference cancels the starting day of daysFromCivil. Dates before 31 December 1999 come
  // out negative.
  return daysFromCivil(year, month, day) - daysFromCivil(1999, 12, 31);
}

// ---- Paths -----------------------------------------------------------------------------------

std::string SymbolFileName(std::string_view path) {
  // Either separator counts, since stored paths and system paths both pass through here. A path
  // without one is returned whole; a path ending in one gives an empty name, which the kinds'
  // PrepareEdit treats as no symbol.
  const std::size_t at = path.find_last_of("\\/");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string SymbolFolderPart(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

// Keeps the message text up to and including its last backslash. If there is none, or the last one
// is the very first character, the fixed folder is used, so the result is not empty and ends in a
// backslash.
std::string TCommonBtlItem::TrvSymbolFolder() {
  const std::string text = MessageText(kTrvFolderMessage);
  const std::size_t last = text.find_last_of('\\');
  std::string folder = last != std::string::npos && last >= 1 ? text.substr(0, last + 1) : std::string("SYM\\TRV\\");
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

// ---- Ids and measures ---------------------------------------------------------------------------

std::string TCommonBtlItem::GenerateNewId() {
  std::string id;
  // The generator receives the current ID at first and then its own rejected proposal, so it can
  // go on from there.
  if (OnNewId) {
    id = ID;
    // An id generator that never finds a free id would hang the edit: it is asked a bounded
    // number of times.
    for (int tries = 0; tries < 100000; ++tries) {
      OnNewId(*this, id);
      if (!IdExists(id)) return id;
    }
    throw EBtlItem(CatalogueText(catalogue_text::kNoValue, "NewId"));
  }
  // A taken id is answered by reading the clock again, so this loop needs a clock that moves on.
  // Without a Table the first id is accepted.
  for (;;) {
    const TCatalogueClockTime t = CatalogueClockNow();
    id = (std::to_string(t.day) + "_" + std::to_string(t.millisecond)).substr(0, kMaxGeneratedId);
    if (!IdExists(id)) return id;
  }
}

// Besides answering, a hit leaves the table on the found record. UpdateRecordCommon and
// DeleteRecord rely on that position. Without a Table no id counts as taken.
bool TCommonBtlItem::IdExists(std::string_view id) {
  if (Table == nullptr) return false;
  try {
    Table->Open();
    return Table->Locate(Table->FieldIndex(Table->FieldName(0)), id, true);
  } catch (const std::exception& e) {
    throw EBtlItem(e.what());
  }
}

// Metres become drawing units before formatting: 1 m is 1000 / 0.79375, about 1259.84 units.
// ParseMeasure divides by the same factor on the way back.
std::string TCommonBtlItem::MeasureText(double metres) {
  TShortString text;
  FormatLength(text, static_cast<float>(metres * kCatalogueUnitsPerMetre));
  return text.Str();
}

double TCommonBtlItem::ParseMeasure(std::string_view text) {
  double x = 0;
  if (!ParseLength(text, x)) throw EBtlItem(CatalogueText(catalogue_text::kConversion, text));
  return x / kCatalogueUnitsPerMetre;
}

// ---- Setters ------------------------------------------------------------------------------------

void TCommonBtlItem::SetName(std::string_view value) {
  // An equal value stops here, so neither the record nor OnChange is touched. Modified has to be
  // set before UpdateRecord, which skips an unmodified item.
  if (Name == value) return;
  Name = std::string(value);
  Modified = true;
  UpdateRecord();
  if (OnChange) OnChange(*this);
}

void TCommonBtlItem::SetHint(std::string_view value) {
  // Stored at once like the name, but OnChange is not called; SetCategory does the same.
  if (Hint == value) return;
  Hint = std::string(value);
  Modified = true;
  UpdateRecord();
}

void TCommonBtlItem::SetCategory(std::int32_t value) {
  if (Category == value) return;
  Category = value;
  Modified = true;
  UpdateRecord();
}

// This setter and the size and symbol setters after it only mark the item; the table sees the
// value at the next UpdateRecord.
void TCommonBtlItem::SetWidth(float value) {
  if (Width != value) Width = value, Modified = true;
}
void TCommonBtlItem::SetHeight(float value) {
  if (Height != value) Height = value, Modified = true;
}
void TCommonBtlItem::Set3DSymbol(std::string_view value) {
  if (Symbol3D != value) Symbol3D = std::string(value), Modified = true;
}
void TCommonBtlItem::Set2DSymbol(std::string_view value) {
  if (Symbol2D != value) Symbol2D = std::string(value), Modified = true;
}
void TCommonBtlItem::SetCutSymbol(std::string_view value) {
  if (CutSymbol != value) CutSymbol = std::string(value), Modified = true;
}

// ---- Records ------------------------------------------------------------------------------------

void TCommonBtlItem::LoadCommon(TDataSetView* dataSet, char letter) {
  // Set before the null check, so a blank item has its letter for FileBase as well.
  KindLetter = letter;
  // A data set that is not a TCatalogueTable can be read but leaves Table null, and
  // UpdateRecordCommon then does nothing.
  Table = dynamic_cast<TCatalogueTable*>(dataSet);
  if (dataSet == nullptr) return;
  const auto trimmed = [&](int i) {
    std::string s = dataSet->FieldText(i);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  ID = trimmed(0);
  Name = trimmed(1);
  Hint = dataSet->FieldText(std::string_view("HINT"));
  while (!Hint.empty() && Hint.back() == ' ') Hint.pop_back();
  double category = 0;
  // Text that is not a number gives category 0, and decimals are cut off: 3.7 becomes 3.
  Category = ParseCatalogueReal(dataSet->FieldText(std::string_view("CATEGORY")), category)
                 ? static_cast<std::int32_t>(category)
                 : 0;
}

void TCommonBtlItem::WriteHintAndCategory() {
  // The column receives at most 254 characters, while Hint in memory keeps its full length.
  Table->SetField(std::string_view("HINT"), Hint.substr(0, 254));
  Table->SetField(std::string_view("CATEGORY"), std::to_string(Category));
}

void TCommonBtlItem::UpdateRecordCommon() {
  if (!Modified || Table == nullptr) return;
  // This call also moves the table to the item's record; without it the columns would be written
  // to whichever record was current.
  if (!IdExists(ID)) throw EBtlItem(std::string(catalogue_text::kRecordNotFound));
  try {
    WriteColumns(false);
    WriteHintAndCategory();
  } catch (const std::exception& e) {
    throw EBtlItem(e.what());
  }
  // Reached only when the writes succeeded, so after an error the item still counts as modified
  // and can be stored again.
  Modified = false;
  if (OnRecordUpdated) OnRecordUpdated(*this);
}

// Writes whether or not Modified is set, and does not call OnRecordUpdated. The id column is
// included, since the appended record has to be found by it later.
void TCommonBtlItem::AppendRecordCommon() {
  if (Table == nullptr) return;
  try {
    Table->Open();
    Table->Append();
    WriteColumns(true);
    WriteHintAndCategory();
  } catch (const std::exception& e) {
    throw EBtlItem(e.what());
  }
  Modified = false;
}

// A missing table is an error, but an id that is no longer in the table is not: there is nothing
// left to delete.
void TCommonBtlItem::DeleteRecord() {
  if (Table == nullptr) throw EBtlItem(CatalogueText(catalogue_text::kNoValue, "Table"));
  if (!IdExists(ID)) return;
  try {
    Table->DeleteCurrent();
  } catch (const std::exception& e) {
    throw EBtlItem(e.what());
  }
}

// Node and Files are not taken over, because they belong to the source's own place and edit cycle.
// Table and Details end up shared by both items. Overrides call this first and then add their own
// fields.
void TCommonBtlItem::Assign(const TCommonBtlItem& item) {
  ID = item.ID;
  NewId = item.NewId;
  FileBase = item.FileBase;
  Name = item.Name;
  Width = item.Width;
  Height = item.Height;
  Hint = item.Hint;
  Symbol3D = item.Symbol3D;
  Symbol2D = item.Symbol2D;
  CutSymbol = item.CutSymbol;
  Category = item.Category;
  Modified = item.Modified;
  Node = nullptr;
  Table = item.Table;
  Details = item.Details;
  WorkingFolder = item.WorkingFolder;
  SymbolRoot = item.SymbolRoot;
  Files.clear();
  EditMode = item.EditMode;
  KindLetter = item.KindLetter;
  OnNewId = item.OnNewId;
  OnChange = item.OnChange;
  OnRecordUpdated = item.OnRecordUpdated;
}

// ---- Exchange files -------------------------------------------------------------------------------

void TCommonBtlItem::LoadPar() { ReadPar(WorkingFolder + "SYM_3D.PAR"); }

void TCommonBtlItem::SavePar() { WritePar(WorkingFolder + "SYM_3D.PAR"); }

void TCommonBtlItem::CommonParWrite(TParWriter& w) const {
  w.Text("Basics", "ID", ID);
  w.Text("Basics", "Name", Name);
  // Line breaks are encoded so that the hint fits in one value; CommonParRead decodes them with
  // the same character.
  w.Text("Basics", "Text", EncodeLineBreaks(Hint, '|'));
  w.Text("Basics", "3DSymbol", Symbol3D);
  w.Text("Basics", "2DSymbol", Symbol2D);
  w.Text("Basics", "CutSymbol", CutSymbol);
}

// The present values serve as defaults, so a missing key leaves its field as it was. Hint is
// encoded for this because the result is decoded again. Modified is set even if nothing differs,
// which makes the UpdateRecord after an edit write.
void TCommonBtlItem::CommonParRead(const TParReader& r) {
  ID = r.Text("Basics", "ID", ID);
  Name = r.Text("Basics", "Name", Name);
  Hint = DecodeLineBreaks(r.Text("Basics", "Text", EncodeLineBreaks(Hint, '|')), '|');
  Symbol3D = r.Text("Basics", "3DSymbol", Symbol3D);
  Symbol2D = r.Text("Basics", "2DSymbol", Symbol2D);
  CutSymbol = r.Text("Basics", "CutSymbol", CutSymbol);
  Modified = true;
}

void TCommonBtlItem::ReadPar(const std::string& file) {
  TParReader r(file);
  CommonParRead(r);
}

void TCommonBtlItem::WritePar(const std::string& file) {
  TParWriter w(file);
  CommonParWrite(w);
  w.Save();
}

// Names the detail levels under the keys 0 to Count - 1; without Details, Count is 0.
void TCommonBtlItem::WriteEditorConfig() {
  TParWriter w(WorkingFolder + "VIDeda.cfg");
  const int count = Details != nullptr ? Details->Count() : 0;
  w.Text("DETAILS", "Count", std::to_string(count));
  for (int i = 0; i < count; ++i) w.Text("DETAILS", std::to_string(i), (*Details)[i].Name);
  w.Save();
}

// ---- The edit cycle -----------------------------------------------------------------------------

void TCommonBtlItem::AddCopy(std::uint8_t kind, std::string source, const std::string& workName) {
  TCopyInfo copy;
  copy.Kind = kind;
  // The path is converted first, because the existence test needs the system form. WorkExists
  // stays false until RunEditCycle has made the copy.
  copy.SourcePath = CatalogueSystemPath(source);
  copy.WorkPath = WorkingFolder + workName;
  copy.SourceExists = ItemFileExists(copy.SourcePath);
  Files.push_back(std::move(copy));
}

void TCommonBtlItem::PrepareEdit() {
  if (Details == nullptr) throw EBtlItem(CatalogueText(catalogue_text::kNoValue, "Details"));
  if (Details->Count() == 0) throw EBtlItem(std::string(catalogue_text::kNoDetails));
  if (WorkingFolder.empty()) throw EBtlItem(CatalogueText(catalogue_text::kNoValue, "WorkingFolder"));
  Files.clear();
  // An existing item gets a new id as well, since FileBase names any symbol it does not have yet.
  // Letter F and id 9497_3723004 give F9497_3723004. Only a new item takes the id as its own.
  NewId = GenerateNewId();
  FileBase = std::string(1, KindLetter) + NewId;
  if (EditMode == kEditNew) ID = NewId;
}

// Uses the folders of the first detail level. Copy kinds other than 2D, cut and wall get the bare
// TrvSymbolFolder.
std::string TCommonBtlItem::DefaultSymbolFolder(int copyKind) const {
  std::string folder = TrvSymbolFolder();
  if (Details != nullptr && Details->Count() > 0) {
    const TDetailItem& level = (*Details)[0];
    folder += copyKind == kCopy2D ? level.Symbol2DFolder : copyKind == kCopyCut ? level.CutFolder
                                                       : copyKind == kCopyWall ? level.WallFolder
                                                                               : std::string();
  }
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

void TCommonBtlItem::ApplyNewFileNames() {
  const auto apply = [&](std::uint8_t kind, std::string& field) {
    bool made = false;
    // One level with a working file is enough to keep the symbol; with none, the stored path is
    // emptied.
    for (const TCopyInfo& c : Files) made = made || (c.Kind == kind && c.WorkExists);
    field = made ? SymbolFolderPart(field) + FileBase : std::string();
  };
  apply(kCopy2D, Symbol2D);
  apply(kCopyCut, CutSymbol);
  apply(kCopy3D, Symbol3D);
  for (TCopyInfo& c : Files) {
    const std::string name = SymbolFileName(c.SourcePath);
    const std::size_t dot = name.find_last_of('.');
    // Redirects the copy home to a new name with the same folder and extension: A1.SM6 becomes
    // F9497_3723004.SM6. This must happen before CopyBack, which would otherwise overwrite the
    // symbols the new item started from.
    c.SourcePath = SymbolFolderPart(c.SourcePath) + FileBase + (dot == std::string::npos ? "" : name.substr(dot));
  }
}

bool TCommonBtlItem::Edit() {
  EditMode = kEditExisting;
  return RunEditCycle();
}

bool TCommonBtlItem::New() {
  EditMode = kEditNew;
  return RunEditCycle();
}

bool TCommonBtlItem::RunEditCycle() {
  PrepareEdit();
  for (TCopyInfo& c : Files) {
    if (c.SourceExists) c.WorkExists = CopyFileByHandles(c.SourcePath, c.WorkPath, true) == 0;
  }
  WriteEditorConfig();
  // Comes after the copying, because SYM_3D.PAR can itself be a working copy: a later copy would
  // overwrite the values written here.
  SavePar();
  bool result = false;
  // Any other result counts as cancelled: symbols and record stay untouched, and just the clean-up
  // follows.
  if (RunEditor() == 1) {
    try {
      FinishEdit();
    } catch (const std::exception& e) {
      throw EBtlItem(e.what());
    }
    result = true;
  }
  for (const TCopyInfo& c : Files) {
    if (ItemFileExists(c.WorkPath)) platform::DeleteFile(c.WorkPath);
  }
  // The exchange files are working copies too.
  for (const char* name : {"SYM_3D.PAR", "VIDeda.cfg"}) {
    if (ItemFileExists(WorkingFolder + name)) platform::DeleteFile(WorkingFolder + name);
  }
  // FinishEdit resets the mode only for accepted work, so a cancelled edit needs it here.
  EditMode = kEditIdle;
  return result;
}

void TCommonBtlItem::CopyBack() {
  for (TCopyInfo& c : Files) {
    // A file the editor did not leave behind is skipped, and its target stays as it is.
    if (!c.WorkExists) continue;
    std::error_code error;
    // The error code is not examined, since a folder that could not be made shows up as a failed
    // copy below.
    std::filesystem::create_directories(std::filesystem::path(c.SourcePath).parent_path(), error);
    // The copy replaces the symbol through a new file: a failure leaves the old one whole, and
    // the edit is not lost without a word.
    c.SourceExists = CopyFileByHandles(c.WorkPath, c.SourcePath, true) == 0;
    if (!c.SourceExists) throw EBtlItem(CatalogueText(catalogue_text::kCopyBackFailed, c.WorkPath, c.SourcePath));
  }
}

int TCommonBtlItem::FinishEdit() {
  // ID is read back too, so an existing item's record is looked up under the id in the file.
  LoadPar();
  for (auto it = Files.begin(); it != Files.end(); ++it) {
    if (it->Kind != kCopyPar) continue;
    platform::TIniFile par;
    // The parameter file goes home only if it holds the mb-Params section. The loop must stop
    // after the erase, which invalidates the iterator.
    const bool keep = ItemFileExists(it->WorkPath) && par.Load(it->WorkPath) && par.SectionExists("mb-Params");
    if (!keep) Files.erase(it);
    break;
  }
  // Taken anew after the editor ran: it may have drawn a symbol that had no source, or removed
  // one.
  for (TCopyInfo& c : Files) c.WorkExists = ItemFileExists(c.WorkPath);
  if (EditMode == kEditExisting) {
    CopyBack();
    UpdateRecord();
  } else if (EditMode == kEditNew) {
    // Names first, then files, then the record: the record must hold the new paths, and a failed
    // copy must prevent the append.
    ApplyNewFileNames();
    CopyBack();
    AppendRecord();
  }
  int result = 0;
  if (OnChange) result = OnChange(*this);
  EditMode = kEditIdle;
  return result;
}

}  // namespace kv
