#pragma once
// The drawing the program opens at start: the first command-line argument, or, when an automation
// client started the program, the drawing named in its hand-over file "ZIR.ini"; a second argument
// names a compiled macro to run once the root menu is up. The last step of start-up stage 1.
//
// Names in the core are OEM; the arguments arrive in the system's form (UTF-8) and are taken into
// OEM here. A name the OEM code page cannot hold, or one longer than a short string, is not cut or
// guessed at: it counts as no drawing, and the trace says why.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// The texts that FindDrawingToOpen shows.
inline constexpr std::int16_t kNoDrawingCaptionMessage = Msg(4925);
inline constexpr int kOfficeNotRunningText = 64794;
inline constexpr int kOfficeOutdatedText = 64795;
// Put in front of the key buffer for a start macro: on the root menu's first page it starts the
// compiled-macro command, which takes the name from the name stack.
inline constexpr std::int16_t kStartMacroKey = 348;  // Shift+F9
// The folder of the automation hand-over file, and the folder of the default drawing.
inline constexpr int kHandoverPathSlot = 22;
inline constexpr int kDefaultDrawingPathSlot = 0;
inline constexpr std::string_view kHandoverFileName = "ZIR.ini";

// The office link's states as the links report them.
inline constexpr int kOfficeLinkAbsent = 0;
inline constexpr int kOfficeLinkLibraryPresent = 1;
inline constexpr int kOfficeLinkNotRunning = -1;
inline constexpr int kOfficeLinkRefused = -2;
inline constexpr int kOfficeLinkOutdated = -3;

// The process's arguments as the start takes them: options ("--" first) are left out, and the first
// argument, the drawing, is made absolute against the folder the program was started in. That
// must happen before the program's own folder becomes current, or a relative name would be looked
// for there. The second argument, a macro name, is no path and stays as typed.
struct TStartArguments {
  std::vector<std::string> args;  // system form (UTF-8)
};
TStartArguments StartArgumentsFrom(const std::vector<std::string>& argv, std::string_view startFolder);

// What the start learns of the drawing to open. The drawing name goes into the system record; the
// drawing path and the two start words are kept here for whoever opens the drawing.
struct TStartupDrawing {
  TShortString drawingPath;  // OEM: folder and base name without extension; empty without a drawing
  std::int16_t embeddedStartMode = 0;
  std::int16_t startWordBeside = -1;
};

// What the step needs of higher subsystems: the automation server's start mode, the main window's
// caption, the office link. The shell's start-up serves it; StandAloneStart is the program started
// by hand without the office program.
class TStartupDrawingHost {
 public:
  virtual ~TStartupDrawingHost() = default;
  // An automation client started the process (a start mode other than stand-alone).
  virtual bool StartedByAutomation() = 0;
  // Sets the main window's caption from a drawing file name, or from the no-drawing text (OEM).
  virtual void SetDrawingCaption(std::string_view caption) = 0;
  // Joins the office link as far as it goes: kOfficeLinkAbsent when the office program is not
  // installed (the link state is then 0), else the state after the connection was tried when its
  // library is present, else the state as it stands.
  virtual int JoinOfficeLink() = 0;
  // Frees the office binding when the start gives up on the link.
  virtual void FreeOfficeBinding() = 0;
};

class TStandAloneStart : public TStartupDrawingHost {
 public:
  bool StartedByAutomation() override { return false; }
  void SetDrawingCaption(std::string_view) override {}
  int JoinOfficeLink() override { return kOfficeLinkAbsent; }
  void FreeOfficeBinding() override {}
};

// The drawing named in the hand-over file (OEM, with its extension; upper-case, as the lines are
// read upper-cased), or the default drawing (path slot 0 + the device settings' default name) when
// the file, a "DRAWINGNAME" line, its ".VX6" or the named file is missing, or the file cannot be
// read (traced: the start goes on with the default).
std::string ReadHandoverDrawingName();

// The start-up step: sets the drawing name, the caption and a start macro, and joins the office
// link. The first argument is taken when its file exists, and also when it names a drawing (".vx6"
// or ".vx$") of which the drawing file itself is gone: a run that died left the drawing as its
// in-use and work files, and the start choice hands the name to the recovery rather than losing it. False only when the office link refuses the start (the user declines to start without the
// office program, or its connection refuses).
bool FindDrawingToOpen(const TStartArguments& arguments, TStartupDrawingHost& host, TStartupDrawing& drawing);

}  // namespace kv
