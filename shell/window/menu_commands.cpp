/*
 * Turns a menu item's message into keys pushed to a key target, and decides when a pressed
 * shortcut belongs to a menu item instead of the running input. Both halves rest on constant
 * tables that are checked for size at compile time and joined by item name. RunMenuCommand looks
 * up the row, lets its guard set the TRV mode, then resets the core and pushes the row's keys
 * while the function-key menu is frozen. MenuCommandMode follows the same keys without pushing
 * them, to find the mode an item leads to. The shortcut functions read key values from the string
 * table and compare them with the mode stack, whose top frames tell what is waiting for input.
 */
#include "shell/window/menu_commands.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "database/ports/shell.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/commands/global_commands.h"
#include "engine/input/key_conversion.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/core/mode_engine.h"
#include "engine/core/mode_stack.h"
#include "engine/commands/root_menu.h"
#include "foundation/modes/key_menu.h"
#include "shell/ports/dxf.h"
#include "shell/ports/links.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "platform/desktop/event_source.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace menu_commands {

namespace pf = platform;
using TPath = std::array<std::string_view, 3>;

// SwitchTrv shows one of these three: the mode went off, it went on, or it may not change now.
constexpr std::int16_t kTrvOffMessage = Msg(2170);
constexpr std::int16_t kTrvOnMessage = Msg(2171);
constexpr std::int16_t kTrvRefusedMessage = Msg(2177);

// The point input that the menus' base input asks for its points.
constexpr std::int16_t kMenuPointInputMode = 3;

// The shortcuts of the string table and the items that carry them. Four items are the main
// window's own: saving and ending (files) and the two 3D submenus.
constexpr TMenuShortcut kShortcuts[] = {
    {4000, "MnuDateiSpeichern"},    {4001, "MnuAnzeigeRaster"},      {4002, "MnuAnzeigeMessungen"},
    {4003, "MnuZeichnenSymbole"},   {4004, "MnuZeichnenBemass"},     {4005, "MnuZeichnenKurve"},
    {4006, "MnuZeichnenVieleck"},   {4007, "MnuZeichnen3DElemente"}, {4008, "MnuEditKorrekt"},
    {4009, "MnuEditLoeschen"},      {4010, "MnuEditBewegen"},        {4011, "MnuEditKopieren"},
    {4012, "MnuEditDrehen"},        {4013, "MnuEditDehnen"},         {4014, "MnuEditEigAendern"},
    {4015, "MnuEditNeugrupp"},      {4016, "MnuEditEditSet"},        {4017, "MnuEdit3DEdit"},
    {4018, "MnuEdit3DLoeschen"},    {4019, "MnuRorezududKorrekt"},   {4020, "MnuAnsichtLupe"},
    {4021, "MnuAnsichtFolien"},     {4022, "MnuAnsichtVorn"},        {4023, "MnuAnsichtIso"},
    {4024, "MnuAnsichtPers"},       {4025, "MnuAnsicht3D"},          {4026, "MnuAnsichtVLR"},
    {4027, "MnuExtrasElemfang"},    {4028, "MnuExtrasModule"},       {4029, "MnuDateiDrucken"},
    {4030, "MnuDateiBeenden"},      {4031, "MnuAnzeigeIdent"},       {4032, "MnuZeichnenText"},
    {4033, "MnuZeichnenHilslinie"}, {4034, "MnuZeichnenHilskonstruk"}, {4035, "MnuZeichnenSchraffur"},
    {4036, "MnuEditStrecken"},      {4037, "MnuEdit3DZerfall"},      {4038, "MnuAnsichtBlicke"},
    {4039, "MnuAnsichtOrtho"},      {4040, "MnuAnsichtQS"},          {4041, "MnuExtrasLinart"},
};
// 4041 - 4000 + 1 = 42 entries. This checks the count alone; the ids must still be kept in
// ascending order by hand, because ActiveMenuShortcut lets the first entry with a key win.
static_assert(std::size(kShortcuts) == kLastMenuShortcutId - kFirstMenuShortcutId + 1);

// Runs at compile time while the command table is built: "MnuDateiDrucken" gives 4029, and an item
// without a shortcut gives 0. The names must match letter for letter, as a misspelt one also gives
// 0 and quietly loses its shortcut.
constexpr int ShortcutIdOf(std::string_view item) {
  for (const TMenuShortcut& s : kShortcuts)
    if (s.item == item) return s.id;
  return 0;
}

// ---- Keys ------------------------------------------------------------------------------------

