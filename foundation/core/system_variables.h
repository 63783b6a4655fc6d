#pragma once
// The process-wide records of the drawing core: the system variables (configuration values and
// the runtime state that the subsystems share) and the output-device settings, with the hooks
// through which the foundation reaches the message texts and the trace before those exist.
// They live in the context (foundation/context.h) and are read and written directly everywhere.
//
// Texts are OEM. A TShortString field noted as "string[n]" holds at most n characters: whoever
// writes it cuts to n. A "fixed n" field is n blank-padded characters without a length byte.
// Reals are single precision; lengths are in 1/32 inch.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/core/rectangles.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kDevice3Entries = 1;
// Output modules whose results the system keeps.
inline constexpr int kOutputModuleSlots = 10;
inline constexpr int kPenTableEntries = 255;
inline constexpr int kPlotterEntries = 3;

// The ring of program key codes that macros, menu key sequences and the input wait feed and read.
// It sits in the system record so that it survives everything but a restart; the engine's
// key-buffer operations (engine/input/key_buffer.h) are the only code that writes it.
inline constexpr int kKeyBufferSlots = 128;
struct TKeyBuffer {
  std::int16_t codes[kKeyBufferSlots] = {};
  std::uint16_t tail = 0;        // the next free slot
  std::uint16_t head = 0;        // the next code to read
  std::uint8_t keyWaiting = 0;   // 1 while tail differs from head
};

inline constexpr int kNameStackSlots = 10;
// The cursor's ortho directions: at most this many.
inline constexpr int kOrthoDirectionSlots = 72;
inline constexpr int kNameStackNameLength = 8;

// The macro machine's registers: one set for the program, as one macro runs at a time. Addresses
// are VM addresses (macro/vm/vm_memory.h), signed as the machine computes with them.
inline constexpr std::uint8_t kVmRunning = 0;
inline constexpr std::uint8_t kVmHalted = 1;
inline constexpr std::uint8_t kVmPaused = 2;   // keys were stuffed into the key buffer
inline constexpr std::uint8_t kVmEnded = 3;    // an error, or a return to address 0
inline constexpr std::int32_t kVmStackLimit = 4'161'536;
inline constexpr int kMacroSlotRows = 30;
inline constexpr int kMacroSlotColumns = 35;
struct TVmRegisters {
  std::uint8_t state = kVmHalted;
  std::int32_t stackTop = 0;
  std::int32_t ip = 0;
  std::int32_t fp = 0;
  std::int32_t stackBase = 0;
  std::int32_t stackLimit = kVmStackLimit;
  std::uint8_t loaded = 0;      // 1 while a compiled macro is open
  std::int16_t sourceUnit = 0;
  std::int16_t sourceLine = 0;  // shown with every run-time error
  // Set by the macro, read by the event gate; cleared when a macro is closed, reset or aborted.
  std::int16_t quietLevel = 0;
  // Written by the macros' slot built-in; -1 marks a free entry.
  std::int32_t slots[kMacroSlotRows][kMacroSlotColumns] = {};
  // The program-state system variables (15, 16, 89, 106, 111-114, 142-146), 4 bytes each, that
  // macros read and write and nothing else in the program interprets.
  std::uint8_t programState[13][4] = {};
};

