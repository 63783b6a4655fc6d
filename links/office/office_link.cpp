/*
 * Connects the program to an external office module: it loads the module, joins it, and tells it
 * about new, saved, plotted, imported and referenced files. State sits in one TOfficeLinkState per
 * context. InstallOfficeLink marks the link as possible when the module file is there,
 * JoinOfficeLink turns that into a real join, and from then on the ports and hooks send notices
 * while OfficeLinkOn holds. File and reference notices are queued first and go out together at a
 * save, a close or a picture notice. Texts cross the border as length-prefixed buffers of at most
 * 255 characters.
 */
#include "links/office/office_link.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "files/drawing_caption.h"
#include "files/drawing_files.h"
#include "files/main_file_handlers.h"
#include "files/open_drawing.h"
#include "foundation/core/context.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"
#include "engine/ports/global_commands.h"
#include "output/ports/links.h"
#include "render/ports/links.h"
#include "platform/files/files.h"
#include "platform/files/program_folder.h"
#include "platform/files/registry.h"

namespace kv {
namespace {

// The length travels in a single byte, so 255 is the most a text can hold.
constexpr std::int32_t kOfficeTextMax = 255;
constexpr int kOfficeHistoryText = 64831;  // "Výkres byl změněn"
constexpr int kOfficeProjectSlotsRead = 26;
// The path slots whose folders ApplyOfficePaths creates for a project.
constexpr int kOfficeProjectSlots[] = {0, 13, 8, 9, 21, 23};

// An empty text becomes a lone "\", one character long; ResolveOfficePath relies on that to
// recognise an unset path.
std::string OfficeWithTrailingBackslash(std::string text) {
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}
std::string OfficeWithoutLeadingBackslash(std::string_view text) {
  if (!text.empty() && text.front() == '\\') text.remove_prefix(1);
  return std::string(text);
}

// A folder of the path table's form as the file system names it: "\" a separator, a drive dropped.
std::string OfficeFolderOnDisk(std::string_view path) {
  std::string text(path);
  // "C:\KV\DATA" becomes "/KV/DATA".
  if (text.size() >= 2 && text[1] == ':') text.erase(0, 2);
  std::replace(text.begin(), text.end(), '\\', '/');
  return OemNameToSystem(text);
}

std::string OfficeUpperExtension(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/");
  const std::size_t dot = name.rfind('.');
  // A dot in a folder name is no extension: "plan.v1\dum" gives an empty text, while
  // "plan.v1\dum.dxf" gives ".DXF".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// Carries no extension; SendNewDrawingToOffice adds ".VX6" itself.
std::string OfficeDrawingFullName() { return Sys().drawingName.Str(); }

// Borrowed from the state and null while no module is bound; it must not be kept across
// FreeOfficeBinding or a new load.
TKavrelOfficeAnbindung* OfficeBinding() { return OfficeLinkState().binding.get(); }

void SendOfficeLayerNotice(TKavrelOfficeAnbindung& b, const TOfficeText& drawing, const TOfficeText& id,
                     std::string_view name, std::string_view ext) {
  std::string first, second;
  const std::size_t percent = name.find('%');
  if (percent != std::string_view::npos) {
    first = name.substr(0, percent);
    // The part after "%", at most as long as the name without its extension.
    second = name.substr(percent + 1, name.size() - ext.size());
  }
  // The buffers made inside the call live until it returns, so the pointers are good for this call
  // alone.
  TDllCase::CallEntry(b.Send_Info_LayerFile, drawing.data(), id.data(), OfficeText(first).data(),
                      OfficeText(second).data(), kOfficeNoticeQueued);
}

class TOfficeNewDrawing final : public TOfficeLinkPort {
 public:
  // The full qualification is needed: the plain name would find this method and call itself
  // without end.
  void SendNewDrawingToOffice() override { ::kv::SendNewDrawingToOffice(); }
};

class TOfficeHistory final : public TOfficeHistoryPort {
 public:
  bool OfficeLinkActive() override { return OfficeLinkOn(); }
  void AddHistoryEntry(int text, std::string_view drawingPath) override {
    TKavrelOfficeAnbindung* b = OfficeBinding();
    if (!OfficeLinkOn() || !b) return;
    TDllCase::CallEntry(b->UpdateHistoryInDrawingFile, OfficeText(drawingPath).data(),
                        OfficeText(LoadResourceText(text)).data());
  }
  // Answers from the flag that the drawingSaved hook sets and the opening of a drawing clears.
  bool DrawingChangedForLink() override { return OfficeLinkState().OfficeDrawingSaved; }
  void FreeImportNotices() override {
    // Drops the waiting notices unsent, unlike FlushOfficeNotices, which sends them before
    // clearing.
    OfficeLinkState().pendingFiles.clear();
    OfficeLinkState().pendingXrefs.clear();
  }
  void NoticeSavedUnderNewName(std::string_view fileName) override { OfficeNoticeSavedUnderNewName(fileName); }
  void NoticeSavedCopy(std::string_view fileName) override { OfficeNoticeSavedCopy(fileName); }
};

// Printing's finished jobs; the link names the drawing by its full name, as every notice does.
class TOfficePlotNotice final : public TOfficePlotPort {
 public:
  bool OfficeLinkActive() override { return OfficeLinkOn(); }
  void Send_Info_PlotFile(std::uint8_t plotKind, std::string_view, std::string_view title) override {
    OfficeNoticePlot(plotKind, title);
  }
  void NoticePictureFile(std::string_view fileName) override {
    if (!OfficeLinkOn()) return;
    // Queued and sent at once, so whatever was waiting before goes out along with it.
    QueueFileNotice(fileName);
    FlushOfficeNotices();
  }
};

// The raster image commands' placed pictures and the screen pictures written for the drawing.
class TOfficeImageNotice final : public TImageOfficeLinkPort {
 public:
  bool OfficeLinkActive() override { return OfficeLinkOn(); }
  // Qualified so that the free function is called and not this method again. The notice waits for
  // the next flush.
  void QueueFileNotice(std::string_view fileName) override { kv::QueueFileNotice(fileName); }
};

}  // namespace

TOfficeText OfficeText(std::string_view text) {
  // Zero-filled first, so the bytes behind the text are defined. "ABC" becomes 3, 'A', 'B', 'C'
  // and then zeros; a text of 300 characters is cut to 255.
  TOfficeText out{};
  const std::size_t n = std::min<std::size_t>(text.size(), kOfficeTextMax);
  out[0] = static_cast<std::uint8_t>(n);
  std::copy_n(text.begin(), n, out.begin() + 1);
  return out;
}

std::string OfficeTextString(const TOfficeText& text) {
  // The length byte decides where the text ends, not a closing zero.
  return std::string(reinterpret_cast<const char*>(text.data() + 1), text[0]);
}

TKavrelOfficeAnbindung::TKavrelOfficeAnbindung(std::string_view moduleName) { DllName = moduleName; }

void TKavrelOfficeAnbindung::BindEntryPoints() {
  Bind(MayIRun, "MayIRun", false);
  Bind(InitKavrelOfficeAnbindung, "InitKavrelOfficeAnbindung", true);
  Bind(UpdateHistoryInDrawingFile, "UpdateHistoryInDrawingFile", true);
  Bind(Send_Info_NewDrawingFile, "Send_Info_NewDrawingFile", true);
  Bind(Send_Info_DrawingFile, "Send_Info_DrawingFile", true);
  Bind(Send_Info_XRef, "Send_Info_XRef", true);
  Bind(Send_Info_LayerFile, "Send_Info_LayerFile", true);
  Bind(Send_Info_PlotFile, "Send_Info_PlotFile", true);
  Bind(Send_Info_DXFFile, "Send_Info_DXFFile", true);
  Bind(Send_Info_HLIFile, "Send_Info_HLIFile", true);
  Bind(Send_Info_DWFFile, "Send_Info_DWFFile", true);
  Bind(Send_Info_ImageFile, "Send_Info_ImageFile", true);
}

TOfficeLinkState& OfficeLinkState() { return Ctx().State<TOfficeLinkState>(); }

bool OfficeDllPresent() {
  // Found as the module loader finds it: lib<name>.so or <name>.so, without regard to case.
  std::string base = OfficeLinkState().moduleName;
  // The configured name may carry an extension of its own: "Link.dll" is reduced to "link", which
  // matches "liblink.so" and "Link.so" alike.
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::error_code ec;
  // With the error code given, a module folder that cannot be opened yields an empty loop and so
  // false, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(platform::ModuleFolder(), ec)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "lib" + base + ".so" || name == base + ".so") return true;
  }
  return false;
}

// Two things must hold: the registry names a folder, and that folder holds a file with the
// program's name. A leftover registry entry alone does not count as installed.
bool IsOfficeInstalled() {
  platform::TRegistry registry(platform::TRootKey::kLocalMachine);
  std::string folder;
  if (!registry.OpenKeyReadOnly(kOfficeRegistryKey) || !registry.ReadString("Path", folder) || folder.empty()) {
    return false;
  }
  if (folder.back() != '/') folder += '/';
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    // The last extension is ignored, so the program is found with or without one. A leading dot is
    // part of the name, hence dot > 0. Case matters here, unlike in OfficeDllPresent.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (name == kOfficeProgramName && !entry.is_directory(ec)) return true;
  }
  return false;
}