constexpr TMenuKey F(int n) { return {static_cast<std::uint8_t>(pf::kVkF1 + n - 1), 0, 0}; }
// As in F, n counts from 1: SF(1) is kVkF1 itself with Shift, SF(10) the key nine places further
// on.
constexpr TMenuKey SF(int n) { return {static_cast<std::uint8_t>(pf::kVkF1 + n - 1), kMenuShift, 0}; }
// For keys given by their virtual-key number. A letter's number is its upper-case character, hence
// 'C' and 'B' in the rows.
constexpr TMenuKey Vk(int key, std::uint8_t shiftFlags) { return {static_cast<std::uint8_t>(key), shiftFlags, 0}; }
// The code must not be 0, since Push and MenuCommandMode take a readyCode of 0 to mean a virtual
// key.
constexpr TMenuKey Code(std::int16_t code) { return {0, 0, code}; }

// These two go ahead of each sequence when it is run and are not part of the rows. Shift+F10 also
// occurs inside rows, where it is a menu key of its own.
constexpr TMenuKey kBack = SF(10);
constexpr TMenuKey kCtrlC = Vk('C', kMenuCtrl);

// ---- The table -------------------------------------------------------------------------------

constexpr TMenuCommand Make(int message, std::string_view item, TPath path, TMenuCommandKind kind, TMenuGuard guard,
                            std::initializer_list<TMenuKey> keys) {
  TMenuCommand c;
  c.message = message;
  c.item = item;
  c.path = path;
  c.kind = kind;
  c.guard = guard;
  // A row has room for kMaxMenuKeys, that is five keys, which "MnuBearbeitenKopierenPixel" fills.
  // A sixth would index past the array, and as the table is a constant expression, that stops the
  // build.
  for (const TMenuKey& k : keys) c.keys[c.keyCount++] = k;
  // The shortcut is found through the item's name, so a row never states its id and the two tables
  // cannot disagree about it.
  c.shortcutId = ShortcutIdOf(item);
  return c;
}
// The guard comes last with a default, so a row names one only when its keys depend on the TRV
// mode.
constexpr TMenuCommand Seq(int message, std::string_view item, TPath path, std::initializer_list<TMenuKey> keys,
                           TMenuGuard guard = TMenuGuard::None) {
  return Make(message, item, path, TMenuCommandKind::Sequence, guard, keys);
}
constexpr TMenuCommand Off(TMenuCommand c) {
  c.enabled = false;
  return c;
}
// Fills the path with two captions, so the item sits directly in "Pohled" without a submenu. It
// takes exactly one key, the one MenuCommandMode looks at.
constexpr TMenuCommand View(int message, std::string_view item, std::string_view caption, TMenuKey key) {
  return Make(message, item, {"Pohled", caption, {}}, TMenuCommandKind::ViewKey, TMenuGuard::None, {key});
}
constexpr TMenuCommand Direct(int message, std::string_view item, TPath path) {
  return Off(Make(message, item, path, TMenuCommandKind::Direct, TMenuGuard::None, {}));
}

// Short names that keep the guarded rows on one line.
constexpr TMenuGuard kOff = TMenuGuard::TrvOff;
constexpr TMenuGuard kOn = TMenuGuard::TrvOn;

// The first caption of each row below repeats one of these spellings, and the rows follow the same
// order. A menu renamed here has to be renamed in its rows too.
constexpr std::string_view kMenus[] = {"Soubor",  "Úpravy",     "Zobrazení", "Kreslení",
                                       "Editace", "TRV systém", "Pohled",    "Nástroje"};

