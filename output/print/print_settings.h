#pragma once
// The print settings: one record while the program runs, kept with the drawing as named attributes
// of its own chain so that a drawing opened later prints the same way; the values beside the
// record; and the paper table with the printer's printable area and resolution. Printer facts come
// from the platform's print library only.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/devices/print_library.h"

namespace kv {

// The output routes (Scale).
inline constexpr std::int32_t kRoutePresentation = 0;
inline constexpr std::int32_t kRouteFitToPaper = 1;
inline constexpr std::int32_t kRouteFactor = 2;
inline constexpr std::int32_t kRouteToFile = 3;

inline constexpr std::int32_t kFileUserPaper = 23;  // FSzIndex of the user-defined file paper
inline constexpr int kPaperTableLast = 23;
// Paper-table indices of the A papers.
inline constexpr int kPaperIndexA5 = 6;
inline constexpr int kPaperIndexA4 = 7;
inline constexpr int kPaperIndexA3 = 8;
inline constexpr int kPaperIndexA0 = 11;

// SettingsState.
inline constexpr std::int32_t kSettingsNotLoaded = 0;
inline constexpr std::int32_t kSettingsPresent = 1;
inline constexpr std::int32_t kSettingsPrinterMissing = -1;

struct PrintSetupType {
  std::string PrnName;
  std::string PrnNameTo;
  std::int32_t SzIndex = 0;
  std::int32_t SzIndexTo = 0;
  std::uint8_t DvRot = 0;
  std::uint8_t DvRotTo = 0;
  std::uint8_t LayoutRot = 0;
  float PaperW = 0;  // mm
  float PaperL = 0;
  std::uint8_t UnitsEng = 0;
  std::int32_t Scale = kRoutePresentation;
  std::int32_t Factor = 100;  // percent
  std::int32_t SettingsState = kSettingsNotLoaded;
  std::uint8_t HpglFileOutput = 0;
  std::int32_t FSzIndex = 0;
  std::int32_t DrvIndex = 0;
  std::int32_t PaperCode = 0;
  std::uint8_t UserSize = 0;
};

// What the setup dialog's state adds to the sizes (the dialog fills it; without one it stays off).
struct TSetupPaperView {
  bool deviceRotatedChecked = false;  // the device-rotated radio
  bool userPaperActive = false;       // the current paper is a resized driver paper
  std::int32_t userPaperWidth = 0;    // that paper, 0.1 mm
  std::int32_t userPaperLength = 0;
};

struct TPrintState {
  PrintSetupType PrintSetup;
  float PlotFactor = 1.0f;
  std::int16_t PrintCopies = 1;
  float PaperLength = 0, PaperWidth = 0;
  float SheetLength = 0, SheetWidth = 0;
  std::string PrintDeviceName;
  std::int32_t DriverPaperCount = 0;
  std::int32_t PrinterComboIndex = 0;
  std::int32_t MinPaperExtent = 0;  // low word width, high word length
  std::int32_t MaxPaperExtent = 0;
  std::int16_t PrinterDpiX = 0;
  TSetupPaperView setupView;
  // The printer's own paper is the plot paper: the printer routes of the setup choose it. It is
  // no paper of the table, so the drawing's stored plot paper (0..23) holds 0 meanwhile.
  bool printerPaper = false;
};

TPrintState& PrintState();
inline PrintSetupType& PrintSetup() { return PrintState().PrintSetup; }

// ---- The drawing's own attributes ----
// Strings are cut to 80 characters and names to 12; integers and bytes are 16-bit (bytes 0 or 1),
// reals single. Update answers false when the attribute is absent, read too.
bool AddStringAttribute(std::string_view name, std::string_view value);
bool UpdateStringAttribute(std::string_view name, std::string_view value);
bool ReadStringAttribute(std::string_view name, std::string& value);
bool AddIntegerAttribute(std::string_view name, std::int32_t value);
bool UpdateIntegerAttribute(std::string_view name, std::int32_t value);
bool ReadIntegerAttribute(std::string_view name, std::int32_t& value);
bool ReadByteAttribute(std::string_view name, std::uint8_t& value);
bool AddRealAttribute(std::string_view name, float value);
bool UpdateRealAttribute(std::string_view name, float value);
bool ReadRealAttribute(std::string_view name, float& value);
// Deletes every attribute of the name in the drawing's chain.
void DeleteDrawingAttribute(std::string_view name);

// The print attributes, in the order they are written.
inline constexpr int kPrintAttributeCount = 14;
extern const char* const kPrintAttributeNames[kPrintAttributeCount];
inline constexpr const char* kPenTableAttribute = "VX-PenTable";

// Writes the 14 print attributes: each one that exists is updated and a missing one created, so a
// set read only in part is completed rather than shadowed by a second set. Answers false when one
// could not be written (the store is full); the others are written all the same.
bool SavePrintSettings();
// Fills the record from the attributes, or with allowDefault from the default printer. A drawing
// whose printer is not installed here keeps its attributes; this run takes the default printer.
void LoadPrintSettings(bool allowDefault);
void DeletePrintAttributes();
bool SetPenTableAttr(std::string_view path);
void GetPenTableName(std::string& path);
// The default printer into the record; false, with the messages shown, when there is none.
bool GetDefaultPrinter();
void UpdatePrinterDpi();
// The record's paper code from the route's paper (a user paper past the driver's count papers
// with both sizes given is code 256); a changed code goes to the print library.
void ApplyPaperCode(int count);

// The printer named is one the print library lists (names without case).
bool FindPrinterEx(std::string_view name);
// The facts of the printer named (names without case); false when it is not listed.
bool FindPrinterFacts(std::string_view name, platform::TPrinterFacts& facts);
// The number of papers the printer lists (0 for an unknown printer).
int PrinterPaperCount(std::string_view name);
// The printer takes a user-defined paper (a paper code of 256 or more among its papers).
bool SupportsUserPaper(std::string_view name);

// The paper-table index of a paper length in millimetres, also kept in Sys().plotPaperIndex; 0 for
// a length not in the table.
std::int16_t PaperIndexFromLength(float length);
// PaperLength and PaperWidth (mm) from the record's printer and paper; 0 when there is none.
void ComputePaperSize();
void GetPrintableArea(float& first, float& second);
// The paper table's paper of an index 1..23 in inches, the long side first (its landscape); false,
// with nothing given, for any other index.
bool PaperTableInches(int index, float& width, float& length);
// The plot paper the output works with: -1 while the printer's own paper is chosen and the drawing's
// plot paper is still the 0 stored with that choice, else the drawing's plot paper index.
std::int16_t PlotPaperInUse();
// The printer's own paper as the plot paper (the drawing's plot paper becomes 0), or, with off, the
// table or user paper stored next.
void ChoosePrinterPaper(bool on);
// The plot paper of the setup's route: the printer's own paper for the printer routes; for the
// to-file route the table paper FSzIndex + 1, or 0 for the user-defined one.
void SetPlotPaperOfRoute(const PrintSetupType& setup);

// The paper of a paper index in drawing units (see the table in print_settings.cpp): -1 the
// printer's printable area, 0 the user size (userLength, userWidth; both 0: PaperW, PaperL).
void GetPaperDimensions(int index, float& width, float& length, int flag, float userLength, float userWidth);

}  // namespace kv