int LoadOfficeLink() {
  TOfficeLinkState& s = OfficeLinkState();
  // Loaded outside the state and moved in after success, so the state never holds a binding whose
  // load failed. On failure an earlier binding is dropped as well.
  auto binding = std::make_unique<TKavrelOfficeAnbindung>(s.moduleName);
  if (!binding->Load()) {
    s.binding.reset();
    return kOfficeLoadFailed;
  }
  s.binding = std::move(binding);
  return 0;
}

int InitOfficeLink() {
  if (LoadOfficeLink() != 0) return kOfficeLoadFailed;
  TOfficeLinkState& s = OfficeLinkState();
  // The module fills these three; they are copied into the state after the call returns.
  TOfficeText id{}, drawingPath{}, projectBase{};
  int code = kOfficeInitFailed;
  try {
    code = TDllCase::CallEntry(s.binding->InitKavrelOfficeAnbindung, std::int16_t{kOfficeInitFailed}, id.data(),
                               kOfficeTextMax, drawingPath.data(), kOfficeTextMax, projectBase.data(),
                               kOfficeTextMax, OfficeText(HomeDirectory()).data(),
                               OfficeText(GetPath(kOfficeProjectSlotsRead)).data());
  } catch (...) {
    // The strings in the state stay as they were. The binding stays loaded, but the failure code
    // keeps OfficeLinkOn false once the caller stores it.
    return kOfficeInitFailed;
  }
  s.OfficeProjectId = OfficeTextString(id);
  s.officeDrawingPath = OfficeTextString(drawingPath);
  s.officeProjectBase = OfficeTextString(projectBase);
  // The strings are taken over whatever the code, but the project folders are created just for a
  // successful join.
  if (code == kOfficeLinkJoined) ApplyOfficePaths(s.officeProjectBase);
  return code;
}

