/*
 * Carries the automation members of the application object and opens a drawing on a client's
 * request. Members about the window, tool windows and icon bars go to ApplicationHost(), while
 * those that start or end a menu only post a key or character to the input gate.
 * OpenDrawingForClient checks the request, saves if asked, closes the current drawing and lets
 * OpenNamed take, copy and prepare the new file. The members keep nothing of their own: they read
 * and write the program's shared state, such as ComConnInfo(), Sys() and Dev().
 * RegisterApplicationObject has to run before clients can use any of it.
 */
#include "automation/objects/application_object.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "automation/objects/application_host.h"
#include "automation/objects/entity_members.h"
#include "automation/server/cad_id.h"
#include "automation/server/conn_info.h"
#include "automation/server/event_functions.h"
#include "automation/server/object_table.h"
#include "database/layers/layers.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/ports/render.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_engine.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/ports/files.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/open_drawing.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/text/text_builders.h"
#include "shell/startup/version_texts.h"
#include "shell/window/main_window_state.h"

namespace kv {

namespace {
namespace application_object {

constexpr std::string_view kDrawingExtension = ".VX6";

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast keeps bytes above 127, such as OEM umlauts, in the range std::toupper accepts; a
  // negative char would be undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder of a name with its last separator; empty without one.
std::string FolderPart(std::string_view name) {
  const auto at = std::find_if(name.rbegin(), name.rend(), IsSeparator);
  // The reverse distance is the number of characters after the last separator. For "C:\P\haus.vx6"
  // that is 8 of 13, so the first 5, "C:\P\", are the folder.
  return at == name.rend() ? std::string() : std::string(name.substr(0, name.size() - (at - name.rbegin())));
}

// The name without its folder and without the first ".VX6" in it.
std::string BaseNameFor(std::string_view name) {
  std::string base(name.substr(FolderPart(name).size()));
  // The search runs on an upper-case copy of the same length, so the position also fits the
  // original: "haus.vx6" gives 4 and leaves "haus", with its case kept.
  const std::size_t at = Upper(base).find(kDrawingExtension);
  if (at != std::string::npos) base.erase(at, kDrawingExtension.size());
  return base;
}

// drawingPath holds folder and base name without extension, so the extension is put back here, in
// upper case: a drawing opened as "C:\P\haus.vx6" reads back as "C:\P\haus.VX6".
std::string CurrentDrawingFile() { return DrawingFileState().drawingPath.Str() + std::string(kDrawingExtension); }

// The keys go to the program's gate; without one (no input layer) there is nobody to read them.
TEventGate* Gate() {
  TEventLayer* layer = EventLayer();
  return layer ? layer->gate : nullptr;
}
void PushKey(std::int16_t code) {
  if (TEventGate* gate = Gate()) gate->PushKeyCode(code);
}
void PushChar(std::uint8_t c) {
  if (TEventGate* gate = Gate()) gate->PushChar(c);
}

// Copies the drawing file into the work file; the store is this opening's from then on.
std::int16_t CopyIntoWorkFile(const TShortString& source, const TShortString& workFile, TOpenProgress& progress) {
  TraceDrawingOpen(source.View());
  if (OpenDrawingCopy(source.View(), workFile.View()) != kOpenCopyOk) return kOpenFailed;
  // Noted as soon as the copy is open, so that a later failure, such as a missing current layer,
  // hands OpenCleanup the true state of the opening.
  progress.storeOpened = true;
  // Damage can only switch read-only on. A drawing already read-only because another run keeps its
  // file stays so.
  if (ReadOnlyForDamage(DrawingHeader().linkDamage)) DrawingFileState().readOnlyDrawing = true;
  SetNewDrawing(false);
  return kOpenedForClient;
}

// Steps 5 to 7: the new names taken over, the file taken and copied, the drawing made ready.
std::int16_t OpenNamed(std::string_view fileName, const std::string& base) {
  TDrawingFileState& files = DrawingFileState();
  // The new names go in before MakeDrawingFileName is called, since that call is given only an
  // extension and no name.
  Sys().drawingName = TShortString(base);
  files.drawingPath = TShortString(FolderPart(fileName) + base);
  // Reset before the file is taken, because the steps below only ever set it to true and the
  // previous drawing's value would otherwise remain.
  files.readOnlyDrawing = false;
  files.fileVersion = GetProgramVersionNumber();
  TShortString atRest, inUse, workFile;
  if (!MakeDrawingFileName(atRest, kMsgAtRestExtension) || !MakeDrawingFileName(inUse, kMsgInUseExtension) ||
      !GetWorkFileName(workFile)) {
    return kOpenFailed;
  }
  // Begins here because nothing has been renamed or opened by the returns above, so they need no
  // OpenCleanup.
  TOpenProgress progress;
  std::int16_t code = kOpenFailed;
  switch (TakeDrawingFile(atRest.View(), inUse.View())) {
    case kTakeOk:
      progress.renamed = true;
      // After a successful take the file is read under its in-use name. In the refused case it was
      // not renamed, so the copy there comes from the at-rest name and progress.renamed stays
      // unset.
      code = CopyIntoWorkFile(inUse, workFile, progress);
      break;
    case kTakeRefused:
      // Another run keeps the file: a copy of it can still be read, but never written back.
      files.readOnlyDrawing = true;
      code = CopyIntoWorkFile(atRest, workFile, progress);
      break;
    case kTakeOpenElsewhere: return kOpenInUseLocked;
    case kTakeNoDrawing: return kOpenAlreadyOpen;
    case kTakeStaleInUse: return kOpenModuleActive;
    default: return kOpenFailed;
  }
  if (code == kOpenedForClient) {
    if (const auto& refresh = OpenDrawingHooks().refreshLayerOwnerFlags) refresh();
    // A copied drawing without a usable current layer counts as a failure, which sends it through
    // the cleanup below instead of leaving it half ready.
    if (!EnsureCurrentLayer()) code = kOpenFailed;
  }
  if (code != kOpenedForClient) {
    // The cleanup works on its own copy of the code, so the client still receives the original
    // reason.
    std::int16_t result = code;
    OpenCleanup(result, progress);
    return code;
  }
  // Set only once every step that can fail has passed, and before the damage report and
  // AfterOpenInit, which therefore run with the drawing marked open.
  files.filesOpen = true;
  ReportDrawingDamage(DrawingHeader().linkDamage, atRest.View());
  AfterOpenInit();
  return kOpenedForClient;
}

}  // namespace application_object
}  // namespace

// Answers one of the kOpen codes. Every refusal up to a failed save leaves the current drawing
// open. Once CloseDrawingFiles has been called there is no way back to it: a failure of OpenNamed
// leaves the program without a drawing.
std::int16_t OpenDrawingForClient(bool save, std::string_view fileName) {
  using namespace application_object;
  const std::string base = BaseNameFor(fileName);
  // Only the base names are compared, without folder, extension or case: while "C:\A\haus" is
  // open, a request for "D:\B\HAUS.vx6" is answered with kOpenAlreadyOpen.
  if (Upper(base) == Upper(Sys().drawingName.View())) return kOpenAlreadyOpen;
  if (!FileExistsByName(fileName)) return kOpenNoFile;
  if (IsModuleActive()) return kOpenModuleActive;
  TDrawingFilesPort& files = DrawingFilesPort();
  if (save) {
    if (files.IsReadOnlyDrawing()) return kOpenSaveReadOnly;
    // Sent while drawingPath still names the old drawing, since OpenNamed overwrites it. The event
    // goes out before the save is tried, so a client can hear it and still get kOpenSaveFailed.
    if (AutomationObjectCount() > 0) FireDrawingClosed(kEventDrawingClosed, true, CurrentDrawingFile(), fileName);
    // A drawing that cannot be saved is not closed: the work in it would be lost.
    if (files.SaveDrawingOnClose() != 0) return kOpenSaveFailed;
    files.AppendJournalRecord("S");
  }
  // The current drawing is left.
  Sys().vm.quietLevel = 0;
  files.CloseDrawingFiles();
  // The CADID index, image slots and active screen area refer to the drawing just closed, so they
  // are dropped before another one is loaded.
  ForgetCadIdIndex();
  RenderDisplayPort().ClearImageSlots();
  ClearActiveScreenArea();
  DeviceSetRepaintFlag();
  const std::int16_t code = OpenNamed(fileName, base);
  if (code != kOpenedForClient) {
    // OpenNamed may have set this for a refused take or a damaged file before it failed; without a
    // drawing it must not linger.
    DrawingFileState().readOnlyDrawing = false;
    SetDrawingCaption(MessageText(kNoDrawingCaptionMessage));
  } else {
    SetDrawingCaption(Sys().drawingName.Str() + std::string(kDrawingExtension));
  }
  // Whatever the modes held belonged to the drawing that went: the engine goes back to its root,
  // which is the one without a drawing when the opening failed.
  ModeEngine().drawingOpen = code == kOpenedForClient;
  // Posted last, when drawingOpen already tells the engine which root to return to.
  PushChar(kAbortChar);
  return code;
}

namespace {
namespace application_object {

// The icon-bar items whose caption is the name (without case), in menu order.
template <class F>
void ForEachIconBar(std::string_view name, F f) {
  TApplicationHost& host = ApplicationHost();
  // Fetched once before f runs, so a click made by f cannot change the list being walked. Several
  // items with the same caption are all visited.
  const std::vector<std::string> captions = host.IconBarCaptions();
  const std::string wanted = Upper(name);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (Upper(captions[i]) == wanted) f(host, static_cast<int>(i));
  }
}

// Builds one row per member. The handlers find their arguments in call.args by position in the
// parameter list, In and Out counted together, so a changed list means changed indexes. Member
// numbers are written out and do not follow the row order: 29 and 30 stand before 22.
TInterfaceDecl ApplicationInterface() {
  TInterfaceDecl decl{"IKvApplication", "", "", {}};
  auto& m = decl.members;
  m.push_back(MethodRow("Activate", 1, {}, [](TAutoObject&, TAutoCall&) { ApplicationHost().Restore(); },
                        "Kavrel aktivieren"));
  m.push_back(MethodRow("Minimize", 2, {}, [](TAutoObject&, TAutoCall&) { ApplicationHost().Minimise(); },
                        "Kavrel minimieren"));
  m.push_back(MethodRow("BringToFront", 3, {}, [](TAutoObject&, TAutoCall&) { ApplicationHost().BringToFront(); },
                        "Kavrel nach vorne bringen"));
  m.push_back(MethodRow("ActivateIdentMenu", 4, {}, [](TAutoObject&, TAutoCall&) { PushKey(kIdentifyKeyCode); },
                        "Kavrel-Ident-Menu aktivieren"));
  m.push_back(MethodRow(
      "ActivateSelectMenu", 5, {In("withContinueBtn", "b")},
      [](TAutoObject&, TAutoCall& call) {
        // Stored before the key is posted, so that the selection the key starts finds the client's
        // choice.
        ComConnInfo().SelectWithContinue = Arg<bool>(call, 0);
        SetDisplayMode(0);
        PushKey(kSelectMenuKeyCode);
      },
      "Kavrel-Selektions-Menu aktivieren"));
  m.push_back(MethodRow(
      "Set_MainWindowSize", 6, {In("top", "n"), In("left", "n"), In("height", "n"), In("width", "n")},
      [](TAutoObject&, TAutoCall& call) {
        TApplicationHost& host = ApplicationHost();
        // A minimised window is left alone as well as a maximised one, and the client gets no sign
        // of it.
        if (host.WindowState() != kWindowNormal) return;
        // The box is filled by position, so the order top, left, height, width must match
        // TMainWindowBox; four equal types would hide a swap from the compiler.
        host.SetWindowBox({Arg<std::int16_t>(call, 0), Arg<std::int16_t>(call, 1), Arg<std::int16_t>(call, 2),
                           Arg<std::int16_t>(call, 3)});
      },
      "Größe des Kavrel-Fensters setzen, wenn nicht maximiert"));
  m.push_back(MethodRow(
      "Get_MainWindowSize", 7, {Out("top", "n"), Out("left", "n"), Out("height", "n"), Out("width", "n")},
      [](TAutoObject&, TAutoCall& call) {
        const TMainWindowBox box = ApplicationHost().WindowBox();
        call.args[0] = box.top;
        call.args[1] = box.left;
        call.args[2] = box.height;
        call.args[3] = box.width;
      },
      "Größe des Kavrel-Fensters bestimmen"));
  m.push_back(MethodRow(
      "OpenDrawing", 8, {In("save", "b"), In("FileName", "s"), Out("ResultCode", "n")},
      [](TAutoObject&, TAutoCall& call) {
        call.args[2] = OpenDrawingForClient(Arg<bool>(call, 0), Arg<std::string>(call, 1));
      },
      "noch nicht implementiert"));
  m.push_back(MethodRow("ToggleToolbar", 9, {In("which", "n")}, [](TAutoObject&, TAutoCall& call) {
    const std::string name = ToolWindowName(Arg<std::int16_t>(call, 0));
    // A number outside 1 to 7 has an empty name and the call does nothing.
    if (!name.empty()) ApplicationHost().ClickToolWindowItem(name);
  }));
  m.push_back(MethodRow("ToggleIconbar", 10, {In("name", "s")}, [](TAutoObject&, TAutoCall& call) {
    ForEachIconBar(Arg<std::string>(call, 0), [](TApplicationHost& host, int i) { host.ClickIconBarItem(i); });
  }));
  m.push_back(MethodRow("Set_MainWindowState", 11, {In("state", "n")}, [](TAutoObject&, TAutoCall& call) {
    const std::int16_t state = Arg<std::int16_t>(call, 0);
    // The range test relies on the three states being numbered 1 to 3 without a gap; 0 or 4 is
    // ignored.
    if (state >= kWindowNormal && state <= kWindowMaximised) ApplicationHost().SetWindowState(state);
  }));
  m.push_back(MethodRow("Get_MainWindowState", 12, {Out("state", "n")}, [](TAutoObject&, TAutoCall& call) {
    call.args[0] = ApplicationHost().WindowState();
  }));
  m.push_back(MethodRow("Get_ToolbarState", 13, {In("which", "n"), Out("visible", "b")},
                        [](TAutoObject&, TAutoCall& call) {
                          const std::string name = ToolWindowName(Arg<std::int16_t>(call, 0));
                          if (!name.empty()) call.args[1] = ApplicationHost().ToolWindowVisible(name);
                        }));
  m.push_back(MethodRow("Set_ToolbarState", 14, {In("which", "n"), In("visible", "b")},
                        [](TAutoObject&, TAutoCall& call) {
                          const std::string name = ToolWindowName(Arg<std::int16_t>(call, 0));
                          if (!name.empty()) ApplicationHost().SetToolWindowVisible(name, Arg<bool>(call, 1));
                        }));
  m.push_back(MethodRow("Get_IconbarState", 15, {In("name", "s"), Out("visible", "b"), Out("found", "b")},
                        [](TAutoObject&, TAutoCall& call) {
                          // Starts as false because the loop may match nothing. The visible value
                          // is written only on a match, so it has meaning only when found is true;
                          // with several matches the last one counts.
                          call.args[2] = false;
                          ForEachIconBar(Arg<std::string>(call, 0), [&call](TApplicationHost& host, int i) {
                            call.args[1] = host.IconBarChecked(i);
                            call.args[2] = true;
                          });
                        }));
  m.push_back(MethodRow("Set_IconbarState", 16, {In("name", "s"), In("visible", "b"), Out("found", "b")},
                        [](TAutoObject&, TAutoCall& call) {
                          const bool visible = Arg<bool>(call, 1);
                          call.args[2] = false;
                          ForEachIconBar(Arg<std::string>(call, 0), [&](TApplicationHost& host, int i) {
                            // The host offers only a click that flips the bar, so it is clicked
                            // only when its state differs. Asking twice for a visible bar
                            // therefore clicks at most once.
                            if (host.IconBarChecked(i) != visible) host.ClickIconBarItem(i);
                            call.args[2] = true;
                          });
                        }));
  m.push_back(MethodRow("Quit", 17, {In("save", "b")}, [](TAutoObject&, TAutoCall& call) {
    TComConnInfo& info = ComConnInfo();
    // The flags are stored before the window is asked to close, because its close query decides
    // only after this call has returned.
    info.SaveOnQuit = Arg<bool>(call, 0);
    info.QuitByClient = true;
    info.notInteractive = true;
    ApplicationHost().CloseWindow();
  }));
  m.push_back(MethodRow("ActivateViewDirecMenu", 18, {In("colour", "n"), In("inputMode", "n")},
                        [](TAutoObject&, TAutoCall& call) {
                          TComConnInfo& info = ComConnInfo();
                          // The view direction input reads the input mode once, on entry, but the
                          // colour when it builds the arrow. A second call during a running input
                          // can thus still change the colour, not the variant. Colours outside 0
                          // to 15 keep the current style's.
                          info.ViewDirecColour = Arg<std::int16_t>(call, 0);
                          info.ViewDirecInputMode = Arg<std::int16_t>(call, 1);
                          PushKey(kViewDirecMenuKeyCode);
                        }));
  m.push_back(MethodRow("Set_InfoLineText", 19, {In("msgText", "s")},
                        [](TAutoObject&, TAutoCall& call) { ShowInfoText(Arg<std::string>(call, 0)); }));
  m.push_back(MethodRow("Set_DialogLineText", 20, {In("msgText", "s")}, [](TAutoObject&, TAutoCall& call) {
    const std::string& text = Arg<std::string>(call, 0);
    // Longer text is cut at kDialogLineMax characters; shorter text passes whole, since substr
    // stops at the end.
    ShowInputLine(std::string_view(text).substr(0, kDialogLineMax));
  }));
  m.push_back(MethodRow("QuitMenu", 21, {}, [](TAutoObject&, TAutoCall&) { PushChar(kAbortChar); }));
  m.push_back(MethodRow("Get_HighlightProps", 29, {Out("lineType", "n"), Out("lineColor", "n")},
                        [](TAutoObject&, TAutoCall& call) {
                          call.args[0] = Dev().hiliteLinetype;
                          call.args[1] = Dev().hiliteColor;
                        }));
  m.push_back(MethodRow("Set_HighlightProps", 30, {In("lineType", "n"), In("lineColor", "n")},
                        [](TAutoObject&, TAutoCall& call) {
                          Dev().hiliteLinetype = Arg<std::int16_t>(call, 0);
                          Dev().hiliteColor = Arg<std::int16_t>(call, 1);
                        }));
  m.push_back(MethodRow("Get_WindowHandle", 22, {Out("retval", "i")}, [](TAutoObject&, TAutoCall& call) {
    call.args[0] = ApplicationHost().WindowHandle();
  }));
  m.push_back(MethodRow("Disable", 23, {}, [](TAutoObject&, TAutoCall&) {
    // Pick keys and window are switched together, and Enable must reverse both. No calls are
    // counted here, so one Enable undoes several Disable calls.
    PickKeysEnabled() = false;
    ApplicationHost().SetWindowEnabled(false);
  }));
  m.push_back(MethodRow("Enable", 24, {}, [](TAutoObject&, TAutoCall&) {
    PickKeysEnabled() = true;
    ApplicationHost().SetWindowEnabled(true);
  }));
  m.push_back(MethodRow("Get_ActiveDrawingName", 25, {Out("retval", "s")},
                        [](TAutoObject&, TAutoCall& call) { call.args[0] = CurrentDrawingFile(); }));
  return decl;
}

}  // namespace application_object
}  // namespace

void RegisterApplicationObject() {
  RegisterAutomationInterface(application_object::ApplicationInterface());
  // The class finds its interface by name, so this text must match the one in
  // ApplicationInterface. The handlers ignore the object they are called on, so every
  // TKvApplication the factory makes acts on the same program state.
  RegisterAutomationClass({"KvApplication", "IKvApplication", "", true, [] { return std::make_shared<TKvApplication>(); }});
}

}  // namespace kv