// Rows stand in menu order, not message order, so they are found by searching and not by index.
// The guard matters where two rows push the same key: messages 41 and 69 both press F9, the first
// with the TRV mode off, the second with it on. Message 63 traced: the mode is switched on, then
// come Shift+F10, Ctrl+C, Shift+F3 and F5.
constexpr TMenuCommand kCommands[] = {
    // Soubor
    Seq(100, "MnuDateiImportDXF", {"Soubor", "Import ", "Z DWG/DXF souboru..."}, {SF(10), SF(6), F(4)}),
    Seq(97, "MnuDateiImportBild", {"Soubor", "Import ", "Obrázek"}, {SF(10), SF(6), F(7)}),
    Seq(99, "MnuDateiExportDXF", {"Soubor", "Export", "Do DWG/DXF souboru..."}, {SF(10), SF(6), F(5)}),
    Seq(98, "MnuDateiExportBild", {"Soubor", "Export", "Obrázek"}, {SF(10), SF(6), F(8)}),
    Make(kDwfExportMessage, kDwfExportItem, {"Soubor", "Export", "Do DWF souboru"}, TMenuCommandKind::Direct,
         TMenuGuard::None, {}),
    Make(102, "MnuExportSfm", {"Soubor", "Export", "Do SFM souboru"}, TMenuCommandKind::Direct, TMenuGuard::None, {}),
    Seq(96, "MnuDateiDrucken", {"Soubor", "Tisk/plotrování"}, {SF(10), SF(5)}),
    // Úpravy
    Seq(94, "MnuBearbeitenKopierenPixel", {"Úpravy", "Kopírovat", "Rastrově"}, {SF(10), SF(6), F(8), F(2), F(10)}),
    Seq(95, "MnuBearbeitenKopierenVektoren", {"Úpravy", "Kopírovat", "Vektorově"}, {SF(8), F(2), F(10)}),
    // Zobrazení
    Seq(10, "MnuAnzeigeRaster", {"Zobrazení", "Rastry"}, {SF(10), SF(1)}),
    Seq(11, "MnuAnzeigeIdent", {"Zobrazení", "Identifikace"}, {SF(1)}),
    Seq(12, "MnuAnzeigeAnzeig", {"Zobrazení", "Zobrazení"}, {SF(10), SF(2)}),
    Seq(13, "MnuAnzeigeMessungen", {"Zobrazení", "Měření"}, {SF(10), F(7)}),
    // Kreslení
    Seq(40, "MnuZeichen2DArch", {"Kreslení", "Rorezududura 2D"}, {SF(3)}, kOff),
    Seq(15, "MnuZeichnenText", {"Kreslení", "Texty"}, {SF(6)}),
    Seq(16, "MnuZeichnenSymbole", {"Kreslení", "Symboly"}, {SF(10), F(4)}),
    Seq(17, "MnuZeichnenBemass", {"Kreslení", "Kótování"}, {SF(10), F(8)}),
    Seq(18, "MnuZeichnenPolyLinie", {"Kreslení", "Polyline"}, {SF(5), SF(6)}),
    Seq(19, "MnuZeichnenKurve", {"Kreslení", "Křivky"}, {SF(5)}),
    Seq(20, "MnuZeichnenVieleck", {"Kreslení", "Polygony"}, {SF(4)}),
    Seq(21, "MnuZeichnenHilslinie", {"Kreslení", "Pomocné čáry"}, {SF(10), F(6), F(5)}),
    Seq(22, "MnuZeichnenHilskonstruk", {"Kreslení", "Geometrie"}, {SF(10), F(6)}),
    Seq(23, "MnuZeichnenSchraffur", {"Kreslení", "Šrafura"}, {SF(10), F(5)}),
    Seq(24, "MnuZeichnen3DLinie", {"Kreslení", "3D elementy", "3D čára"}, {SF(8), SF(10), F(1)}),
    Seq(25, "MnuZeichnen3DBogen", {"Kreslení", "3D elementy", "3D oblouk"}, {SF(8), SF(10), F(6)}),
    Seq(26, "MnuZeichnenPolygon", {"Kreslení", "3D elementy", "Polygon"}, {SF(8), SF(10), F(2)}),
    Seq(27, "MnuZeichnenPlatte", {"Kreslení", "3D elementy", "Deska"}, {SF(8), SF(10), F(4)}),
    Seq(28, "MnuZeichneKasten", {"Kreslení", "3D elementy", "Hranol"}, {SF(8), SF(10), F(3)}),
    Seq(29, "MnuZeichnenKugel", {"Kreslení", "3D elementy", "Koule"}, {SF(8), SF(10), SF(1)}),
    Seq(30, "MnuZeichnenVertZyl", {"Kreslení", "3D elementy", "Svislý válec"}, {SF(8), SF(10), F(7)}),
    Seq(31, "MnuZeichnenHorZyl", {"Kreslení", "3D elementy", "Vodorovný válec"}, {SF(8), SF(10), F(8)}),
    Seq(32, "MnuZeichnenKegel", {"Kreslení", "3D elementy", "Kužel"}, {SF(8), SF(10), F(9)}),
    Seq(33, "MnuZeichnenKegelstumpf", {"Kreslení", "3D elementy", "Komolý kužel"}, {SF(8), SF(10), F(10)}),
    Seq(34, "MnuZeichneTorus", {"Kreslení", "3D elementy", "Anuloid"}, {SF(8), SF(10), SF(2)}),
    Seq(35, "MnuZeichnenKontur", {"Kreslení", "3D elementy", "Prokládaná křivka"}, {SF(8), SF(10), SF(4)}),
    Seq(36, "MnuZeichneBezier", {"Kreslení", "3D elementy", "Bézierovy plochy"}, {SF(8), SF(10), SF(5)}),
    Seq(37, "MnuZeichneRotkoerper", {"Kreslení", "3D elementy", "Rotační tělesa"}, {SF(8), SF(10), SF(6)}),
    Seq(38, "MnuZeichnenMarke", {"Kreslení", "3D elementy", "Bod (značka)"}, {SF(8), SF(10), SF(7)}),
    // The solid operations have no key of the 3D menus: the item calls global command 9006.
    Make(104, "MnuZeichnen3DOperace", {"Kreslení", "3D elementy", "Operace s tělesy..."}, TMenuCommandKind::ViewKey,
         TMenuGuard::None, {Code(9006)}),
    Seq(39, "MnuZeichnenFreihand", {"Kreslení", "Od ruky"}, {SF(10), F(9)}),
    // Editace
    Seq(41, "MnuEditKorrekt", {"Editace", "Úpravy"}, {F(9)}, kOff),
    Seq(42, "MnuEditLoeschen", {"Editace", "Vymazat"}, {F(7)}),
    Seq(14, "MnuEditBewegen", {"Editace", "Posun"}, {F(1)}),
    Seq(43, "MnuEditKopieren", {"Editace", "Kopírovat"}, {F(2)}),
    Seq(44, "MnuEditDrehen", {"Editace", "Otočit"}, {F(3)}),
    Seq(45, "MnuEditSpiegeln", {"Editace", "Zrcadlit"}, {F(4)}),
    Seq(46, "MnuEditStrecken", {"Editace", "Táhnout"}, {F(5)}),
    Seq(47, "MnuEditDehnen", {"Editace", "Zvětšit"}, {F(6)}),
    Seq(48, "MnuEditEigAendern", {"Editace", "Změny (2D)"}, {F(10)}),
    Seq(49, "MnuEditNeugrupp", {"Editace", "Nová skupina"}, {F(8)}),
    Seq(50, "MnuEditEditSet", {"Editace", "Edit SET"}, {SF(2)}),
    Seq(51, "MnuEdit3DLoeschen", {"Editace", "3D editace", "Vymazat"}, {SF(8), F(7)}),
    Seq(52, "MnuEdit3DBewegen", {"Editace", "3D editace", "Posun"}, {SF(8), F(1)}),
    Seq(53, "MnuEdit3DKopieren", {"Editace", "3D editace", "Kopírovat"}, {SF(8), F(2)}),
    Seq(54, "MnuEdit3DDrehen", {"Editace", "3D editace", "Otočit"}, {SF(8), F(3)}),
    Seq(55, "MnuEdit3dSpiegeln", {"Editace", "3D editace", "Zrcadlit"}, {SF(8), F(4)}),
    Seq(56, "MnuEdit3DStrecken", {"Editace", "3D editace", "Táhnout"}, {SF(8), F(5)}),
    Seq(57, "MnuEdit3DDehnen", {"Editace", "3D editace", "Zvětšit"}, {SF(8), F(6)}),
    Seq(58, "MnuEdit3DEigAendern", {"Editace", "3D editace", "Změny (3D)"}, {SF(8), F(8)}),
    Seq(59, "MnuEdit3DZerfall", {"Editace", "3D editace", "Rozpad"}, {SF(8), F(9)}),
    // TRV systém
    Seq(60, "MnuRorezududEigensch", {"TRV systém", "EditData"}, {SF(3), F(1)}, kOn),
    Seq(61, "MnuRorezududModus", {"TRV systém", "Pracovní režim stěn"}, {SF(3), F(2)}, kOn),
    Seq(62, "MnuRorezududZone", {"TRV systém", "Zóna"}, {SF(3), F(3)}, kOn),
    Seq(63, "MnuRorezududWand", {"TRV systém", "Stěny"}, {SF(3), F(5)}, kOn),
    Seq(64, "MnuRorezududOeffnung", {"TRV systém", "Otvory"}, {SF(3), F(6)}, kOn),
    Seq(65, "MnuRorezududStuetze", {"TRV systém", "Sloupy"}, {SF(3), F(7)}, kOn),
    Seq(66, "MnuRorezududDecke", {"TRV systém", "Stropy"}, {SF(3), F(8)}, kOn),
    Seq(67, "MnuRorezududRaum", {"TRV systém", "Prostory"}, {SF(3), F(9)}, kOn),
    Seq(68, "MnuRorezududBemass", {"TRV systém", "Kótování"}, {SF(3), F(10)}, kOn),
    Seq(69, "MnuRorezududKorrekt", {"TRV systém", "Úpravy"}, {F(9)}, kOn),
    Seq(70, "MnuRorezudud2DGen", {"TRV systém", "Generování 2D"}, {SF(3), SF(2)}, kOn),
    Seq(71, "MnuRorezudud3DGen", {"TRV systém", "Generování 3D"}, {SF(3), SF(3)}, kOn),
    Seq(72, "MnuRorezududParam", {"TRV systém", "Parametry TRV"}, {SF(3), SF(9)}, kOn),
    Seq(103, "MnuGelaende", {"TRV systém", "Model terénu"}, {SF(8), SF(10), F(2), F(8)}),
    // Pohled: the view keys sit between the zoom and layer items and the 3D views, as their
    // messages do.
    Seq(73, "MnuAnsichtMassstab", {"Pohled", "Měřítko"}, {SF(10), F(1)}),
    Seq(74, "MnuAnsichtLupe", {"Pohled", "Lupa"}, {SF(10), SF(8)}),
    Seq(75, "MnuAnsichtMaxGross", {"Pohled", "Maximální velikost"}, {SF(10), SF(8), F(1)}),
    Seq(76, "MnuAnsichtFolien", {"Pohled", "Správa fólií"}, {SF(10), F(3)}),
    View(77, "MnuAnsichtBlicke", "Práce se situacemi (3D)", Vk('B', kMenuCtrl)),
    // Alt+O would reach the modes as the keyboard macro 1079 through the gate's tables: the plan
    // view's own code goes as it is.
    View(78, "MnuAnsichtOrtho", "Půdorys", Code(280)),
    View(79, "MnuAnsichtVorn", "Pohled zepředu", Code(387)),
    View(80, "MnuAnsichtHinten", "Pohled zezadu", Vk(pf::kVkPrior, kMenuCtrl)),
    View(81, "MnuAnsichtLinks", "Pohled zleva", F(11)),
    View(82, "MnuAnsichtRechts", "Pohled zprava", F(12)),
    View(83, "MnuAnsichtIso", "Paralelně", Code(384)),
    View(84, "MnuAnsichtPers", "Perspektiva", Code(386)),
    Seq(85, "MnuAnsicht3D", {"Pohled", "Vidět 3D"}, {SF(8), SF(9)}),
    Seq(86, "MnuAnsichtVLR", {"Pohled", "Skryté čáry"}, {SF(8), SF(5)}),
    Seq(87, "MnuAnsichtQS", {"Pohled", "Quick Shader"}, {SF(8), SF(6)}),
    // Nástroje
    Seq(88, "MnuExtrasLinart", {"Nástroje", "Druhy čar"}, {SF(7)}),
    Seq(89, "MnuExtrasElemfang", {"Nástroje", "Uchopování elementů"}, {SF(10), SF(3)}),
    Seq(90, "MnuExtras2DParam", {"Nástroje", "Parametry (2D)"}, {SF(10), F(10)}),
    Seq(91, "MnuExtras3DParam", {"Nástroje", "Parametry (3D)"}, {SF(8), SF(3)}),
    Seq(92, "MnuExtrasDatenbank", {"Nástroje", "Databáze"}, {SF(10), SF(6), F(10)}),
    Seq(93, "MnuExtrasModule", {"Nástroje", "Moduly"}, {SF(9)}),
};
// 104 - 10 + 1 = 95 rows, so a forgotten or surplus row stops the build. A number used twice in
// place of another would pass, and FindMenuCommand would then return the earlier row.
static_assert(std::size(kCommands) == kLastMenuCommand - kFirstMenuCommand + 1);

