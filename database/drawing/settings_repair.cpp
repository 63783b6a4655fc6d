/*
 * Brings the drawing settings and the view state, two images addressed by byte offset, into their
 * allowed ranges. Two tables give the kind, offset and bounds of the numbered parameters; Validate
 * walks a table and hands its entries to the check for their kind, which corrects a copy, traces
 * the parameter's number with a message and stores the result. RangedSettings lists the bounds of
 * the short parameters from the same tables. RepairDrawingSettings works without them: it fills
 * blank, zero or inconsistent fields with defaults and empties selection sets.
 */
#include "database/drawing/settings_repair.h"

#include <cmath>
#include <cstring>
#include <span>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

// ---- The numbered parameters -------------------------------------------------------------------

// kChoice: a short that picks one of several ways; a value outside the range names none of them
// and becomes the first (min), reported as a clamp is.
enum TParameterKind : std::uint8_t { kFlag, kShort, kReal, kPoint, kViewSlots, kChoice };

// The bound of the parameters that count zoom steps: the value at offset 368 of the settings.
constexpr std::int16_t kZoomEntriesBound = -1;

// The offset counts bytes from the start of the image. The bounds matter for shorts and choices;
// the other kinds leave them 0. A count above 1 repeats the check on neighbouring fields:
// parameter 366 covers the flag bytes 194 to 201, parameter 482 the six shorts at 676 to 686.
// Reals and points do not advance with the count, so theirs must stay 1.
struct TParameter {
  std::int16_t number;
  TParameterKind kind;
  std::int16_t at;
  std::int16_t min = 0;
  std::int16_t max = 0;
  std::int16_t count = 1;  // consecutive fields (bytes or words) under the one number
};

