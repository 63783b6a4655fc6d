#pragma once
// The main window's exports outside the export mode: the facility-management file (".kfm", DXF 2000
// with the rooms as blocks and their values as attributes), the quick export of everything the
// drawing shows as plain lines into "<drawing>.dxf" opened in the viewer, and the VRML file opened
// in the viewer. None of them changes the export version the user set.
//
// The viewer: the program's own setting first (Kavrel32.ini [VIEWER] Program=, started with the
// file as its one argument, no shell), else the desktop's default for the file's type (xdg-mime),
// opened by xdg-open.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kViewerSection = "VIEWER";
inline constexpr std::string_view kViewerProgramKey = "Program";
inline constexpr std::string_view kDxfMimeType = "image/vnd.dxf";
inline constexpr std::string_view kVrmlMimeType = "model/vrml";
inline constexpr int kFacilityPathSlot = 13;
inline constexpr std::int16_t kFacilityVersion = 2000;
inline constexpr std::int16_t kQuickExportCaption = 6846;
inline constexpr std::int16_t kFacilityFileInfo = 6847;
inline constexpr std::int16_t kNoViewerMessage = 6848;
inline constexpr std::int16_t kNoVrmlExportMessage = 6849;
inline constexpr std::int16_t kFacilityDialogTitle = 6850;

// Writes the VRML file of the drawing; true when written. Set by the exchange's door.
using TVrmlFileWriter = std::function<bool(const std::string& fileName)>;
// nullptr-like (empty) puts the stand-in back, which tells that the VRML export is not available.
void SetVrmlFileWriter(TVrmlFileWriter writer);

// Each true when its file was written.
bool ExportFacilityManagement();
bool QuickDwgToViewer();
bool ExportVrmlToViewer();

// Opens the file (OEM name) in the viewer for its type; without any viewer a message names the
// file and nothing starts. True when a viewer was started.
bool StartExternalViewer(const std::string& file, std::string_view mimeType = kDxfMimeType);
// A viewer is set or the desktop has a default for DXF or VRML files.
bool ExternalViewerInstalled();

// The desktop's default application for the type (its desktop file's name), empty when none.
std::string DesktopDefaultFor(std::string_view mimeType);

}  // namespace kv