// A ready code wins over the virtual key and goes out unchanged, while a virtual key is left to
// the target to convert. That is how the plan view's 280 avoids the conversion tables.
void Push(TMenuKeyTarget& target, const TMenuKey& key) {
  if (key.readyCode != 0) {
    target.PushKeyCode(key.readyCode);
  } else {
    target.PushVirtualKey(key.virtualKey, key.shiftFlags);
  }
}

// More than a question: a guard that passes has already switched the TRV mode where needed. It
// therefore has to run before the keys are pushed, and must not be called just to find out whether
// an item could run.
bool PassesGuard(TMenuGuard guard) {
  switch (guard) {
    case TMenuGuard::TrvOff: return SwitchTrvOff();
    case TMenuGuard::TrvOn: return SwitchTrvOn();
    case TMenuGuard::None: break;
  }
  return true;
}

// The root menu's key (1..20) that a pushed key presses; 0 for any other key.
int RootMenuKeyOf(const TMenuKey& key) {
  // The upper bound is F10, so F11 and F12, which two view items use, give 0, as does a ready
  // code.
  if (key.readyCode != 0 || key.virtualKey < pf::kVkF1 || key.virtualKey > pf::kVkF1 + 9) return 0;
  // Ctrl or Alt, alone or together with Shift, makes it no root-menu key.
  if (key.shiftFlags != 0 && key.shiftFlags != kMenuShift) return 0;
  // F1 to F10 become 1 to 10, and with Shift 11 to 20: Shift+F3 gives 3 + 10 = 13.
  return key.virtualKey - pf::kVkF1 + 1 + (key.shiftFlags == kMenuShift ? 10 : 0);
}

