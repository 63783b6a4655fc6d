// The defaults of the engine's ports and their installation.
#include <cstdlib>
#include <limits>

#include "engine/input/key_buffer.h"
#include "engine/ports/output.h"
#include "engine/ports/display.h"
#include "engine/ports/files.h"
#include "engine/ports/macro.h"
#include "engine/ports/port_list.h"
#include "engine/ports/render.h"
#include "engine/ports/seams.h"
#include "engine/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/work_journal.h"

namespace kv {

// These are declared by hand because port_list.h offers only ListEnginePorts. They stand outside
// the unnamed namespace so that they have external linkage and can be defined in other source
// files; a name that doesn't match its definition shows up only when linking.
// ListScreenElementPorts is defined at the end of this file and needs the declaration because
// ListEnginePorts calls it earlier.
void ListScreenElementPorts(TPortList& list);
void ListSelectionPorts(TPortList& list);
void ListPointInputPorts(TPortList& list);
void ListGlobalCommandPorts(TPortList& list);
void ListRootMenuPorts(TPortList& list);
void ListAnnotationPorts(TPortList& list);

namespace {

class TNoIconBar final : public TIconBarPort {
 public:
  bool SwitchIconMenu(std::string_view, std::int16_t, int) override { return false; }
};

// Without the macro machine no macro mode exists: every number is reported as unknown.
class TNoMacroModes final : public TMacroModePort {
 public:
  // The flag `unknown` is the real answer. The returned kModeStay only fills the return value,
  // since the port's contract says the result is not used for an unknown mode. The size is set to
  // 0 as well, so that a kModeSizeQuery doesn't leave the caller with an old value in
  // `sizeAnswer`.
  std::int16_t MacroModeDispatcher(std::int16_t, TModeAct, void*, void*, bool& unknown,
                                   std::size_t& sizeAnswer) override {
    unknown = true;
    sizeAnswer = 0;
    return kModeStay;
  }
};

// Until the input layer exists, the only input is what the key buffer holds.
class TKeyBufferInput final : public TInputEventPort {
 public:
  // Polls without taking anything when the buffer is empty: KeyWaiting is asked first, and on
  // false the event is left as the caller passed it. With a key waiting, one call removes one key,
  // so two buffered keys need two calls. The button is set to 0 so that a reused event doesn't
  // carry an earlier button along with the key; other fields are not written.
  bool ReadInputEvent(TInputEvent& event) override {
    if (!KeyWaiting()) return false;
    event.kind = kInputEventKey;
    event.key = TakeKey();
    event.button = 0;
    return true;
  }
  // Unlike ReadInputEvent this goes straight to TakeKey without asking KeyWaiting, so an empty
  // buffer is handled however TakeKey handles it.
  std::int16_t ReadKey() override { return TakeKey(); }
};

// The function-key menu's own state (foundation/key_menu.h).
class TMenuKeyMenu final : public TKeyMenuPort {
 public:
  // The kv:: is needed: inside the class the plain name finds this member first, and the call
  // would recurse without end instead of reaching the free function.
  void SetKeyMenuMode(int mode) override { kv::SetKeyMenuMode(mode); }
};

// Without the file layer the setters and the close calls drop their arguments, the save calls
// return 0 without writing a drawing, and ChooseDrawingFileName returns false with the name
// unchanged. Since nothing is stored, SetNewDrawing and SetSavedBeforeLoad have no effect on later
// answers.
class TNoDrawingFiles final : public TDrawingFilesPort {
 public:
  bool IsReadOnlyDrawing() override { return false; }
  int SaveDrawingOnClose() override { return 0; }
  int SaveDrawingAs(std::string_view) override { return 0; }
  bool ChooseDrawingFileName(std::string&, int) override { return false; }
  void CloseDrawingFiles() override {}
  void ReleaseDrawingFiles() override {}
  void SetNewDrawing(bool) override {}
  void ReportSaveError(std::string_view, int) override {}
  // The one member that does real work: journal records reach the foundation's work journal even
  // without the file layer. The kv:: keeps the call from finding this member and recursing.
  void AppendJournalRecord(std::string_view tag) override { kv::AppendJournalRecord(tag); }
  void ClearStartupDrawingName() override {}
  int StartCommitSave() override { return 0; }
  // A loop that waits for a running save to finish ends at its first test.
  bool SaveRunning() override { return false; }
  void SetSavedBeforeLoad(bool) override {}
};

class TNoShellState final : public TProgramStatePort {
 public:
  void ResetDrawingState() override {}
  // The trace has to come first, because std::exit does not return. It runs the destructors of
  // static objects and the registered exit handlers, but not the destructors of local objects in
  // the calling functions, so nothing held only by a caller's locals is released in order.
  void FatalStop(int exitCode) override {
    Trace("fatal stop of the mode engine");
    std::exit(exitCode);
  }
};

class TNoAbortResets final : public TAbortResetsPort {
 public:
  void ResetCursorEcho() override {}
  void ResetCommandLevel() override {}
};

class TWholePlaneView final : public TCursorViewPort {
 public:
  // The limits are the largest finite floats, negated for the lower side;
  // numeric_limits<float>::min() would not do there, being the smallest positive normal value.
  // Finite coordinates therefore lie within them. A difference of the two limits taken in float
  // overflows to infinity, so they suit comparisons and not a width.
  TCursorView CursorView() override {
    constexpr float kFar = std::numeric_limits<float>::max();
    return {-kFar, -kFar, kFar, kFar, kFar, 1};
  }
  void SetProjectedGridOrigin(const TVec3&) override {}
};

// Without the text console there is no help to open, and without the macro machine no dialog item.
class TNoHelpViewer final : public THelpViewerPort {
 public:
  void ShowContextHelp(std::string_view) override {}
};

class TNoMacroDialogItem final : public TMacroDialogItemPort {
 public:
  int MacroDialogItemWidth() override { return 0; }
  void DrawMacroDialogItemText(std::string_view, int, bool) override {}
};

// One shared instance of each default. The DefaultPort specializations below hand out references
// to them, so they must live at namespace scope and not inside a function's automatic storage. The
// unnamed namespace keeps their names local to this file, and other code reaches them only through
// the ports.
TNoIconBar noIconBar;
TNoHelpViewer noHelpViewer;
TNoMacroDialogItem noMacroDialogItem;
TNoMacroModes noMacroModes;
TKeyBufferInput keyBufferInput;
TMenuKeyMenu menuKeyMenu;
TNoDrawingFiles noDrawingFiles;
TNoShellState noShellState;
TNoAbortResets noAbortResets;
TWholePlaneView wholePlaneView;

}  // namespace

// The specializations stand outside the unnamed namespace because they belong to the DefaultPort
// template of kv. Each must have exactly one definition in the program, so a default that moves to
// another source file has to take its specialization with it.
template <>
TIconBarPort& DefaultPort<TIconBarPort>() {
  return noIconBar;
}

template <>
TMacroModePort& DefaultPort<TMacroModePort>() {
  return noMacroModes;
}

template <>
THelpViewerPort& DefaultPort<THelpViewerPort>() {
  return noHelpViewer;
}

template <>
TMacroDialogItemPort& DefaultPort<TMacroDialogItemPort>() {
  return noMacroDialogItem;
}

template <>
TInputEventPort& DefaultPort<TInputEventPort>() {
  return keyBufferInput;
}

template <>
TKeyMenuPort& DefaultPort<TKeyMenuPort>() {
  return menuKeyMenu;
}

template <>
TDrawingFilesPort& DefaultPort<TDrawingFilesPort>() {
  return noDrawingFiles;
}

namespace {
// Without the file layer there are no criteria files: nothing is read or written.
class TNoCriteriaFiles final : public TCriteriaFilesPort {
 public:
  // Both reads return false and leave the output string untouched, so the caller has to test the
  // result before using the text.
  bool ReadCriteriaDescription(std::string_view, std::string&) override { return false; }
  bool ReadCriteriaFile(std::string_view, std::string&) override { return false; }
  bool WriteCriteriaFile(std::string_view, std::string_view) override { return false; }
};
TNoCriteriaFiles noCriteriaFiles;
}  // namespace

template <>
TCriteriaFilesPort& DefaultPort<TCriteriaFilesPort>() {
  return noCriteriaFiles;
}

template <>
TProgramStatePort& DefaultPort<TProgramStatePort>() {
  return noShellState;
}

template <>
TAbortResetsPort& DefaultPort<TAbortResetsPort>() {
  return noAbortResets;
}

template <>
TCursorViewPort& DefaultPort<TCursorViewPort>() {
  return wholePlaneView;
}

// Lists the ports of this file's first half itself and then calls one function for each further
// group. A new group needs three things: its own list function, a declaration at the top of this
// file and a call here. Without the call its ports are missing from the listing although their
// defaults still work.
void ListEnginePorts(TPortList& list) {
  ListPort<TAbortResetsPort>(list, "TAbortResetsPort", "engine");
  ListPort<TCursorViewPort>(list, "TCursorViewPort", "engine");
  ListPort<TCriteriaFilesPort>(list, "TCriteriaFilesPort", "engine");
  ListPort<TDrawingFilesPort>(list, "TDrawingFilesPort", "engine");
  ListPort<THelpViewerPort>(list, "THelpViewerPort", "engine");
  ListPort<TIconBarPort>(list, "TIconBarPort", "engine");
  ListPort<TInputEventPort>(list, "TInputEventPort", "engine");
  ListPort<TKeyMenuPort>(list, "TKeyMenuPort", "engine");
  ListPort<TMacroDialogItemPort>(list, "TMacroDialogItemPort", "engine");
  ListPort<TMacroModePort>(list, "TMacroModePort", "engine");
  ListPort<TProgramStatePort>(list, "TProgramStatePort", "engine");
  ListPort<TReplayBreakPort>(list, "TReplayBreakPort", "engine");
  ListScreenElementPorts(list);
  ListSelectionPorts(list);
  ListPointInputPorts(list);
  ListGlobalCommandPorts(list);
  ListRootMenuPorts(list);
  ListAnnotationPorts(list);
}

// ---- The screen elements' ports -----------------------------------------------------------------
namespace {

class TNoScreenDraw final : public TScreenDrawPort {
 public:
  void FillScreenBar(int, int, int, int, int) override {}
  void DrawScreenText(int, int, std::string_view, int, int) override {}
  // A width above zero keeps arithmetic on text positions meaningful although nothing is drawn:
  // ten characters measure 80, and a division by the width stays defined.
  int ScreenCharWidth() override { return 8; }
  std::int16_t PaneLayoutItemAt(int, int, int) override { return 0; }
};

class TNoPixelZoom final : public TPixelZoomPort {
 public:
  bool PixelZoomExists() override { return false; }
  bool PixelZoomShown() override { return false; }
  void MagnifyPixelZoom(int, int) override {}
  void FollowPixelZoom(int, int) override {}
  void OpenPixelZoom(int, int, int, int) override {}
  void ClosePixelZoom() override {}
  // SetPixelZoomOn stores nothing, so this stays false even directly after the zoom was switched
  // on.
  bool PixelZoomOn() override { return false; }
  void SetPixelZoomOn(bool) override {}
  // The neutral scale: multiplying or dividing a coordinate by 1 leaves it as it is, where 0 would
  // break a division. SetPixelZoomScale drops its value, so the scale does not change.
  std::int16_t PixelZoomScale() override { return 1; }
  void SetPixelZoomScale(std::int16_t) override {}
  bool PixelZoomDrawnByDriver() override { return false; }
};

// The answers agree with each other: no box open, item code 0 for none, and an empty hint. The
// dialog box is spread over three ports, this one, TMacroDialogItemPort and TMacroDialogAreaPort,
// each with its own default, so an implementation has to replace all three for them to describe
// the same box.
class TNoMacroDialog final : public TMacroDialogPort {
 public:
  bool MacroDialogOpen() override { return false; }
  std::int16_t MacroDialogItemAt(int, int, int) override { return 0; }
  void DrawMacroDialogItem(std::int16_t, bool) override {}
  std::string MacroDialogItemHint(std::int16_t) override { return {}; }
  void EraseMacroDialog() override {}
  void MoveMacroDialog(int, int) override {}
};

class TNoImageSlots final : public TImageSlotPort {
 public:
  std::int16_t CurrentViewKind() override { return 0; }
  bool RasterEditingOn() override { return false; }
};

class TNoScreenStatus final : public TScreenStatusPort {
 public:
  bool BirdsEyeShown() override { return false; }
  bool CoordinateDisplayOn() override { return false; }
  void RefreshStatusPanels() override {}
};

TNoScreenDraw noScreenDraw;
TNoPixelZoom noPixelZoom;
TNoMacroDialog noMacroDialog;
TNoImageSlots noImageSlots;
TNoScreenStatus noScreenStatus;

class TNoScreenLayout final : public TScreenLayoutPort {
 public:
  // An empty rectangle at the origin for whatever area is asked, so callers get zero width and
  // height and not an error.
  TIntRect ScreenAreaRect(int) override { return {0, 0, 0, 0}; }
  // The rectangle is not written on false; its contents are then whatever the caller had put
  // there.
  bool PixelZoomArea(TIntRect&) override { return false; }
  // Maps window pixels one to one onto the plane z = 0, so the pointer at (320, 200) gives the
  // world point (320, 200, 0). All three elements are written, which spares the caller from
  // clearing them. The parameter is really a pointer despite the [3], so the compiler does not
  // check that three floats are there.
  void PointerToWorld(int x, int y, float world[3]) override {
    world[0] = static_cast<float>(x);
    world[1] = static_cast<float>(y);
    world[2] = 0;
  }
  std::int16_t SelectScreenArea(std::int16_t) override { return 0; }
  void RefreshScreen(std::uint16_t) override {}
};

class TNoScreenCursor final : public TScreenCursorPort {
 public:
  void ShowCursor() override {}
  void HideCursor() override {}
  void MoveCursor(int, int) override {}
  std::int16_t CursorShapeAt(int, int) override { return 0; }
  void SetCursorShape(std::int16_t, bool) override {}
  void SetRectangleEcho(int, int) override {}
};

class TNoBirdsEyeWindow final : public TBirdsEyeWindowPort {
 public:
  bool BirdsEyeArea(TIntRect&) override { return false; }
  void BirdsEyePointer(int, int) override {}
};

class TNoAutosave final : public TAutosavePort {
 public:
  void CheckAutosave() override {}
  // Must agree with CheckAutosave doing nothing: were this true, a caller that repeats the check
  // until no save is due would not come to an end.
  bool AutosaveDue() override { return false; }
};

// Only the pure member is overridden. The rest comes from the base class: hard-copy mode 0, and
// the answer 0 from both copy routes, whatever the request holds.
class TNoHardCopy final : public THardCopyPort {
 public:
  void ScreenHardCopy() override {}
};

class TNoMacroDialogArea final : public TMacroDialogAreaPort {
 public:
  // False means no box is open, and the rectangle is left unwritten. This matches MacroDialogOpen
  // in the default of TMacroDialogPort.
  bool MacroDialogArea(TIntRect&) override { return false; }
  void ClearMacroDialogItemHit() override {}
};

class TNoImageSlotAreas final : public TImageSlotAreaPort {
 public:
  bool ImageSlotArea(int, TIntRect&) override { return false; }
};

class TNoDigitizer final : public TDigitizerStatePort {
 public:
  bool DigitizerActive() override { return false; }
};

TNoScreenLayout noScreenLayout;
TNoScreenCursor noScreenCursor;
TNoBirdsEyeWindow noBirdsEyeWindow;
TNoAutosave noAutosave;
TNoHardCopy noHardCopy;
TNoMacroDialogArea noMacroDialogArea;
TNoImageSlotAreas noImageSlotAreas;
TNoDigitizer noDigitizer;

}  // namespace

template <>
TScreenDrawPort& DefaultPort<TScreenDrawPort>() {
  return noScreenDraw;
}

template <>
TPixelZoomPort& DefaultPort<TPixelZoomPort>() {
  return noPixelZoom;
}

template <>
TMacroDialogPort& DefaultPort<TMacroDialogPort>() {
  return noMacroDialog;
}

template <>
TImageSlotPort& DefaultPort<TImageSlotPort>() {
  return noImageSlots;
}

template <>
TScreenStatusPort& DefaultPort<TScreenStatusPort>() {
  return noScreenStatus;
}

template <>
TScreenLayoutPort& DefaultPort<TScreenLayoutPort>() {
  return noScreenLayout;
}

template <>
TScreenCursorPort& DefaultPort<TScreenCursorPort>() {
  return noScreenCursor;
}

template <>
TBirdsEyeWindowPort& DefaultPort<TBirdsEyeWindowPort>() {
  return noBirdsEyeWindow;
}

template <>
TAutosavePort& DefaultPort<TAutosavePort>() {
  return noAutosave;
}

template <>
THardCopyPort& DefaultPort<THardCopyPort>() {
  return noHardCopy;
}

template <>
TMacroDialogAreaPort& DefaultPort<TMacroDialogAreaPort>() {
  return noMacroDialogArea;
}

template <>
TImageSlotAreaPort& DefaultPort<TImageSlotAreaPort>() {
  return noImageSlotAreas;
}

template <>
TDigitizerStatePort& DefaultPort<TDigitizerStatePort>() {
  return noDigitizer;
}

namespace {

// Echo drawing without a display. The two transforms return true and leave their points unchanged,
// so they act as the identity: (3, 4, 0) comes back as (3, 4, 0), and code that works on the
// transformed coordinates still runs. Everything else draws nothing and keeps no state, so a Begin
// without its End, or a cursor removed before it is shown, has no effect here.
class TNoEchoDraw final : public TEchoDrawPort {
 public:
  void BeginDraw() override {}
  void EndDraw() override {}
  void DrawWorldLine(std::int16_t, std::int16_t, double, double, double, double) override {}
  void DrawEchoLine(const TVec3&, const TVec3&, std::int16_t) override {}
  void DrawEchoMarker(const TVec3&, std::int16_t, bool) override {}
  bool TransformPointForView(const TDisplayContext&, TVec3&, bool) override { return true; }
  bool TransformSegmentForView(const TDisplayContext&, TVec3&, TVec3&, bool) override { return true; }
  void DrawEntityInMode(const TDisplayContext&, const TEntityRecord&, std::int16_t, bool) override {}
  void DrawTextCursor(std::int16_t, std::int16_t, float, float, float, float, float, float) override {}
  void ShowArrowCursor(std::int16_t, std::int16_t, std::int16_t) override {}
  void RemoveArrowCursor() override {}
  void ShowCrossCursor(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, const TIntRect&,
                       std::int16_t) override {}
  void RemoveCrossCursor() override {}
};
TNoEchoDraw noEchoDraw;

}  // namespace

template <>
TEchoDrawPort& DefaultPort<TEchoDrawPort>() {
  return noEchoDraw;
}

namespace {

class TNewSnapOptions final : public TSnapOptionsPort {
 public:
  bool VirtualIntersections() override { return false; }
  // The size is given even though the marker is off, so the two answers are independent: a caller
  // has to ask ShowSnapMarker and can't take a size above zero as a sign that the marker is shown.
  int SnapMarkerSize() override { return 5; }
  bool ShowSnapMarker() override { return false; }
  bool ShowReferencePoint() override { return false; }
};
TNewSnapOptions newSnapOptions;

}  // namespace

template <>
TSnapOptionsPort& DefaultPort<TSnapOptionsPort>() {
  return newSnapOptions;
}

// Covers the ports whose defaults stand in the second half of this file, including the echo
// drawing and the snap options. The name strings are not checked against the types, so a copied
// line needs both its type and its text changed.
void ListScreenElementPorts(TPortList& list) {
  ListPort<TImageSlotPort>(list, "TImageSlotPort", "engine");
  ListPort<TMacroDialogPort>(list, "TMacroDialogPort", "engine");
  ListPort<TPixelZoomPort>(list, "TPixelZoomPort", "engine");
  ListPort<TScreenDrawPort>(list, "TScreenDrawPort", "engine");
  ListPort<TScreenStatusPort>(list, "TScreenStatusPort", "engine");
  ListPort<TAutosavePort>(list, "TAutosavePort", "engine");
  ListPort<TBirdsEyeWindowPort>(list, "TBirdsEyeWindowPort", "engine");
  ListPort<TDigitizerStatePort>(list, "TDigitizerStatePort", "engine");
  ListPort<THardCopyPort>(list, "THardCopyPort", "engine");
  ListPort<TImageSlotAreaPort>(list, "TImageSlotAreaPort", "engine");
  ListPort<TMacroDialogAreaPort>(list, "TMacroDialogAreaPort", "engine");
  ListPort<TScreenCursorPort>(list, "TScreenCursorPort", "engine");
  ListPort<TScreenLayoutPort>(list, "TScreenLayoutPort", "engine");
  ListPort<TEchoDrawPort>(list, "TEchoDrawPort", "engine");
  ListPort<TSnapOptionsPort>(list, "TSnapOptionsPort", "engine");
}

}  // namespace kv