// In the order of their numbers. Parameter 121 stands for the ten view slots at 352 + 24n
// (n = 1..10): real 121 at +0, real 122 at +4, short 123 at +8 within 0..(the value at 368).
constexpr TParameter kSettingsParameters[] = {
    {1, kShort, 0, 0, 2}, {2, kFlag, 2}, {3, kFlag, 3}, {4, kFlag, 4}, {5, kFlag, 5}, {6, kFlag, 6},
    {7, kFlag, 7}, {8, kFlag, 8}, {9, kReal, 10}, {10, kShort, 14, 0, 255}, {11, kShort, 16, 0, 2048},
    {12, kReal, 18}, {13, kReal, 22}, {14, kReal, 26}, {15, kReal, 30}, {16, kReal, 34}, {17, kReal, 38},
    {18, kReal, 42}, {19, kShort, 46, 0, 3}, {20, kShort, 48, 0, 3}, {21, kReal, 50}, {22, kShort, 54, 0, 2},
    {23, kFlag, 56}, {24, kShort, 58, 0, 2}, {25, kShort, 60, 0, 255}, {26, kShort, 62, 0, 255},
    {27, kShort, 64, 0, 2048}, {28, kPoint, 66}, {29, kFlag, 78}, {30, kFlag, 79}, {31, kFlag, 80},
    {32, kReal, 82}, {33, kShort, 86, 0, 2048}, {34, kShort, 88, 0, 3}, {35, kReal, 90}, {36, kReal, 94},
    {37, kShort, 98, 0, 2}, {38, kFlag, 100}, {39, kShort, 102, 0, 3}, {40, kReal, 104}, {41, kFlag, 108},
    {42, kPoint, 110}, {43, kReal, 122}, {44, kShort, 126, 0, 3}, {45, kReal, 128}, {46, kReal, 132},
    {47, kShort, 136, 0, 2}, {48, kReal, 138}, {49, kReal, 142}, {50, kFlag, 146}, {51, kReal, 148},
    {52, kReal, 152}, {53, kReal, 156}, {54, kReal, 160}, {55, kFlag, 164}, {56, kShort, 166, 0, 2048},
    {57, kReal, 168}, {58, kShort, 172, 1, 1000}, {59, kShort, 174, 1, 4}, {60, kReal, 186}, {61, kReal, 190},
    {62, kFlag, 194}, {63, kFlag, 195}, {64, kReal, 196}, {65, kReal, 200}, {66, kReal, 204}, {67, kReal, 208},
    {68, kShort, 212, 3, 3000}, {69, kReal, 214}, {70, kReal, 218}, {71, kFlag, 222}, {72, kShort, 224, 4, 72},
    {73, kFlag, 226}, {74, kFlag, 227}, {75, kReal, 228}, {76, kReal, 232}, {77, kFlag, 236}, {78, kReal, 238},
    {79, kReal, 242}, {80, kReal, 246}, {81, kReal, 250}, {82, kReal, 254}, {83, kFlag, 258}, {85, kFlag, 262},
    {86, kFlag, 263}, {87, kFlag, 264}, {89, kReal, 268}, {90, kReal, 272}, {91, kShort, 276, 0, 2048},
    {92, kReal, 278}, {93, kReal, 282}, {95, kFlag, 288}, {96, kFlag, 289}, {97, kFlag, 290}, {98, kPoint, 292},
    {99, kShort, 304, 0, 2048}, {100, kShort, 306, 0, 10}, {104, kReal, 314}, {111, kShort, 358, 0, 10},
    {113, kFlag, 362}, {114, kFlag, 363}, {115, kShort, 364, 0, 1500}, {116, kFlag, 366},
    {117, kShort, 368, 0, 18}, {118, kShort, 370, 0, 1}, {120, kShort, 374, 1, 1024}, {121, kViewSlots, 376},
    {128, kReal, 620}, {129, kReal, 624}, {130, kShort, 628, 0, 5}, {131, kFlag, 630}, {132, kReal, 632},
    {133, kReal, 636}, {134, kShort, 640, 0, 1}, {135, kFlag, 642}, {136, kFlag, 643},
    {137, kShort, 644, 1, 20}, {138, kShort, 646, 1, 20}, {139, kFlag, 648}, {140, kFlag, 649},
    {141, kFlag, 650}, {142, kFlag, 651}, {143, kFlag, 652}, {144, kFlag, 653}, {145, kReal, 654},
    {146, kReal, 658}, {147, kReal, 662}, {148, kShort, 666, 0, kZoomEntriesBound}, {149, kReal, 668},
    {150, kReal, 672}, {153, kShort, 680, 0, 23}, {154, kFlag, 682}, {155, kFlag, 683}, {156, kFlag, 684},
    {157, kFlag, 690}, {158, kFlag, 690}, {159, kFlag, 702}, {160, kFlag, 703}, {165, kReal, 716},
    {166, kReal, 720}, {167, kShort, 724, 0, 2048}, {168, kShort, 726, 0, 3}, {169, kShort, 728, 0, 999},
    {170, kShort, 730, 0, 2048}, {171, kReal, 732}, {172, kReal, 736}, {173, kFlag, 740}, {174, kFlag, 741},
    {175, kFlag, 742}, {176, kFlag, 743}, {177, kFlag, 744}, {178, kFlag, 745}, {179, kFlag, 746},
    {180, kShort, 748, 1, 255}, {181, kShort, 750, 0, 100}, {182, kFlag, 752}, {183, kReal, 754},
    {184, kShort, 758, 0, 1024}, {185, kFlag, 760}, {186, kFlag, 761}, {187, kFlag, 762}, {189, kFlag, 768},
    {190, kReal, 770}, {191, kReal, 774}, {192, kFlag, 778}, {193, kFlag, 779}, {194, kFlag, 780},
    {195, kReal, 782}, {196, kPoint, 786}, {202, kFlag, 894}, {203, kReal, 896}, {204, kFlag, 900},
    {206, kPoint, 912}, {207, kFlag, 924}, {208, kReal, 926}, {209, kFlag, 930}, {210, kFlag, 931},
    {214, kFlag, 944}, {215, kReal, 946}, {217, kFlag, 952}, {218, kShort, 954, 0, 2}, {219, kFlag, 956},
    {220, kFlag, 957}, {221, kShort, 958, 0, 3}, {222, kReal, 960}, {223, kFlag, 964}, {224, kFlag, 965},
    {225, kFlag, 966}, {226, kFlag, 967}, {227, kPoint, 968}, {228, kShort, 980, 0, 255},
    {229, kShort, 982, 0, 255}, {230, kFlag, 984}, {231, kReal, 986}, {232, kReal, 990}, {233, kPoint, 994},
    {234, kReal, 1006}, {235, kFlag, 1010}, {236, kFlag, 1011}, {237, kShort, 1012, 0, 2}, {238, kFlag, 1014},
    {239, kShort, 1016, 1, 4}, {240, kFlag, 1018}, {241, kFlag, 1019}, {242, kFlag, 1020},
    {245, kShort, 1114, 0, 2}, {250, kReal, 1138}, {252, kPoint, 1224}, {253, kPoint, 1236}, {254, kFlag, 1248},
    {255, kFlag, 1249}, {256, kFlag, 1250}, {257, kFlag, 1251}, {261, kReal, 1346}, {263, kFlag, 1352},
    {264, kShort, 1354, 0, 2}, {265, kReal, 1356}, {266, kPoint, 1360}, {267, kFlag, 1372}, {271, kReal, 1376},
    {275, kFlag, 1383}, {277, kFlag, 1385}, {279, kFlag, 1394}, {281, kFlag, 1398}, {282, kFlag, 1399},
    {283, kShort, 1400, 0, 255}, {285, kFlag, 1426}, {286, kFlag, 1427}, {287, kShort, 1428, 0, 2400},
};

