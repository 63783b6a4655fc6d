#pragma once
// Opening the drawing named by the drawing path (mode 532): the drawing file taken and copied into
// the work file the store opens on, or a new drawing made from the defaults when there is no file;
// the access prompt, the store check offered to older drawings, and the initialisation every opened
// drawing goes through.
//
// The drawing's password is an access prompt, not protection: the drawing file itself is not
// encrypted. It is still typed as a secret: masked, never offered as a default, never traced.
#include <cstdint>
#include <functional>

#include <string_view>

#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kOpenDrawingMode = 532;

// Results of an opening, the caller's block word; each but 0 and -123 comes with the text of its
// message (the block's name).
inline constexpr std::int16_t kOpenOk = 0;
inline constexpr std::int16_t kOpenCleanedUp = -1;  // undone without a more precise cause
inline constexpr std::int16_t kOpenListScales = 1;  // 1 to 4: a default list file could not be read
inline constexpr std::int16_t kOpenListAngles = 2;
inline constexpr std::int16_t kOpenListLengths = 3;
inline constexpr std::int16_t kOpenListOther = 4;
inline constexpr std::int16_t kOpenCopyFailedResult = 5;  // the first layer or the file copy
inline constexpr std::int16_t kOpenNoStore = 6;           // the new drawing's store or its defaults
inline constexpr std::int16_t kOpenBadDrawing = 8;        // stale in-use file, bad size, no current layer
inline constexpr std::int16_t kOpenNoHeader = 9;          // the header of a new drawing
inline constexpr std::int16_t kOpenWrongPassword = 10;
inline constexpr std::int16_t kOpenUnknownVersion = 11;
inline constexpr std::int16_t kOpenAccessDenied = 13;     // the drawing file may not be read
inline constexpr std::int16_t kOpenElsewhereDeclined = 14;
inline constexpr std::int16_t kOpenRefusedDeclined = 15;
inline constexpr std::int16_t kOpenTooLarge = -123;

// The message whose text belongs to a result; 0 for none.
int OpenResultMessage(std::int16_t result);

// What an opened drawing file lacks, told in a warning box with the file's name (the box and the
// trace log): a file cut short (its links reach past its end) opens read-only, so that the file
// stays as it is, unless it is saved under another name; header links that lead to no record were
// dropped and the drawing opens as it is. Nothing is shown for a sound file. The messages:
inline constexpr std::int16_t kOpenTruncatedText = Msg(7021);
inline constexpr std::int16_t kOpenHeaderLinksText = Msg(7022);
// True when the drawing is to open read-only.
bool ReadOnlyForDamage(const THeaderLinkDamage& damage);
void ReportDrawingDamage(const THeaderLinkDamage& damage, std::string_view fileName);

inline constexpr int kOpenPasswordAttempts = 3;
inline constexpr std::int16_t kOpenPasswordBuffer = 132;
// From this file version on no store check is offered.
inline constexpr std::int16_t kOpenCheckedVersion = 600;

// What an opening holds while it runs, kept so that a failure gives it all back.
struct TOpenProgress {
  // The at-rest file was renamed to the in-use name by this opening.
  bool renamed = false;
  // The drawing store is open on the work file.
  bool storeOpened = false;
};

// Builds an empty drawing in the work file: the store created, the defaults and the header of a
// new drawing, designer and project from the configuration. 0 or a result code; the store is
// marked opened in progress as soon as it exists, so OpenCleanup removes it on a failure.
std::int16_t CreateNewDrawing(const TShortString& atRestName, const TShortString& workFileName,
                              TOpenProgress& progress);
// Undoes a half-done opening: a result of 0 becomes -1, the store is closed with its work file, a
// file this opening renamed goes back to its at-rest name, and the drawing has no layers.
void OpenCleanup(std::int16_t& result, TOpenProgress& progress);
// The initialisation of every freshly opened drawing (the view state's group checked, the opening
// stamps, the status windows, the display mode, reference drawings, images, the office link).
void AfterOpenInit();

// What the after-open initialisation and the password check run of parts not built yet or above
// this folder; empty ones do nothing (loadAllXrefs then counts as loaded).
struct TOpenDrawingHooks {
  // Loads every reference drawing; false when one could not be loaded.
  std::function<bool()> loadAllXrefs;
  std::function<void()> warnMissingXrefs;
  // Each layer's owner flag against the configured user name.
  std::function<void()> refreshLayerOwnerFlags;
  std::function<void()> showLineTypeStatus;
  // The raster images' slots from their stored attributes.
  std::function<void()> readImageAttributes;
  // Called only while the office link is active: its drawing-changed flag cleared.
  std::function<bool()> officeLinkActive;
  std::function<void()> clearOfficeLinkChanged;
};
TOpenDrawingHooks& OpenDrawingHooks();

// The project fields of the drawing settings that a new drawing takes from the configuration
// (string[8] each; the designer is written with at most 7 characters).
inline constexpr int kProjectNumberAt = settings_at::kProjectNumber;
inline constexpr int kDesignerAt = settings_at::kDesigner;
inline constexpr int kSecondProjectAt = settings_at::kSecondProject;
inline constexpr int kProjectFieldMax = 8;
inline constexpr int kDesignerWritten = 7;

// The last group of the view state, checked at every opening: two words in 1..500, two level
// bytes in 1..10; reset as a whole when one is outside.
namespace open_view_at {
inline constexpr int kGroupWordA = 696;
inline constexpr int kGroupWordB = 698;
inline constexpr int kGroupSwitches = 700;  // three bytes
inline constexpr int kGroupReal = 703;
inline constexpr int kGroupLevelA = 707;
inline constexpr int kGroupLevelB = 708;
}  // namespace open_view_at
// True when the group was reset.
bool CheckViewStateGroup();

// Registers mode 532; false when it is registered already.
bool RegisterOpenDrawingMode();

}  // namespace kv