bool SwitchTrv(bool on) {
  // Tested first, so asking for the mode that is already set succeeds without a message, even with
  // no drawing open.
  if (GroupedDoubleLines() == on) return true;
  // Without a drawing there is no view state to change.
  if (!ModeEngine().drawingOpen || !TrvSwitchable()) {
    ShowInfoMessage(kTrvRefusedMessage);
    return false;
  }
  // The mode is known to differ from `on` here, so a single toggle reaches it. The toggle works on
  // a local copy, which is then stored as the new state.
  bool flag = GroupedDoubleLines();
  ToggleWithMessage(flag, kTrvOnMessage, kTrvOffMessage);
  SetGroupedDoubleLines(flag);
  // Comes after the new state is stored, so that the bar is refreshed from the changed mode and
  // not the old one.
  LayerStatusPort().UpdateSwitchesBar();
  return true;
}

}  // namespace menu_commands
}  // namespace

using namespace menu_commands;

// The span views a constant table that lives as long as the program, so callers may keep it and
// the pointers into it.
std::span<const TMenuCommand> MenuCommands() { return kCommands; }

const TMenuCommand* FindMenuCommand(int message) {
  for (const TMenuCommand& c : kCommands)
    if (c.message == message) return &c;
  return nullptr;
}

// The comparison is exact, including case: "MnuEdit3dSpiegeln" has a small d, unlike its
// neighbours. Names found only in the shortcut table, such as "MnuDateiSpeichern", give nullptr.
const TMenuCommand* FindMenuCommandByItem(std::string_view item) {
  for (const TMenuCommand& c : kCommands)
    if (c.item == item) return &c;
  return nullptr;
}