// 368, the placement of lying cylinders, tori, domes and surfaces of revolution, allows 2: the top
// height that their commands set.
constexpr TParameter kViewStateParameters[] = {
    {301, kFlag, 0}, {302, kFlag, 1}, {303, kShort, 2, 0, 8}, {304, kShort, 4, 3, 36}, {305, kShort, 6, 3, 36},
    {306, kFlag, 8}, {307, kFlag, 9}, {308, kFlag, 10}, {309, kFlag, 11}, {310, kFlag, 12}, {311, kFlag, 13},
    {312, kFlag, 14}, {313, kFlag, 15}, {314, kFlag, 16}, {315, kShort, 18, 3, 36}, {316, kReal, 20},
    {320, kReal, 34}, {322, kFlag, 42}, {323, kFlag, 43}, {324, kShort, 44, 0, 4}, {325, kFlag, 46},
    {326, kReal, 48}, {327, kFlag, 52}, {328, kFlag, 53}, {329, kReal, 54}, {330, kReal, 58}, {331, kReal, 62},
    {332, kReal, 66}, {333, kShort, 70, 0, 3}, {334, kReal, 72}, {335, kReal, 76}, {336, kReal, 80},
    {337, kReal, 84}, {338, kReal, 88}, {339, kReal, 92}, {340, kFlag, 96}, {341, kShort, 98, 0, 6},
    {342, kShort, 100, 0, 2}, {343, kShort, 102, 0, 3}, {344, kReal, 104}, {345, kReal, 108},
    {346, kShort, 112, 3, 36}, {347, kShort, 114, 3, 36}, {348, kShort, 116, 0, 2}, {349, kPoint, 118},
    {350, kPoint, 130}, {351, kPoint, 142}, {352, kShort, 154, 1, 2}, {353, kFlag, 156}, {354, kFlag, 157},
    {355, kFlag, 158}, {356, kFlag, 159}, {357, kReal, 160}, {358, kShort, 164, 0, 2}, {359, kShort, 166, 0, 1},
    {360, kReal, 168}, {361, kPoint, 172}, {362, kReal, 184}, {363, kReal, 188}, {364, kFlag, 192},
    {365, kFlag, 193}, {366, kFlag, 194, 0, 0, 8}, {368, kShort, 204, 0, 2}, {369, kShort, 206, 0, 1},
    {370, kReal, 208}, {371, kReal, 212}, {372, kPoint, 216}, {373, kPoint, 228}, {375, kFlag, 244},
    {376, kFlag, 245}, {377, kFlag, 246}, {378, kFlag, 247}, {379, kFlag, 248}, {380, kReal, 250},
    {381, kShort, 254, 1, 205}, {382, kShort, 256, 1, 255}, {383, kFlag, 258}, {384, kFlag, 259},
    {389, kFlag, 276}, {390, kPoint, 278}, {391, kPoint, 290}, {395, kShort, 312, 1, 3}, {396, kFlag, 314},
    {397, kShort, 316, 0, 1}, {398, kShort, 318, 0, 6}, {399, kShort, 320, 1, 2}, {400, kShort, 322, 1, 3},
    {401, kShort, 324, 0, 8}, {402, kReal, 326}, {403, kReal, 330}, {404, kPoint, 334},
    {405, kShort, 346, 0, 255}, {406, kFlag, 348}, {407, kFlag, 349}, {408, kFlag, 350}, {409, kFlag, 351},
    {410, kReal, 352}, {412, kReal, 368}, {413, kShort, 372, 0, 2}, {414, kReal, 374}, {415, kReal, 378},
    {416, kShort, 382, 0, 2048}, {417, kShort, 384, 0, 2}, {418, kShort, 386, 0, 2}, {419, kFlag, 388},
    {420, kFlag, 389}, {421, kShort, 390, 0, 2}, {422, kShort, 392, 0, 2}, {423, kFlag, 394}, {424, kFlag, 395},
    {429, kReal, 420}, {430, kChoice, 424, 0, 2}, {432, kShort, 430, 0, 3}, {433, kShort, 432, 3, 36},
    {434, kFlag, 434}, {435, kFlag, 435}, {436, kFlag, 436}, {438, kReal, 440}, {439, kReal, 444},
    {440, kReal, 448}, {443, kFlag, 520}, {444, kFlag, 521}, {445, kShort, 522, 0, 1}, {446, kReal, 524},
    {447, kReal, 528}, {448, kShort, 532, 0, 5}, {449, kShort, 534, 0, 5}, {450, kFlag, 536},
    {451, kShort, 538, 0, 10}, {452, kFlag, 540}, {454, kFlag, 552}, {455, kShort, 554, 0, 100},
    {456, kShort, 556, 0, 100}, {458, kShort, 560, 0, 1}, {459, kFlag, 562}, {460, kShort, 564, 0, 2},
    {461, kShort, 566, 0, 3}, {463, kFlag, 572}, {464, kFlag, 573}, {466, kFlag, 584}, {467, kFlag, 585},
    {473, kReal, 636}, {474, kReal, 640}, {475, kReal, 644}, {476, kReal, 648}, {477, kFlag, 652},
    {479, kReal, 664}, {480, kReal, 668}, {481, kReal, 672}, {482, kShort, 676, 0, 255, 6}, {484, kFlag, 690},
    {486, kFlag, 692}, {487, kFlag, 693}, {488, kShort, 696, 20, 20000}, {489, kShort, 698, 20, 20000},
    {490, kFlag, 700}, {491, kFlag, 701}, {492, kFlag, 702}, {493, kReal, 703},
};