struct TSystemVariables {
  char msgDelimiter = 0;         // ends a message text in the message file
  std::int16_t lastOpCode = 0;   // the record-store operation about to run; 0 none
  bool doProject = false;        // "~" expands to the project folder
  std::int16_t lastPathSlot = 0; // the path slot last asked for through GetPath
  TShortString currentProject;   // string[8]
  std::int16_t* penTable = nullptr;  // kPenTableEntries entries, owned by the context
  void* drawParams = nullptr;        // the 2D drawing parameters, owned by the context
  TShortString userName;         // string[8]
  TShortString stationName;      // string[8]
  TShortString graficRgb;        // string[8]
  TShortString graficPalette;    // string[8]
  // The options dialog's "Přizpůsobit paletu": the palette follows what the user adjusts.
  std::uint8_t paletteAdjust = 0;
  std::int16_t monitors = 0;
  std::int16_t asciiMonitor = 0;
  // The text console's state (shell/console/), shared by every operation on its one screen and read
  // by the macro's console built-ins: the current colours and the attribute byte made of them, the
  // logical cursor of CrtGotoXY, the line editor's insert mode (1) or overwrite (0), the busy
  // spinner (nesting count, phase 1..4 and the tick time of its next turn), the caption's base (the
  // banner right-aligned in 80 columns) and the scheme message in force (1918 + crtColorSet).
  std::int16_t crtTextColor = 0;
  std::int16_t crtBackColor = 0;
  std::int16_t crtIntensity = 0;
  std::uint8_t crtAttr = 0;
  std::int16_t crtCursorX = 0;
  std::int16_t crtCursorY = 0;
  std::uint8_t crtInsertMode = 0;
  std::int16_t crtBusyCount = 0;
  std::int16_t crtSpinnerPhase = 0;
  std::int32_t crtSpinnerDue = 0;
  TShortString crtCaption;  // string[80]
  std::int16_t crtColorSet = 0;
  bool keyFileFlag = false;
  std::int16_t iconMenuA = 0;    // -1 none
  std::int16_t iconMenuB = 0;
  TShortString keyFileName;
  std::int16_t layout = 0;
  std::int16_t layoutDefault = 0;
  std::int16_t device1Mode = 0;
  std::int16_t device1Text = 0;
  std::int16_t device1Color = 0;
  TShortString device1Name;
  TShortString device2Name;
  std::int16_t device2Ems = 0;
  std::int16_t device2Hd = 0;
  std::int16_t device3Ems = 0;
  std::int16_t device3Hd = 0;
  char device4Name[8] = {};      // fixed 8
  char device5Name[8] = {};      // fixed 8
  TShortString drawingName;
  float referenceVector[2] = {};
  float currentPoint[3] = {};
  std::int16_t device3Count = 0;
  TShortString device3Names[kDevice3Entries + 1];  // numbered from 1
  TShortString device3Types[kDevice3Entries + 1];
  TShortString device3Args[kDevice3Entries + 1];
  bool deviceBuffer = false;
  TShortString device1Type;
  TShortString device2Type;
  TShortString device4Type;
  TShortString device5Type;
  TShortString device1Arg;
  TShortString device2Arg;
  TShortString device4Arg;
  TShortString device5Arg;
  bool configRead = false;
  bool repaintFlag = false;
  std::int16_t deviceWord = 0;
  std::int16_t plotWord = 0;
  bool plottersInConfig = false;
  // The paper-table index of the last paper length looked up (0: none of the table's).
  std::int16_t plotPaperIndex = 0;
  std::string droppedFile;
  std::string downloadedFile;
  // The file last named to the DXF/DWG export or import; both offer it again.
  TShortString lastExchangeFile;
  TKeyBuffer keyBuffer;
  // The macro machine; the macros waiting to run are the command-name stack below (nameCount).
  TVmRegisters vm;
  // Input modes run the keys they do not handle as global commands while this is set.
  std::uint8_t globalCommands = 0;
  // The cursor point after grid, slope and ortho snapping: where the last pointer event was.
  float cursorPoint[3] = {};
  // The command-name stack: names of up to 8 characters for commands that take a name from their
  // caller (the compiled-macro command); nameCount (0..kNameStackSlots) slots in use, slot 1 the
  // bottom (engine/input/keyboard_macros.h).
  std::int16_t nameCount = 0;
  TShortString nameStack[kNameStackSlots + 1];  // numbered from 1
  // Set when the program was started with a macro to run.
  bool startMacro = false;
  // Set by the macro machine, raised from 1 to 2 by the global escape commands, cleared when the
  // drawing is closed; from 2 on, macro text is taken without a hotkey placed before it.
  std::int16_t commandLevel = 0;
  // While set, prompts and info messages by number are not shown (foundation/prompt_lines.h).
  std::uint8_t messagesOff = 0;
  // While set, the main window refuses to close (a message waits for its key).
  std::uint8_t previewWait = 0;
  // The display list: 2 while it is in use, 1 when switched off, 0 without one.
  std::int16_t displayListMode = 0;
  // The packed date and time (foundation/date_time.h) at which the open drawing was opened; the
  // drawing-file commands set it, the work journal's save block counts the minutes since. 0 unset.
  std::uint32_t drawingOpenedTime = 0;
  // The names of colours 1 to 15 (fixed 8 each, index 0 is colour 1).
  char colourNames[15][8] = {};
  // Which screen-colour element is the background: 0 element 0, otherwise element 16.
  std::uint8_t colourScheme = 0;
  // Set while the graphics device is open; drawing and area changes wait for it.
  std::uint8_t graphicsOpen = 0;
  // The screen areas 0 to 7 in device pixels (y upward, so `top` holds the lower y): 0 the device
  // surface, 1 the drawing window, 2 the drawing window beside the side panel, 3 the side panel,
  // 4 to 7 the insides of the four panes.
  TRect16 screenAreas[8] = {};
  std::int16_t activeArea = 0;
  TRect16 viewport = {};                // of the active area
  std::int16_t viewportWidth = 0;       // pixels
  std::int16_t viewportHeight = 0;      // pixels divided by the pixel aspect, truncated
  std::int16_t drawingWidthBesidePanel = 0;
  std::uint8_t sidePanelShown = 0;
  // Set when area 1 follows the drawing window's active rectangle at every area selection.
  std::uint8_t trackDrawingWindow = 0;
  // Area 1 with its bottom divided by the pixel aspect (SetupScreenLayout).
  TRect16 drawingRect = {};
  // Where world lines go: 0 the screen, 1 a colour bitmap, 2 a monochrome bitmap, 3 a DWF file.
  std::int16_t outputRedirect = 0;
  // The echo's thin-line switch: non-zero draws rubber-band echoes without width copies.
  std::int16_t echoThinLines = 0;
  // Entries of the graphics device's palette (set when the device starts).
  std::int16_t devicePaletteSize = 0;
  // Set while the shaded rendering, the hidden-line run or a visualisation export produces faces.
  std::uint8_t renderFlag = 0;
  // The hidden-line option that gives round solids their outline (silhouette) faces while rendering.
  std::uint8_t outlineSwitch = 0;
  // The 3D face output switch: a macro's hidden-line run sets it before each run; the visualisation
  // exports save and clear it while they run.
  std::uint8_t output3DFacesSwitch = 0;
  // The symbol-definition mode's operation switch: 2 as it stands between commands; a macro's layer
  // file read through A249 has it 0 while the read runs.
  std::uint8_t symbolOperationSwitch = 2;
  // Set: a repaint of the whole window redraws every layer rather than clearing it.
  std::uint8_t repaintSwitch = 0;
  // The selection set (0..15) whose entities the repaint fills; any other number none.
  std::int16_t fillSelectionSet = 0;
  // The device font's kind and character cell, and the function-key menu's kind (current and as
  // configured).
  std::int16_t textKind = 0;
  std::int16_t charWidth = 0, charHeight = 0;
  std::int16_t menuKind = 0, menuKindConfigured = 0;
  // The view kind the navigation bar shows and its companion word.
  std::int16_t navigationViewKind = 0, navigationCompanion = 0;
  // Two display switches that start opposite to trackDrawingWindow.
  std::uint8_t untrackedSwitches[2] = {};
  std::uint8_t fourPaneLayout = 0;
  // What the hard-copy key writes: 0 nothing, 1 a picture of the screen, 2 the console's text, 3 both.
  std::int16_t hardCopyOption = 0;
  // The timed shading command may offer its render option A.
  std::uint8_t shadingOptionAAllowed = 0;
  // Which modal dialog is up: 1 the printer setup shown from a menu, 2 the timed shading command's
  // file dialog; 0 none.
  std::int16_t dialogActiveFlag = 0;
  // Where the function-key menu window sits: 2 docked left or right or floating, 1 at the top or
  // bottom (the main window keeps it); the side of the four-pane column follows it.
  std::int16_t keyMenuPosition = 2;
  // What the main window is asked to do with the screen: 1, 2 or 3 (set by refreshes and the
  // output driver's options).
  std::int16_t screenRequest = 0;
  // Switches A to F taken from the output driver's option word.
  std::int16_t optionSwitches[6] = {};
  // Whether the output devices can take shaded pictures and 3D elements: 0 available, 1 not
  // configured or not available, 2 to 4 other reasons (set when the graphics device starts).
  std::int16_t shadingState = 0;
  std::int16_t element3DOutputState = 0;
  // The display list's interrupt setting and the configured-list word with its companion; the main
  // window's display-list switch. The list's ids are the display's (CurrentDisplayListId).
  std::int16_t displayListInterrupt = 0;
  std::int16_t configuredDisplayList = 0, configuredDisplayListCompanion = 0;
  std::uint8_t displayListSwitch = 0;
  // The results of the output modules listed in the configuration, and two words of their hooks.
  std::int32_t outputModuleResults[kOutputModuleSlots] = {};
  std::int16_t hookWords[2] = {};
  // Set for a new drawing; plot commands clear and restore it around their work.
  std::uint8_t echoFlag = 0;
  // ---- The number inputs' steps (engine/prompts/prompted_inputs.h) ----
  // The real steps that the real input offers on its function keys, read from the default list
  // file when a drawing is started or opened; count is how many of the slots hold one.
  static constexpr int kRealStepSlots = 18;
  struct TRealStepList {
    float steps[kRealStepSlots] = {};
    std::int16_t count = 0;
  };
  TRealStepList realSteps;
  // While set, the integer and real inputs neither offer nor take their step, sign and zero keys;
  // cleared when a drawing is started.
  std::uint8_t noIncrementKeys = 0;
  // ---- The cursor (engine/feedback/cursor_snap.h) ----
  // The pointer in drawing units before snapping; cursorPoint above is the snapped point, and the
  // echo point is what the rubber band and the coordinate display follow.
  float rawPoint[3] = {};
  float echoPoint[3] = {};
  std::uint8_t cursorInView = 0;   // the raw point lies in the visible world window
  // Set while the pointer is over the side area; no grid or ortho snapping applies there.
  std::uint8_t cursorBeyond = 0;
  // Set by the side-area region; with it a raw x right of the drawing beside the panel is beyond.
  std::uint8_t sideAreaSwitch = 0;
  // The last point of the running command: ortho and the slope lock are relative to it.
  float basePoint[3] = {};
  std::uint8_t lineFromBase = 0;   // the running command draws a rubber line from the base point
  std::int16_t echoKind = 0;       // the rubber-band kind
  std::int16_t gridOn = 0;
  std::uint8_t snapToGrid = 0;
  // From grid coordinates (turned by the grid angle, moved to the layer's grid origin) to the
  // drawing and back: TMat4 images, row by row.
  float gridMatrix[16] = {};
  float gridInverse[16] = {};
  float gridStep[3] = {};
  std::uint8_t orthoOn = 0;
  std::uint8_t simpleOrtho = 0;    // only horizontal and vertical
  float orthoOriginAngle = 0, orthoStepAngle = 0;  // radians
  std::int16_t directionCount = 0; // 1..72 once set up
  float directionTable[kOrthoDirectionSlots][2] = {};  // (cos, sin) of each ortho direction
  // The rotated ortho frame, set by the ortho command and by echo code 116: on, its angle in
  // (-pi, pi] and its step count override the current layer's; its direction (cos, sin), and the
  // grid direction vector: that direction times the grid pixel step in drawing units.
  std::uint8_t fixedOrtho = 0;
  float fixedOrthoAngle = 0;
  std::int16_t fixedOrthoCount = 0;
  float orthoDirection[2] = {};
  float gridDirection[2] = {};
  // The slope lock keeps the cursor on the lines of slope 1/k through the base point.
  std::uint8_t slopeLock = 0;
  float slopeFactor = 0;
  // The drawing settings' raw-echo switch, taken at every set-up of the cursor snap.
  std::uint8_t rawEcho = 0;
  // One arm of the crosshair in drawing units, along the grid angle.
  float crosshairVector[2] = {};
  // The text cursor, drawn in the vector font of the settings' text font name.
  std::uint8_t textCursor = 0;
  std::int16_t textCursorFont = 0;
  std::uint8_t tabletMode = 0;     // points come from the digitizer
  float calibrationRunning = 0;    // non-zero while the digitizer is being calibrated
  // The digitizer's calibration: the tablet point T1 that maps onto the drawing point P1, the
  // matrix (a11, a12, a21, a22) from tablet to drawing units, and where the puck was last.
  float tabletMatrix[4] = {};
  float tabletDrawingPoint[2] = {};
  std::int32_t tabletReference[2] = {};
  std::int32_t tabletPosition[2] = {};
  // The second reference pair (the tablet point T2 touched for the drawing point P2), kept with
  // the calibration for the screen mapping of the puck; a touch captured for a running
  // calibration sets the captured byte; calibrated once a calibration succeeded.
  float tabletDrawingPoint2[2] = {};
  std::int32_t tabletReference2[2] = {};
  std::uint8_t tabletPointCaptured = 0;
  std::uint8_t tabletCalibrated = 0;
  // The button word of the last pointer event an input wait saw.
  std::int16_t lastButton = 0;
  // ---- The cursor's echo (engine/feedback/cursor.h, engine/feedback/rubber_band.h) ----
  // The previous point of the running point input: the reference square marks it.
  float referencePoint[3] = {};
  // basePoint holds a point: echo kinds 0 and 3 and the choice of cursor shape 3 follow it.
  std::uint8_t basePointSet = 0;
  // The pixel size of the region dragged with echo kind 3.
  std::int32_t rubberDragSize[2] = {};
  // Echo code 50 points from the base point towards it.
  float arrowTarget[3] = {};
  // The device's cross-hair cursor (shape 4) draws the echo only while this is set.
  std::uint8_t crossCursorEcho = 0;
  // ---- The length and angle inputs' steps (engine/prompts/length_input.h, engine/prompts/angle_input.h) ----
  // Read from the default list files when a drawing is started or opened, in the real steps'
  // shape: the length inputs offer the first 17 (drawing units) on their function keys, the angle
  // input the first 16 (radians). A count outside 0..18 (a damaged list) is clamped where read.
  using TLengthStepList = TRealStepList;
  using TAngleStepList = TRealStepList;
  TLengthStepList lengthSteps;
  TAngleStepList angleSteps;
  // ---- The solid operations command (model3d/solids/solid_operations.h), kept between its runs ----
  std::int16_t solidOperation = 1;          // 1 difference (A less B), 2 intersection, 3 union
  std::int16_t solidPrecision = 1;          // 1..4: 16 x 2^(p - 1) segments a full turn
  float solidLength = 100.0f / 0.79375f;    // the longest chord of a curved edge: 100 mm
  std::int16_t solidEpsilon = 5;            // 1..5: vertices within 10^-epsilon of the solids' size merge
  std::int16_t solidConsole = 0;            // not 1: the modeller starts through the text console
};