std::span<const std::string_view> MainMenuCaptions() { return kMenus; }

// Works out the target without pushing a key or switching the TRV mode, so menus can ask at any
// time. It has to follow the same path as RunMenuCommand: a change to the keys pushed there needs
// its counterpart here.
std::int16_t MenuCommandMode(const TMenuCommand& command, const TKeyConversionTables& tables) {
  switch (command.kind) {
    case TMenuCommandKind::Direct:
      return 0;
    case TMenuCommandKind::ViewKey: {
      const TMenuKey& key = command.keys[0];
      // A ready code is taken as it stands, as Push does: message 104 asks for the mode of 9006
      // directly. A virtual key is converted first, because global commands are looked up by
      // program code.
      const std::int16_t code =
          key.readyCode != 0 ? key.readyCode : ConvertVirtualKey(tables, key.virtualKey, key.shiftFlags).code;
      return GlobalCommandMode(code);
    }
    case TMenuCommandKind::Sequence:
      break;
  }
  // Only the guarded items reach the walls key, and each guard sets the TRV mode its menu needs.
  const bool architecture = command.guard == TMenuGuard::TrvOn;
  // The reset that precedes a running sequence puts the root menu on its first page, so the walk
  // starts there.
  int menu = kRootPage1Menu;
  const std::span<const TMenuKey> keys = command.Keys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int n = RootMenuKeyOf(keys[i]);
    // The paging key chooses nothing. It flips between the two pages, and the next key is then
    // read on the new page.
    if (n == kMenuKeys) {
      menu = menu == kRootPage1Menu ? kRootPage2Menu : kRootPage1Menu;
      continue;
    }
    // The first key that does not turn the page settles the matter, and this pass of the loop
    // returns.
    const std::int16_t mode = RootMenuKeyMode(menu, n, architecture);
    // A menu reached on the way takes the function keys that follow as its own.
    std::vector<int> menuKeys;
    // For message 95 (Shift+F8, F2, F10) the root key is 18 and the menu gets 2 and 10. Shift+F10
    // no longer turns the root's page at this point: in message 24 it is passed on as key 20,
    // followed by 1.
    for (std::size_t k = i + 1; k < keys.size(); ++k) {
      const int next = RootMenuKeyOf(keys[k]);
      if (next == 0) break;
      menuKeys.push_back(next);
    }
    // When the root key leads to no mode, there is no menu to take the remaining keys, so they are
    // not looked at.
    return mode == 0 ? mode : ModeOfMenuKeys(mode, menuKeys);
  }
  // Reached when the keys run out before one has chosen something, for instance with an empty
  // list.
  return 0;
}

