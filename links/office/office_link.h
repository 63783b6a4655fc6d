#pragma once
// The link to the maker's project-management program: when its connection module lies in the
// program's folder and the program is installed, the start asks the module for the current office
// project (its id and folders), creates the project's folders, and from then on every file the
// program saves, exports, plots or attaches is reported to it. Notices of imported files and of
// attached reference drawings wait in two queues until the drawing is saved.
//
// Texts cross to the module as length-prefixed strings of at most 255 characters (a length byte
// and 255 bytes), passed by address; every text is OEM.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr const char* kOfficeModuleName = "KavrelOfficeConnection.dll";
inline constexpr const char* kOfficeRegistryKey = "SOFTWARE\\Morvalin\\KAVRELoffice";
inline constexpr const char* kOfficeProgramName = "KavrelOffice";

// The link's codes: 1 a project is assigned (the link is active); -4 the module did not load; -5
// its initialisation failed. -1, -2 and -3 are the module's own (not running, refused, outdated).
inline constexpr std::int16_t kOfficeLinkJoined = 1;
inline constexpr std::int16_t kOfficeLoadFailed = -4;
inline constexpr std::int16_t kOfficeInitFailed = -5;

// What a notice says of its file: kind 0 a file imported into the drawing (sent from a queue), 1 a
// file the program wrote.
inline constexpr std::int16_t kOfficeNoticeQueued = 0;
inline constexpr std::int16_t kOfficeNoticeWritten = 1;
// Send_Info_DrawingFile's kinds.
inline constexpr std::int16_t kOfficeSavedUnderNewName = 1;
inline constexpr std::int16_t kOfficeSavedCopy = 2;

// A text as the module takes it: the length, then the characters.
using TOfficeText = std::array<std::uint8_t, 256>;
TOfficeText OfficeText(std::string_view text);
std::string OfficeTextString(const TOfficeText& text);

namespace officeabi {
using TMayIRun = std::int16_t();
using TInit = std::int16_t(std::uint8_t* projectId, std::int32_t idMax, std::uint8_t* drawingPath, std::int32_t pathMax,
                           std::uint8_t* projectBase, std::int32_t baseMax, const std::uint8_t* home,
                           const std::uint8_t* slot26);
using TUpdateHistory = void(const std::uint8_t* drawing, const std::uint8_t* text);
using TNewDrawing = void(const std::uint8_t* file);
using TDrawingFile = void(const std::uint8_t* file, std::int16_t kind);
using TXRef = void(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file, std::int16_t value);
using TLayerFile = void(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* first,
                        const std::uint8_t* second, std::int16_t kind);
using TPlotFile = void(std::int16_t plotKind, const std::uint8_t* drawing, const std::uint8_t* id,
                       const std::uint8_t* title);
using TFileKind = void(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file,
                       std::int16_t kind);  // DXF, HLI, image
using TDwfFile = void(const std::uint8_t* drawing, const std::uint8_t* id, const std::uint8_t* file);
}  // namespace officeabi

class TKavrelOfficeAnbindung final : public TDllCase {
 public:
  explicit TKavrelOfficeAnbindung(std::string_view moduleName = kOfficeModuleName);

  officeabi::TMayIRun* MayIRun = nullptr;
  officeabi::TInit* InitKavrelOfficeAnbindung = nullptr;
  officeabi::TUpdateHistory* UpdateHistoryInDrawingFile = nullptr;
  officeabi::TNewDrawing* Send_Info_NewDrawingFile = nullptr;
  officeabi::TDrawingFile* Send_Info_DrawingFile = nullptr;
  officeabi::TXRef* Send_Info_XRef = nullptr;
  officeabi::TLayerFile* Send_Info_LayerFile = nullptr;
  officeabi::TPlotFile* Send_Info_PlotFile = nullptr;
  officeabi::TFileKind* Send_Info_DXFFile = nullptr;
  officeabi::TFileKind* Send_Info_HLIFile = nullptr;
  officeabi::TDwfFile* Send_Info_DWFFile = nullptr;
  officeabi::TFileKind* Send_Info_ImageFile = nullptr;

 protected:
  void BindEntryPoints() override;
};

struct TXRefInfo {
  std::string fileName;
  std::int16_t value = 0;
};

// The link's globals, for the run.
struct TOfficeLinkState {
  // 1 once the module is found; after the initialisation its code, so only 1 keeps the link on.
  std::int16_t OfficeLinkActive = 0;
  std::string OfficeProjectId;
  std::string officeDrawingPath;
  std::string officeProjectBase;
  // Set by every save of the drawing, cleared when one is opened or created.
  bool OfficeDrawingSaved = false;
  std::vector<std::string> pendingFiles;
  std::vector<TXRefInfo> pendingXrefs;
  std::unique_ptr<TKavrelOfficeAnbindung> binding;
  // The module's file name; tests load a recording module of another name.
  std::string moduleName = kOfficeModuleName;
};
TOfficeLinkState& OfficeLinkState();

// The connection module lies in the program's module folder.
bool OfficeDllPresent();
// The office program's installation key has a value "Path" naming a folder that holds the program.
bool IsOfficeInstalled();
// 0 when the binding loaded, kOfficeLoadFailed otherwise (nothing is kept then).
int LoadOfficeLink();
// The module asked for the project: its code (kOfficeLoadFailed, kOfficeInitFailed or the
// module's); with 1 the project's folders are made.
int InitOfficeLink();
// The folder of path slot n for the office project with base `base`, ending in "\".
std::string ResolveOfficePath(std::string_view base, int n);
// The project's folders (slots 0, 13, 8, 9, 21 and 23) made with their parents.
void ApplyOfficePaths(std::string_view base);
// A new, unsaved drawing is announced and its name becomes the office drawing path's file.
void SendNewDrawingToOffice();
void QueueXrefNotice(std::string_view fileName, std::int16_t value);
void QueueFileNotice(std::string_view fileName);
// The queued notices sent (files by their extension, then references), the queues emptied.
void FlushOfficeNotices();
// The link is on: code 1 and a binding.
bool OfficeLinkOn();

// The start's step: 0 (the link off) when the office program is not installed; else, with the
// module present, the initialisation's code; else the state as it stands.
int JoinOfficeLink();
void FreeOfficeBinding();

// The save paths' notices.
void OfficeNoticeSavedUnderNewName(std::string_view newFile);
void OfficeNoticeSavedCopy(std::string_view file);
void OfficeNoticeSavedAndClosed();
// A plot or print sent (not in test mode): the output file, or "Tisk z " + drawing name.
void OfficeNoticePlot(std::int16_t plotKind, std::string_view title);

// The link's services for the lower subsystems.
void InstallOfficeLink();

}  // namespace kv