// Joins the number, the separator and the message text into one trace line, each append held to
// the short string's limit.
void Report(int number, std::string_view separator, std::int16_t message) {
  TShortString text;
  AppendInteger(text, kShortStringMax, number);
  AppendText(text, kShortStringMax, separator);
  AppendMessageText(text, kShortStringMax, message);
  Trace(text.View());
}

template <class TImage>
void CheckShort(TImage& image, int at, std::int16_t min, std::int16_t max, int number) {
  // The clamp works on a copy, and the image is written only when the copy differs. Parameter 72
  // allows 4 to 72: a stored 100 becomes 72, a stored 2 becomes 4.
  std::int16_t v = image.Short(at);
  ClampSettingShort(v, min, max, number);
  if (v != image.Short(at)) image.SetShort(at, v);
}

// Written back only when the bits changed, so that a value left alone keeps its exact bytes.
template <class TImage>
void CheckChoice(TImage& image, int at, std::int16_t min, std::int16_t max, int number) {
  std::int16_t v = image.Short(at);
  ClampSettingShort(v, min, max, number);
  // The clamped copy serves only to detect and report the bad value. Parameter 430 allows 0 to 2:
  // a stored 7 is clamped to 2, differs from the image and is replaced by 0, while the trace still
  // says that it was too large.
  if (v != image.Short(at)) image.SetShort(at, min);
}

template <class TImage>
void CheckReal(TImage& image, int at, int number) {
  float v = image.Real(at);
  ClampSettingFloat(v, number, kSettingLimit, -kSettingLimit);
  const float old = image.Real(at);
  // The bytes are compared because == would take 0.0 and -0.0 for equal and a NaN for different
  // from itself.
  if (std::memcmp(&v, &old, sizeof v) != 0) image.SetReal(at, v);
}