struct TDeviceSettings {
  std::int16_t curSerialInit = 0;
  std::uint8_t curFlagA = 0;
  std::uint8_t curFlagB = 0;
  char curPlotterName[8] = {};   // fixed 8
  std::int16_t curPort = 0;
  TShortString curMessage;       // string[46]
  TShortString curParameter;     // string[12]
  std::int16_t curLocation = 0;
  std::int16_t curHandshake = 0;
  std::int16_t curPaperSize = 0;
  std::int16_t plotCurrent = 0;  // 1..3; 0 none
  std::int16_t plotterCount = 0;
  char plotterNames[kPlotterEntries][8] = {};  // fixed 8 each
  std::int16_t plotterPorts[kPlotterEntries] = {};
  std::int16_t plotterSerial[kPlotterEntries] = {};
  TShortString plotterMessages[kPlotterEntries];    // string[46]
  TShortString plotterParameters[kPlotterEntries];  // string[12]
  std::int16_t plotterLocations[kPlotterEntries] = {};
  std::int16_t plotterHandshakes[kPlotterEntries] = {};
  std::int16_t plotterSizes[kPlotterEntries] = {};
  bool plotterValid[kPlotterEntries + 1] = {};      // numbered from 1
  float aspect = 0;
  TShortString fontName;
  TShortString defaultName;
  std::int16_t matrixPrinterPort = 0;
  float scaleCorrect = 0;
  float aspectCopy = 0;
  float pofPixelRatio = 0;
  float pofPixelWorldSize = 0;
  std::int16_t hiliteColor = 0;
  std::int16_t hiliteLinetype = 0;
  TShortString lastDrawingName;  // string[8]
  std::int16_t matrixPrLanguage = 0;
  std::int16_t matrixPrResolution = 0;
  bool matrixPrColorRgb = false;
  // The hard copy's settings: a value passed along to its callers, and its kind (2, 3 or 4 name
  // the copy modes 1, 2 and 3, any other none).
  std::int16_t hardCopyValue = 0;
  std::int16_t hardCopyKind = 0;
};