bool MenuCommandAvailable(const TMenuCommand& command, const TKeyConversionTables& tables) {
  if (!command.enabled) return false;
  const std::int16_t mode = MenuCommandMode(command, tables);
  // 0 means there is no mode to look for, so a direct export or a plain view switch stays
  // available. Otherwise the item is offered only if its mode is registered.
  return mode == 0 || IsModeAvailable(mode);
}

// The freeze goes to the function-key menu's own global setting; the two push methods below go to
// the gate.
void TGateMenuKeys::KeyMenuUpdate(int kind) { SetKeyMenuUpdate(kind); }
bool TGateMenuKeys::PushVirtualKey(int virtualKey, unsigned shiftFlags) {
  return gate_.PushVirtualKey(virtualKey, shiftFlags);
}
void TGateMenuKeys::PushKeyCode(std::int16_t code) { gate_.PushKeyCode(code); }

int RunMenuCommand(int message, TMenuKeyTarget& keys, TMainMenuHost& host) {
  const TMenuCommand* command = FindMenuCommand(message);
  // An unknown message ends here, before any key is pushed or the menu frozen.
  if (command == nullptr) return 0;
  switch (command->kind) {
    case TMenuCommandKind::Direct:
      // The facility-management export runs at once, under a frozen function-key menu, and goes
      // back to the root menu; the DWF export is the links' command.
      if (command->message == kDwfExportMessage) LinkMenuPort().RunLinkMenuItem(kDwfExportItem);
      if (command->message == kFacilityExportMessage) {
        keys.KeyMenuUpdate(kKeyMenuUpdatesOff);
        ExchangeMenuPort().ExportFacilityData();
        // Pushed between freeze and resume, like the keys of a sequence, so that the function-key
        // menu is not redrawn for the step back to the root.
        Push(keys, kCtrlC);
        keys.KeyMenuUpdate(kKeyMenuUpdatesResume);
      }
      return 0;
    case TMenuCommandKind::ViewKey:
      // A view key changes the view under the running command and leaves the menu as it is.
      for (const TMenuKey& k : command->Keys()) Push(keys, k);
      return 0;
    case TMenuCommandKind::Sequence:
      break;
  }
  // The guard goes first: a refusal must leave the function-key menu as it was, not cleared and
  // frozen.
  if (!PassesGuard(command->guard)) {
    host.ShowWarning(kWarningWallModeRefused);
    return 0;
  }
  keys.KeyMenuUpdate(kKeyMenuUpdatesOff);
  // The order counts. The running command is left first, then the core is reset, and only then do
  // the item's keys meet the root menu's first page. Message 42 thus pushes Shift+F10, Ctrl+C, F7;
  // without the reset, F7 would go to whatever menu happened to be open.
  Push(keys, kBack);
  Push(keys, kCtrlC);
  for (const TMenuKey& k : command->Keys()) Push(keys, k);
  // Each path that froze the menu must resume it before returning, which is why the refusal above
  // returns before the freeze.
  keys.KeyMenuUpdate(kKeyMenuUpdatesResume);
  return command->message == 40 ? 1 : 0;
}

int RunMenuCommand(int message, TEventGate& gate, TMainMenuHost& host) {
  // The adapter holds only a reference to the gate and lives for this one call.
  TGateMenuKeys keys(gate);
  return RunMenuCommand(message, keys, host);
}

bool SwitchTrvOff() { return SwitchTrv(false); }
bool SwitchTrvOn() { return SwitchTrv(true); }

// ---- Shortcuts -----------------------------------------------------------------------------------

std::span<const TMenuShortcut> MenuShortcuts() { return kShortcuts; }