template <class TImage>
void CheckPoint(TImage& image, int at, int number) {
  TVec3 p = image.Point(at);
  ClampSettingPoint(p, number, kSettingLimit, -kSettingLimit);
  const float xyz[3] = {p.x, p.y, p.z};
  // The components lie four bytes apart and are written one by one, so a bad y alone leaves the
  // bytes of x and z untouched. For parameter 28 the offsets are 66, 70 and 74.
  for (int i = 0; i < 3; ++i) {
    const float old = image.Real(at + 4 * i);
    if (std::memcmp(&xyz[i], &old, sizeof old) != 0) image.SetReal(at + 4 * i, xyz[i]);
  }
}

template <class TImage>
void Validate(TImage& image, std::span<const TParameter> parameters) {
  // The order of the table matters. Parameter 117 limits the zoom-step count to 0..18 before
  // parameters 121 and 148 use it as their upper bound: with 25 stored there, the count becomes
  // 18, and a view slot holding 20 is then cut to 18 as well.
  for (const TParameter& p : parameters) {
    // The zoom-step bound is read when it is needed: parameter 117 may just have clamped it.
    const std::int16_t max = p.max == kZoomEntriesBound ? DrawingSettings().Short(settings_at::kZoomEntries) : p.max;
    for (int i = 0; i < p.count; ++i) {
      switch (p.kind) {
        case kFlag: {
          std::uint8_t b = image.Byte(p.at + i);
          ClampSettingFlag(b, p.number);
          // Written back whether changed or not; a 0 or 1 returns as the same byte.
          image.SetByte(p.at + i, b);
          break;
        }
        case kShort: CheckShort(image, p.at + 2 * i, p.min, max, p.number); break;
        case kChoice: CheckChoice(image, p.at + 2 * i, p.min, max, p.number); break;
        case kReal: CheckReal(image, p.at, p.number); break;
        case kPoint: CheckPoint(image, p.at, p.number); break;
        case kViewSlots:
          // One table entry checks thirty fields. The slots begin at 376 for n = 1 and at 592 for
          // n = 10, and the three fields of a slot are reported as 121, 122 and 123, so a trace
          // line does not tell which slot it was.
          for (int n = 1; n <= 10; ++n) {
            const int slot = 352 + 24 * n;
            CheckReal(image, slot, p.number);
            CheckReal(image, slot + 4, p.number + 1);
            CheckShort(image, slot + 8, 0, DrawingSettings().Short(settings_at::kZoomEntries), p.number + 2);
          }
          break;
      }
    }
  }
}

// ---- Repair ------------------------------------------------------------------------------------

bool IsBlankName(const char (&name)[kSelectionSetNameLength]) {
  // The whole fixed-length array is looked at, without stopping at a zero byte: blanks and zeros
  // in any mix are blank, but a letter behind a leading zero still makes it a name.
  for (char c : name) {
    if (c != ' ' && c != '\0') return false;
  }
  return true;
}

}  // namespace

void ClampSettingShort(std::int16_t& value, std::int16_t min, std::int16_t max, int number) {
  // Both bounds are allowed values: with 0 to 3, a 3 passes without a trace line and a 4 becomes
  // 3. The value is changed in place, and callers find out by comparing it with what they had.
  if (value > max) {
    value = max;
    Report(number, "", Msg(6546));
  } else if (value < min) {
    value = min;
    Report(number, "", Msg(6547));
  }
}

void ClampSettingFlag(std::uint8_t& value, int number) {
  // The byte is unsigned, so only values above 1 need care. They become 1 rather than 0, which
  // keeps a flag such as 255 switched on.
  if (value > 1) {
    value = 1;
    Report(number, "", Msg(6677));
  }
}

void ClampSettingFloat(float& value, int number, float max, float min) {
  // The sanity test stands first because comparisons with a NaN are false, so no later branch
  // could catch one. A value within Epsilon of zero becomes exactly 0 without a trace line, as
  // that is rounding and not an error. The 0 set here is not compared with the bounds; the callers
  // in this code pass limits on both sides of zero, which keeps it in range.
  if (!IsSaneSingle(value)) {
    value = 0;
    Report(number, " : ", Msg(6549));
  } else if (value != 0 && std::fabs(value) <= Epsilon) {
    value = 0;
  } else if (value > max) {
    value = max;
    Report(number, "", Msg(6546));
  } else if (value < min) {
    value = min;
    Report(number, "", Msg(6547));
  }
}

