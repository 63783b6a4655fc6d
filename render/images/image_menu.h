#pragma once
// The raster image menu (mode 1082): shows and hides the pictures, loads a picture into one of the
// four image slots and places it with the mouse, removes and moves pictures, runs the scaling
// object, switches between the drawing scales and the picture scales, and starts the collage.
// Beside it the stored-scale keys' labels, which follow the picture scale while it is in force.
#include <cstdint>
#include <string_view>

#include "foundation/modes/mode_requests.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TZoomTable;

inline constexpr std::int16_t kImageMenuMode = 1082;

// The zoom factor of stored scale index (1..18) for the picture scales: 32 / the step's inverse
// scale; another index, or a step without a scale, the current zoom factor times the device's
// scale correction.
float ZoomFactorForScale(const TZoomTable& table, int index);
// Label i := the scale text of entry[reference] / entry[i] * x, padded to 8 characters, with "/"
// for ":", for i = 1, 2, ... until the first step without a scale.
void BuildScaleLabels(TZoomTable& table, int reference, float x);
// The drawing scales (set 1) or the picture scales (set 2), labelled from the ninth step.
void UseScaleSet1();
void UseScaleSet2();
// The picture scale: the current set's picture variant, labelled with x for the ninth step.
void ApplyPictureScale(float x);
// The drawing window's centre in drawing units.
TVec3 WindowCentre();
// The office link is told of a picture the drawing now uses (when the link is on).
void QueueOfficeImportNotice(std::string_view fileName);

// The picture file dialog of the image commands (menu 751, the filter of message 6777): the names
// emptied first; the request's result.
std::int16_t AskPictureFileName(TShortString& name, TShortString& fullName, std::int16_t pathSlot,
                                std::int16_t title, TOpenFileRequest& block);
// The chosen file's folder becomes the path slot's.
void KeepPictureFolder(std::int16_t pathSlot, std::string_view fullName);

// A picture's extent in drawing units for its pixel size at a picture pixel size: the height is
// divided by the device's pixel aspect (a configured aspect of 0 or less counts as 1).
TVec3 PictureBoxSize(std::int32_t width, std::int32_t height, float pixelSize);

// What the rubber band that moves a picture reads: the slot it moves (0 none) and whether the
// picture itself follows the cursor (else only its outline).
struct TImageMoveFigure {
  bool live = false;
  std::int16_t slot = 0;
};
TImageMoveFigure& ImageMoveFigure();

void RegisterImageMenuMode();

}  // namespace kv