// The hooks through which the foundation asks for what later modules provide. Until they are
// filled a message text is empty and nothing is traced.
struct THooks {
  // The OEM text of a message number.
  std::function<std::string(int)> messageText;
  // One line of the debug trace.
  std::function<void(std::string_view)> trace;
};

// The records exist from the "Alloc" start-up step (AllocSystemVariables) on; before it, and after
// ResetContext, they do not. Sys() and Dev() are for code that runs after it: called before, they
// end the process with a message rather than hand out a record that is not there.
namespace detail {
// Mirrors of the records while they exist, so that the many reads of a drawing walk cost a load.
extern TSystemVariables* currentSys;
extern TDeviceSettings* currentDev;
TSystemVariables& SysRecord();
TDeviceSettings& DevRecord();
}  // namespace detail

inline TSystemVariables& Sys() {
  if (TSystemVariables* s = detail::currentSys) [[likely]] return *s;
  return detail::SysRecord();
}
inline TDeviceSettings& Dev() {
  if (TDeviceSettings* d = detail::currentDev) [[likely]] return *d;
  return detail::DevRecord();
}
bool HasSystemVariables();
THooks& Hooks();

// The global-commands flag of the system record.
void SetGlobalCommandsFlag(bool on);
bool GetGlobalCommandsFlag();