// The components are judged separately under the same number, so one point can trace up to three
// lines.
void ClampSettingPoint(TVec3& point, int number, float max, float min) {
  ClampSettingFloat(point.x, number, max, min);
  ClampSettingFloat(point.y, number, max, min);
  ClampSettingFloat(point.z, number, max, min);
}

// Follows the rules of ClampSettingFloat with the limits fixed at plus and minus kSettingLimit,
// but takes no parameter number and traces nothing. That is why the unusable and the nearly zero
// value can share one branch.
void ClampCoordinateValue(float& value) {
  if (!IsSaneSingle(value) || (value != 0 && std::fabs(value) <= Epsilon)) {
    value = 0;
  } else if (value > kSettingLimit) {
    value = kSettingLimit;
  } else if (value < -kSettingLimit) {
    value = -kSettingLimit;
  }
}

std::vector<TRangedSetting> RangedSettings() {
  std::vector<TRangedSetting> out;
  // Read once for the whole list, so the entries carry the step count of this moment. After the
  // count changes, the list has to be built again to show the right bounds.
  const std::int16_t zoomSteps = DrawingSettings().Short(settings_at::kZoomEntries);
  const auto add = [&](std::span<const TParameter> parameters, bool viewState) {
    for (const TParameter& p : parameters) {
      // The single table entry is spread out into the short of each slot, number 123 at offsets
      // 384, 408 and so on up to 600. The two reals of a slot have no bounds of their own to list,
      // and the test of the kind below then skips the entry itself.
      if (p.kind == TParameterKind::kViewSlots) {
        for (int n = 1; n <= 10; ++n)
          out.push_back({static_cast<std::int16_t>(p.number + 2), viewState, static_cast<std::int16_t>(352 + 24 * n + 8),
                         0, zoomSteps});
      }
      // Flags, reals and points are left out of the list.
      if (p.kind != TParameterKind::kShort && p.kind != TParameterKind::kChoice) continue;
      const std::int16_t max = p.max == kZoomEntriesBound ? zoomSteps : p.max;
      // A parameter with a count gives one entry per field, all under the same number: parameter
      // 482 yields six, at offsets 676 to 686. The last value marks a choice, for which a bad
      // value goes to the minimum and not to the nearer bound.
      for (int i = 0; i < p.count; ++i)
        out.push_back({p.number, viewState, static_cast<std::int16_t>(p.at + 2 * i), p.min, max,
                       p.kind == TParameterKind::kChoice});
    }
  };
  add(kSettingsParameters, false);
  add(kViewStateParameters, true);
  return out;
}

void ValidateDrawingSettings() {
  Validate(DrawingSettings(), kSettingsParameters);
}

void ValidateViewState() {
  TViewState& v = ViewState();
  Validate(v, kViewStateParameters);
  // These two bytes follow parameter 493, whose real ends at 706, and have no table entry. A value
  // out of range goes to a fixed one: 0 or 51 makes byte 707 50, and 0 or 11 makes byte 708 1.
  // Nothing is traced.
  const std::uint8_t b707 = v.Byte(707);
  if (b707 == 0 || b707 > 50) v.SetByte(707, 50);
  const std::uint8_t b708 = v.Byte(708);
  if (b708 == 0 || b708 > 10) v.SetByte(708, 1);
}