// With the base "P:\Z", a stored "~\VYKRESY" gives "P:\Z\VYKRESY\", since "~" stands for the
// project. With "N:\SIT" as the stored network path, "^\DATA" gives "N:\SIT\DATA\". A path with a
// drive is used as it is, and anything else is left to GetPath.
std::string ResolveOfficePath(std::string_view base, int n) {
  const std::string projectBase = OfficeWithTrailingBackslash(std::string(base));
  const std::string value = OfficeWithTrailingBackslash(StoredConfiguredPath(n));
  // The network slot is what "^" refers to, so it is answered before the prefixes are looked at.
  if (n == kPathSlotNetwork) return GetPath(kPathSlotNetwork);
  // An unset path is a lone "\" by now and means the home folder. Past this test value[1] exists,
  // which the drive test below needs.
  if (value.size() < 2) return HomeDirectory();
  if (value[0] == '~') return projectBase + OfficeWithoutLeadingBackslash(std::string_view(value).substr(1));
  if (value[0] == '^') {
    return OfficeWithTrailingBackslash(StoredConfiguredPath(kPathSlotNetwork)) +
           OfficeWithoutLeadingBackslash(std::string_view(value).substr(1));
  }
  if (value[1] == ':') return value;
  return GetPath(n);
}

void ApplyOfficePaths(std::string_view base) {
  for (const int n : kOfficeProjectSlots) {
    std::error_code ec;
    // Missing parents are created too, and an existing folder is no error. A folder that cannot be
    // made is passed over so that the remaining slots still get theirs.
    std::filesystem::create_directories(OfficeFolderOnDisk(ResolveOfficePath(base, n)), ec);
  }
}

// The state number alone is not enough: callers such as SendNewDrawingToOffice use the binding
// without a test of their own.
bool OfficeLinkOn() { return OfficeLinkState().OfficeLinkActive == kOfficeLinkJoined && OfficeBinding() != nullptr; }