// The hooks, with their empty answers while unfilled.
std::string MessageText(int number);
void Trace(std::string_view line);

// ---- Start-up steps ----------------------------------------------------------------------------
// Each answers false when its allocation fails; nothing is left half-made.

// "Alloc": both records, zero-filled, with iconMenuA = iconMenuB = -1 and referenceVector
// (25, 0). The auxiliary records below are not touched. Run again, it starts both records afresh.
bool AllocSystemVariables();
// The pen table (kPenTableEntries zeroed entries) into Sys().penTable. False before "Alloc".
bool AllocPenTable();

// The 2D drawing-parameter record and the two work records of its size. Their layout belongs to
// the drawing header and the 2D parameter modes; until it is laid out each is a zeroed block of
// kDrawParamsSize bytes.
inline constexpr int kDrawParamsSize = 256;
// Into Sys().drawParams. False before "Alloc".
bool AllocDrawParams();
bool AllocWorkRecordA();
bool AllocWorkRecordB();
// The work records; nullptr until allocated.
void* WorkRecordA();
void* WorkRecordB();
// An empty step of the drawing stage; always true.
bool NoStartupWork();

// ---- Per-view slot arrays ----------------------------------------------------------------------
// One value per view kind: kinds 0..3 own slots 0..3, the projected kinds 5..8 share slot 1.
// Reading a byte slot gives 0 for kinds 5..8 (their flag is never taken from the shared slot)
// and 1 for a kind without a slot; reading an int slot gives slot 0 for a kind without one.
// Writing for a kind without a slot changes nothing.
inline constexpr int kViewSlots = 4;
void SetViewSlotByte(std::span<std::uint8_t, kViewSlots> slots, int kind, std::uint8_t value);
std::uint8_t GetViewSlotByte(std::span<const std::uint8_t, kViewSlots> slots, int kind);
void SetViewSlotInt(std::span<std::int32_t, kViewSlots> slots, int kind, std::int32_t value);
std::int32_t GetViewSlotInt(std::span<const std::int32_t, kViewSlots> slots, int kind);
// Kind 1 and 5..8 show a projection rather than the plan.
bool IsProjectedView(int kind);

// ---- Function-key labels -----------------------------------------------------------------------
inline constexpr int kKeyLabelLength = 8;
// The label of function-key menu n: the first 8 characters of message 3247 + n for n >= 1, of
// message 4328 - n for n <= 0, padded with blanks.
void GetKeyLabelText(int n, char (&label)[kKeyLabelLength]);

}  // namespace kv