// The order of the steps counts: the group reset below clears 1006 and 1010, which the angle-unit
// step then sets again where needed.
void RepairDrawingSettings() {
  TDrawingSettings& s = DrawingSettings();
  TViewState& v = ViewState();
  // An anchor whose four bytes are all zero becomes the nil address; other values stay as they
  // are.
  for (int at : {settings_at::kAnchorA, settings_at::kAnchorB}) {
    if (s.Long(at) == 0) s.SetAddress(at, NilAddress());
  }
  // Written as a negated comparison so that a NaN, for which every comparison with > is false,
  // also becomes 1, just as zero, a negative value or one up to Epsilon does.
  if (!(s.Real(896) > Epsilon)) s.SetReal(896, 1.0f);
  if (s.Short(settings_at::kPenMode) == 0) s.SetShort(settings_at::kPenMode, DefaultPenMode());
  if (s.Short(1350) == 0) s.SetShort(1350, 1);

  const auto outside = [&](int at, int min, int max) { return s.Short(at) < min || s.Short(at) > max; };
  // Four shorts stand witness for the whole group: when one is out of range, the fields that go
  // with it are reset together. With 9 in 1016, even a good 5 in 980 is given up. The range 1 to
  // 15 is narrower than the 0 to 255 that the table allows for 980 and 982, so a 0 there is enough
  // to reset the group.
  if (outside(1016, 1, 4) || outside(1012, 0, 2) || outside(980, 1, 15) || outside(982, 1, 15)) {
    for (int at : {986, 990, 1006}) s.SetReal(at, 0.0f);
    s.SetShort(1016, 1);
    s.SetPoint(968, TVec3{});
    s.SetPoint(994, TVec3{});
    for (int at : {980, 982, 1012}) s.SetShort(at, 0);
    for (int at : {984, 1010, 1011, 1014, 1018}) s.SetByte(at, 0);
    s.SetByte(1019, 1);
    s.SetByte(1020, 1);
  }
  // These two take effect after the reset above, which left both at 0; had either been out of
  // range before, the reset would have run. The other shorts of the group keep the values it gave
  // them.
  if (outside(980, 1, 15)) s.SetShort(980, 1);
  if (outside(982, 1, 15)) s.SetShort(982, 1);

  // Angle units 1 and 2 count from north.
  if (s.Short(628) == 1) {
    s.SetReal(1006, HalfPi);
  } else if (s.Short(628) == 2) {
    s.SetShort(628, 0);
    s.SetReal(1006, HalfPi);
    s.SetByte(1010, 1);
  }

  // An empty view name is replaced by the text of message 1849.
  if (v.String(view_at::kViewName, kViewNameMax).Empty())
    v.SetString(view_at::kViewName, kViewNameMax, MessageText(Msg(1849)));

  // A drawing without a symbol folder predates the project fields that follow it.
  if (s.String(settings_at::kSymbolFolder, kSymbolFolderMax).Empty()) {
    // The empty folder name is the mark that decides for all the fields below. Once a folder name
    // is stored, later calls pass over this block, and values entered in those fields in the
    // meantime are kept.
    s.SetString(settings_at::kSymbolFolder, kSymbolFolderMax, DefaultSymbolFolder().View());
    for (int at : {326, 336, 1104, 1126, 1130, 1134}) s.SetLong(at, 0);
    s.SetShort(1114, 2);
    s.SetReal(1138, 384.0f);
    s.SetString(1142, 3, "---");
    s.SetPoint(1224, TVec3{});
    s.SetPoint(1236, TVec3{});
    for (int at = 1248; at <= 1251; ++at) s.SetByte(at, 0);
  }

  // The table lets 0 stand for this field, parameter 287 with 0 to 2400; here 0 and negative
  // values become 300. The upper end is left to ValidateDrawingSettings.
  if (s.Short(1428) <= 0) s.SetShort(1428, 300);
  // Drawings made before new drawings had a pan share pan by nothing: the arrow keys would not move.
  if (const float pan = s.PanFraction(); !(pan > 0 && pan <= 1)) s.SetPanFraction(kDefaultPanFraction);

  v.SetShort(view_at::kRepairWord, 0);
  // Set 10 is emptied on every call; it lies outside the named sets 0 to 7 handled below.
  ClearSelectionSet(10);

  // A blank name marks a set as not set up: it receives its default name and is emptied. A set
  // that has a name keeps both the name and its contents, so calling this again does not lose a
  // selection.
  for (int n = 0; n < 8; ++n) {
    char name[kSelectionSetNameLength];
    s.SelectionSetName(n, name);
    if (!IsBlankName(name)) continue;
    DefaultSelectionSetName(n, name);
    s.SetSelectionSetName(n, name);
    ClearSelectionSet(n);
  }
}

}  // namespace kv