void SendNewDrawingToOffice() {
  if (!OfficeLinkOn() || !IsNewDrawing()) return;
  TOfficeLinkState& s = OfficeLinkState();
  TDllCase::CallEntry(s.binding->Send_Info_NewDrawingFile, OfficeText(OfficeDrawingFullName() + ".VX6").data());
  // The folder the module gave is kept and the file name replaced: "P:\Z\A1.VX6" with the new
  // drawing "C:\KV\B2" becomes "P:\Z\B2.VX6". The backslash stays, as the name is appended
  // directly.
  if (const std::size_t slash = s.officeDrawingPath.rfind('\\'); slash != std::string::npos) {
    s.officeDrawingPath.resize(slash + 1);
  }
  std::string shortName = OfficeDrawingFullName();
  if (const std::size_t slash = shortName.find_last_of("\\/"); slash != std::string::npos) {
    shortName.erase(0, slash + 1);
  }
  s.officeDrawingPath += shortName + ".VX6";
}

void QueueXrefNotice(std::string_view fileName, std::int16_t value) {
  // The name is copied, because the caller's view may be gone by the time of the flush.
  OfficeLinkState().pendingXrefs.push_back({std::string(fileName), value});
}

void QueueFileNotice(std::string_view fileName) { OfficeLinkState().pendingFiles.emplace_back(fileName); }

void FlushOfficeNotices() {
  TOfficeLinkState& s = OfficeLinkState();
  TKavrelOfficeAnbindung* b = OfficeBinding();
  // Without a binding the lists are kept, not cleared, and wait for a later flush or for
  // FreeImportNotices.
  if (!b) return;
  const TOfficeText drawing = OfficeText(OfficeDrawingFullName());
  const TOfficeText id = OfficeText(s.OfficeProjectId);
  // The upper-case extension picks the entry point, so "plan.dwg" and "plan.DXF" both go out as
  // DXF notices. A name with an extension not listed here is removed from the queue without a
  // notice.
  for (const std::string& name : s.pendingFiles) {
    const std::string ext = OfficeUpperExtension(name);
    const TOfficeText file = OfficeText(name);
    if (ext == ".HLI") {
      TDllCase::CallEntry(b->Send_Info_HLIFile, drawing.data(), id.data(), file.data(), kOfficeNoticeQueued);
    } else if (ext == ".DXF" || ext == ".DWG") {
      TDllCase::CallEntry(b->Send_Info_DXFFile, drawing.data(), id.data(), file.data(), kOfficeNoticeQueued);
    } else if (ext == ".LY6") {
      SendOfficeLayerNotice(*b, drawing, id, name, ext);
    } else if (ext == ".BMP" || ext == ".JPG" || ext == ".WMF") {
      TDllCase::CallEntry(b->Send_Info_ImageFile, drawing.data(), id.data(), file.data(), kOfficeNoticeQueued);
    }
  }
  s.pendingFiles.clear();
  // References follow the files and carry their own value in place of the queued mark.
  for (const TXRefInfo& xref : s.pendingXrefs) {
    TDllCase::CallEntry(b->Send_Info_XRef, drawing.data(), id.data(), OfficeText(xref.fileName).data(), xref.value);
  }
  s.pendingXrefs.clear();
}

int JoinOfficeLink() {
  TOfficeLinkState& s = OfficeLinkState();
  if (!IsOfficeInstalled()) {
    s.OfficeLinkActive = 0;
    return 0;
  }
  // State 1 means that the module was found but not yet asked. The result of the join replaces it,
  // so the state afterwards tells whether the link is on or why it failed.
  if (s.OfficeLinkActive == 1) s.OfficeLinkActive = static_cast<std::int16_t>(InitOfficeLink());
  return s.OfficeLinkActive;
}

void FreeOfficeBinding() {
  TOfficeLinkState& s = OfficeLinkState();
  s.binding.reset();
  // A failure code is left standing. After a joined link the state is 0 with no binding, which
  // lets InstallOfficeLink mark the link as possible again.
  if (s.OfficeLinkActive == kOfficeLinkJoined) s.OfficeLinkActive = 0;
}

