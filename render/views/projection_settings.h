#pragma once
// What the perspective (1073) and oblique view (1005) commands build from besides the perspective's
// eye and target (the view state's WalkEye and WalkTarget): the eye and target heights, the viewing
// angle and its mode, the perspective length, and the oblique form, angle and factor.
//
// They are view-state fields, but the view state has no bytes for them that no stored layout
// names, so they are the drawing's settings blob 58 (version 1, 27 bytes): eye height f32 at 0,
// target height f32 at 4, viewing angle f32 at 8 (radians), perspective length f32 at 12, oblique
// angle f32 at 16 (radians), oblique factor f32 at 20, oblique form i16 at 24, viewing-angle mode
// byte at 26. A missing blob, or one of another length or version, reads as a new drawing's
// values; a value that is no number, a viewing angle outside (0, pi), a length or factor of 0 and
// a form other than 0 or 1 read as the new drawing's value of that field. A write the drawing
// refuses (none open, a read-only store) keeps the values for the program's run, until a write
// succeeds.
#include <cstdint>

namespace kv {

inline constexpr int kProjectionSettingsBlob = 58;
inline constexpr std::uint8_t kProjectionSettingsVersion = 1;

struct TProjectionSettings {
  float eyeHeight = 1920, targetHeight = 1920;
  float viewAngle = 1.04719758f;  // 60 degrees
  bool fittedMode = true;         // the distance fitted to the angle and the window width
  float length = 384;
  std::int16_t obliqueForm = 0;       // 0 plan form, 1 elevation form
  float obliqueAngle = 0.523598790f;  // 30 degrees
  float obliqueFactor = 1;
};

TProjectionSettings ProjectionSettings();
void SetProjectionSettings(const TProjectionSettings& settings);

}  // namespace kv
