#pragma once
// What the command engine asks of the application shell: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"
#include "foundation/core/rectangles.h"

namespace kv {

// What the engine asks of the main window's context icon bar: show the icon set that goes with the
// running command. The shell installs its implementation when the main window exists; until then
// (and in tests) a silent default that has no icon bar, or a fake, stands in.
class TIconBarPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TIconBarPort() = default;
  // Shows the icon set named in record `record` (counted from 1) of the icon-menu file `fileName`
  // (OEM, in the path table's form). False when the context icon bar is off or the file cannot be
  // read; the bar then stays as it is.
  virtual bool SwitchIconMenu(std::string_view fileName, std::int16_t record, int flag) = 0;
};

template <>
TIconBarPort& DefaultPort<TIconBarPort>();
inline TIconBarPort& IconBarPort() { return Port<TIconBarPort>(); }
// nullptr restores the silent default.
inline void InstallIconBarPort(TIconBarPort* port) { InstallPort(port); }

// What the engine asks of the text console's help viewer: the help key (6100) pressed while a
// text is typed opens it on the page of the running menu (`page`: the menu's title as it is, empty
// when the menu has none; the viewer then takes its default page). The shell installs it; the
// default opens nothing.
class THelpViewerPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~THelpViewerPort() = default;
  virtual void ShowContextHelp(std::string_view page) = 0;
};

template <>
THelpViewerPort& DefaultPort<THelpViewerPort>();
inline THelpViewerPort& HelpViewerPort() { return Port<THelpViewerPort>(); }

// What the engine asks of the application shell: bring the program back to its state without a
// drawing, and stop the program when the engine's own bookkeeping is found broken. The shell
// installs its implementation at start-up; until then (and in tests) a default or a fake stands in.
class TProgramStatePort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TProgramStatePort() = default;
  // The view, the current entity, the selection and the display state of an empty program; after
  // an abort or a close that leaves no drawing open.
  virtual void ResetDrawingState() = 0;
  // Releases the drawing files without saving, shuts the devices down and ends the process with
  // `exitCode`. The engine stops its loop should this ever return (a test's fake does).
  virtual void FatalStop(int exitCode) = 0;
};

template <>
TProgramStatePort& DefaultPort<TProgramStatePort>();
inline TProgramStatePort& ProgramStatePort() { return Port<TProgramStatePort>(); }
// nullptr restores the default: nothing to reset, and a fatal stop ends the process at once.
inline void InstallProgramStatePort(TProgramStatePort* port) { InstallPort(port); }

// What the screen elements ask of the main window: whether the bird's-eye window is shown, and the
// status panels that follow the pointer while the coordinate display (a drawing setting) is on.
// The shell installs it; the default shows no bird's-eye window and no coordinates.
class TScreenStatusPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TScreenStatusPort() = default;
  virtual bool BirdsEyeShown() = 0;
  virtual bool CoordinateDisplayOn() = 0;
  virtual void RefreshStatusPanels() = 0;
};
template <>
TScreenStatusPort& DefaultPort<TScreenStatusPort>();
inline TScreenStatusPort& ScreenStatusPort() { return Port<TScreenStatusPort>(); }
inline void InstallScreenStatusPort(TScreenStatusPort* port) { InstallPort(port); }

// What the screen-element layer asks of the bird's-eye window: its rectangle while it is shown
// (window pixels, y upward) and the pointer handed to it while raster images are edited. The shell
// installs it; by default the window is never shown.
class TBirdsEyeWindowPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TBirdsEyeWindowPort() = default;
  virtual bool BirdsEyeArea(TIntRect& rect) = 0;
  virtual void BirdsEyePointer(int x, int y) = 0;
};
template <>
TBirdsEyeWindowPort& DefaultPort<TBirdsEyeWindowPort>();
inline TBirdsEyeWindowPort& BirdsEyeWindowPort() { return Port<TBirdsEyeWindowPort>(); }
inline void InstallBirdsEyeWindowPort(TBirdsEyeWindowPort* port) { InstallPort(port); }

// What the timer ticks ask of the program: the autosave check, run at every tick while it is on.
// A tick ends the input wait only when AutosaveDue answers true, so that an idle program still
// saves; it is asked at every tick of that wait, so it is cheap and changes nothing. The file
// layer installs it; the default saves nothing and is never due.
class TAutosavePort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TAutosavePort() = default;
  virtual void CheckAutosave() = 0;
  // The check would start an autosave now (or skip one for a save that runs).
  virtual bool AutosaveDue() = 0;
};
template <>
TAutosavePort& DefaultPort<TAutosavePort>();
inline TAutosavePort& AutosavePort() { return Port<TAutosavePort>(); }
inline void InstallAutosavePort(TAutosavePort* port) { InstallPort(port); }

// The main window's options that object snap and the cursor read: virtual intersections, the snap
// marker's size in pixels, whether the snap marker and the reference point are shown. The main
// window installs it; the default answers as a new installation starts: off, 5, off, off.
class TSnapOptionsPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TSnapOptionsPort() = default;
  virtual bool VirtualIntersections() = 0;  // "VirtuelleSchnittpunkte"
  virtual int SnapMarkerSize() = 0;         // "FangMarkSize"
  virtual bool ShowSnapMarker() = 0;        // "FangTypAnzeigen"
  virtual bool ShowReferencePoint() = 0;    // "ShowRefPoint"
};
template <>
TSnapOptionsPort& DefaultPort<TSnapOptionsPort>();
inline TSnapOptionsPort& SnapOptionsPort() { return Port<TSnapOptionsPort>(); }
inline void InstallSnapOptionsPort(TSnapOptionsPort* port) { InstallPort(port); }

}  // namespace kv