TShortcutKey DecodeShortcut(int value) {
  // A value needs a key in its low byte: 16384 alone, Ctrl without a key, gives no shortcut.
  // Negative values and those above 16 bits are dropped as well.
  if (value <= 0 || value > 0xFFFF || (value & 0xFF) == 0) return {};
  TShortcutKey key;
  key.virtualKey = value & 0xFF;
  // The stored bits and the pushed flags are numbered differently, so they are mapped one by one:
  // 8192 to 1, 16384 to 4, 32768 to 2. For example, 8266 is 8192 + 74, which gives Shift with J.
  if (value & kShortcutShift) key.shiftFlags |= kMenuShift;
  if (value & kShortcutCtrl) key.shiftFlags |= kMenuCtrl;
  if (value & kShortcutAlt) key.shiftFlags |= kMenuAlt;
  return key;
}

int MenuShortcutValue(int id) {
  const std::string_view text = pf::ResourceString(id);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be one decimal number. "74x", a leading blank or a value too large for
  // an int gives 0, which DecodeShortcut then reads as no shortcut. A minus sign is accepted here
  // and rejected there.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Reads the string table anew at each call; nothing is cached here.
TShortcutKey MenuShortcutKey(int id) { return DecodeShortcut(MenuShortcutValue(id)); }

TShortcutReach ShortcutReach(TShortcutKey key) {
  // Alt is tested before Ctrl, so a shortcut with both is only shown and never acts.
  if (key.shiftFlags & kMenuAlt) return TShortcutReach::ShownOnly;
  if (key.shiftFlags & kMenuCtrl) return TShortcutReach::Always;
  return TShortcutReach::WhileMenuWaits;
}

namespace {

// Without an event layer or a gate, nothing can be typed onto the drawing, so the answer is no.
bool TextTypedOntoTheDrawing() {
  const TEventLayer* layer = EventLayer();
  return layer != nullptr && layer->gate != nullptr && layer->gate->TypingFlag();
}

// The items that act in place, whatever runs: saving.
constexpr std::string_view kInPlaceItems[] = {"MnuDateiSpeichern"};

}  // namespace

TShortcutReach ShortcutReach(const TMenuShortcut& shortcut) {
  const TShortcutReach reach = ShortcutReach(MenuShortcutKey(shortcut.id));
  // Only the narrowest reach can be widened. If the save key in the string table had Ctrl or Alt,
  // that would decide, and the list of in-place items would not be asked.
  if (reach != TShortcutReach::WhileMenuWaits) return reach;
  return std::ranges::find(kInPlaceItems, shortcut.item) != std::end(kInPlaceItems) ? TShortcutReach::WhileKeysCommand
                                                                                    : reach;
}

bool PointInputWaits() {
  if (TextTypedOntoTheDrawing()) return false;
  const std::span<const TModeFrame> frames = ModeFrames();
  // Only the top frame counts: a point input lying under another mode is not the one waiting for a
  // key.
  return !frames.empty() && frames.back().mode == kMenuPointInputMode;
}

bool MenuShortcutsActive() {
  // Typed text takes precedence over the mode stack, since a letter belongs to the text even when
  // a menu lies beneath.
  if (TextTypedOntoTheDrawing()) return false;
  const std::span<const TModeFrame> frames = ModeFrames();
  if (frames.empty()) return false;
  const std::size_t top = frames.size() - 1;
  if (frames[top].mode == kMenuBaseInputMode) return true;
  // The point input counts only when the base input is directly below it. Over any other mode it
  // is a command asking for a point, and the key belongs to that command. The test of `top` keeps
  // the index from running below zero when there is just one frame.
  return frames[top].mode == kMenuPointInputMode && top > 0 && frames[top - 1].mode == kMenuBaseInputMode;
}

const TMenuShortcut* ActiveMenuShortcut(int virtualKey, unsigned shiftFlags) {
  // Other flag bits are masked off, because the comparison below is for equality and a stray bit
  // would keep a key from matching its shortcut.
  const TShortcutKey pressed{virtualKey, shiftFlags & (kMenuShift | kMenuAlt | kMenuCtrl)};
  for (const TMenuShortcut& s : kShortcuts) {
    // An entry without a shortcut decodes to virtual key 0, so it does not match a real key.
    if (MenuShortcutKey(s.id) != pressed) continue;
    // The first item with the key decides, acting or not.
    switch (ShortcutReach(s)) {
      case TShortcutReach::Always: return &s;
      case TShortcutReach::WhileMenuWaits: return MenuShortcutsActive() ? &s : nullptr;
      // The wider reach of saving: a waiting menu or any point input will do. When neither holds,
      // nullptr lets the key through to the core as typed.
      case TShortcutReach::WhileKeysCommand: return MenuShortcutsActive() || PointInputWaits() ? &s : nullptr;
      case TShortcutReach::ShownOnly: return nullptr;
    }
  }
  return nullptr;
}

}  // namespace kv