void OfficeNoticeSavedUnderNewName(std::string_view newFile) {
  TKavrelOfficeAnbindung* b = OfficeBinding();
  if (!OfficeLinkOn() || !b) return;
  // The history entry goes to the drawing under its current full name and just when the saved flag
  // is set. It comes before the flush and before the new file is announced.
  if (OfficeLinkState().OfficeDrawingSaved) {
    TDllCase::CallEntry(b->UpdateHistoryInDrawingFile, OfficeText(OfficeDrawingFullName()).data(),
                        OfficeText(LoadResourceText(kOfficeHistoryText)).data());
  }
  FlushOfficeNotices();
  TDllCase::CallEntry(b->Send_Info_DrawingFile, OfficeText(newFile).data(), kOfficeSavedUnderNewName);
}

void OfficeNoticeSavedCopy(std::string_view file) {
  TKavrelOfficeAnbindung* b = OfficeBinding();
  if (!OfficeLinkOn() || !b) return;
  // Waiting notices go first, so the module knows the drawing's files before it hears of the copy.
  // No history entry is written for a copy.
  FlushOfficeNotices();
  TDllCase::CallEntry(b->Send_Info_DrawingFile, OfficeText(file).data(), kOfficeSavedCopy);
}

void OfficeNoticeSavedAndClosed() {
  TKavrelOfficeAnbindung* b = OfficeBinding();
  if (!OfficeLinkOn() || !b) return;
  // Last chance to send: the notices name the drawing by its current name, which must still be set
  // when this is called.
  FlushOfficeNotices();
  if (OfficeLinkState().OfficeDrawingSaved) {
    TDllCase::CallEntry(b->UpdateHistoryInDrawingFile, OfficeText(OfficeDrawingFullName()).data(),
                        OfficeText(LoadResourceText(kOfficeHistoryText)).data());
  }
}

void OfficeNoticePlot(std::int16_t plotKind, std::string_view title) {
  TKavrelOfficeAnbindung* b = OfficeBinding();
  if (!OfficeLinkOn() || !b) return;
  // Sent directly, without the queue; the drawing is named first, then the project, then the
  // plot's title.
  TDllCase::CallEntry(b->Send_Info_PlotFile, plotKind, OfficeText(OfficeDrawingFullName()).data(),
                      OfficeText(OfficeLinkState().OfficeProjectId).data(), OfficeText(title).data());
}

void InstallOfficeLink() {
  TOfficeLinkState& s = OfficeLinkState();
  // A state already decided is left alone, so installing again neither resets a joined link nor
  // hides a failure code.
  if (s.OfficeLinkActive == 0 && !s.binding && OfficeDllPresent()) s.OfficeLinkActive = 1;
  // The port objects are static because the ports go on using their addresses after this function
  // returns.
  static TOfficeNewDrawing newDrawing;
  InstallPort<TOfficeLinkPort>(&newDrawing);
  static TOfficeHistory history;
  InstallPort<TOfficeHistoryPort>(&history);
  static TOfficePlotNotice plot;
  InstallPort<TOfficePlotPort>(&plot);
  static TOfficeImageNotice image;
  InstallPort<TImageOfficeLinkPort>(&image);
  TOfficeFileHooks& hooks = OfficeFileHooks();
  // The hooks look at the state when they are called, so they can be installed before the join and
  // need no change when the link ends.
  hooks.officeProjectName = [] { return OfficeLinkOn() ? OfficeLinkState().OfficeProjectId : std::string(); };
  hooks.officeDrawingFolder = [] {
    if (!OfficeLinkOn()) return std::string();
    const std::string& path = OfficeLinkState().officeDrawingPath;
    const std::size_t slash = path.rfind('\\');
    // The folder keeps its closing backslash: "P:\Z\A1.VX6" gives "P:\Z\". A path without a
    // backslash is returned whole.
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
  };
  hooks.noticeImport = [](std::string_view fileName) { QueueFileNotice(fileName); };
  hooks.noticeXref = [](std::string_view fileName, std::int16_t value) {
    // References are queued just while the link is on, whereas the import hook above queues at any
    // time.
    if (OfficeLinkOn()) QueueXrefNotice(fileName, value);
  };
  hooks.drawingSaved = [] { OfficeLinkState().OfficeDrawingSaved = true; };
  TOpenDrawingHooks& open = OpenDrawingHooks();
  open.officeLinkActive = [] { return OfficeLinkOn(); };
  // Counterpart of drawingSaved: the flag speaks of one drawing, and without this a newly opened
  // one would inherit it and get a history entry.
  open.clearOfficeLinkChanged = [] { OfficeLinkState().OfficeDrawingSaved = false; };
}

}  // namespace kv
