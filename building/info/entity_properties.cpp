/*
 * Composes the texts shown for an identified entity and sends them to the status line or the info
 * display. The text builders only assemble strings, and the matching show functions pass them on,
 * so a text can be had without displaying it. Properties and heights rely on a TEntityZValues from
 * the caller, which says how many heights there are and which optional properties to show.
 * Measures come from AppendElementMeasures, with a count, an angle or an open or closed word put
 * in front for some types.
 */
#include "building/info/entity_properties.h"

#include <cmath>

#include "building/info/entity_links.h"
#include "building/info/entity_measures.h"
#include "database/access/element_values.h"
#include "database/access/entity_access.h"
#include "database/access/primitive_queries.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

void Gap(TShortString& text, int max) {
  if (text.len > 0 && text.ch[text.len - 1] != ' ') AppendChar(text, max, ' ');
}

// Leaves a blank on both sides of the message without doubling one, so a value can be appended
// straight after it.
void Phrase(TShortString& text, int max, std::int16_t message) {
  Gap(text, max);
  AppendMessageText(text, max, message);
  Gap(text, max);
}

// No blanks are inserted between these parts, so the spacing depends on the message texts
// themselves.
void TextProperties(const TEntityRecord& r, TShortString& text) {
  const int max = kInfoPropertyTextMax;
  AssignMessageText(text, max, 219);
  AppendPaperLength(text, max, r.txtsiz);
  AppendMessageText(text, max, 846);
  AppendAngle(text, max, false, r.ang);
  AppendMessageText(text, max, 220);
  AppendSmallInt(text, max, r.width);
  AppendMessageText(text, max, 848);
  AppendAngle(text, max, true, r.slant);
  AppendMessageText(text, max, 847);
  AppendReal(text, max, r.aspect);
}

}  // namespace

// Keeps what follows the last backslash and capitalises only a to z: "LIB\door" becomes "DOOR".
// Other characters, accented letters included, stay unchanged, and a name ending in a backslash
// gives an empty result.
std::string SymbolDisplayName(std::string_view name) {
  const std::size_t slash = name.find_last_of('\\');
  std::string shown(slash == std::string_view::npos ? name : name.substr(slash + 1));
  for (char& c : shown) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return shown;
}

namespace {

// Shows nothing for a count of 0, the base for 1 and both base and top from 2 on. A count of 3
// changes the wording of the two messages but adds no third value.
void AppendHeights(TShortString& text, int max, const TEntityZValues& v) {
  if (v.count >= 1) {
    Phrase(text, max, v.count == 3 ? 1480 : 904);
    AppendSignedLength(text, max, true, v.base);
  }
  if (v.count >= 2) {
    Phrase(text, max, v.count == 3 ? 1481 : 905);
    AppendSignedLength(text, max, true, v.top);
  }
}

}  // namespace

TShortString HeightsAndLengthText(const TEntityRecord& wall, const TEntityZValues& values) {
  TShortString text;
  const int max = kInfoPropertyTextMax;
  AppendHeights(text, max, values);
  // Shown as 0 if the query leaves it untouched, because its result is not checked.
  double thickness = 0;
  GetElementValue(kValueWidth, wall, thickness);
  Phrase(text, max, 517);
  AppendLength(text, max, static_cast<float>(std::fabs(thickness)));
  return text;
}

void ShowHeightsAndLength(const TEntityRecord& wall, const TEntityZValues& values) {
  ShowStatusText(kStatusLine, HeightsAndLengthText(wall, values).View());
}

// Heights are measured from a floor, which is the owner's base plus this entity's floor offset.
// With an owner base of 100 and an offset of 10 the floor is 110, so an entity from 200 to 320
// shows 90 and 210. Returns false, with text unchanged, when there is no owner or it cannot be
// read.
bool JunctionHeightsText(const TEntityRecord& entity, TShortString& text) {
  TEntityRecord linked;
  // The address is tested first, so a nil one is never read.
  if (IsNilAddress(entity.ownerWall) || !ReadEntity(linked, entity.ownerWall)) return false;
  const float floor = GetEntityBaseZ(linked) + entity.FloorOffset;
  const int max = kInfoPropertyTextMax;
  ClearText(text, max);
  Phrase(text, max, 2313);
  AppendSignedLength(text, max, true, GetEntityBaseZ(entity) - floor);
  Phrase(text, max, 5897);
  AppendSignedLength(text, max, true, GetEntityTopZ(entity) - floor);
  Phrase(text, max, 5898);
  AppendSignedLength(text, max, true, entity.FloorOffset);
  return true;
}

void ShowJunctionHeights(const TEntityRecord& entity) {
  TShortString text;
  // Without a readable owner nothing is sent.
  if (JunctionHeightsText(entity, text)) ShowInfoText(text.View());
}

// Builds the optional properties and heights first and then lets the type add its own part.
// Character entities take a separate path and skip all of that. keepsInfoKind is cleared where a
// type has such a part of its own.
TPropertyText EntityPropertiesText(const TEntityRecord& r, const TEntityZValues& v, bool withHoles) {
  TPropertyText result;
  TShortString& text = result.text;
  const int max = kInfoPropertyTextMax;
  if (r.type == TEntityType::chars) {
    TextProperties(r, text);
    return result;
  }
  if (v.showsFactor) {
    Phrase(text, max, 902);
    AppendLength(text, max, r.factor);
  }
  if (v.showsWidth) {
    Phrase(text, max, 903);
    AppendSmallInt(text, max, r.width);
  }
  if (v.showsOvershoot) {
    Phrase(text, max, 963);
    AppendLength(text, max, r.ovrshut);
  }
  AppendHeights(text, max, v);

  // A length or radius phrase stays whole at the end of an 80-character text.
  TShortString phrase;
  switch (r.type) {
    case TEntityType::line: {
      // Length and direction are taken in the xy plane; z plays no part. The subtraction is done
      // in double to limit rounding.
      const double dx = double{r.pt2.x} - r.pt1.x, dy = double{r.pt2.y} - r.pt1.y;
      Phrase(phrase, max, 763);
      AppendLength(phrase, max, static_cast<float>(std::hypot(dx, dy)));
      Phrase(phrase, max, 1104);
      AppendAngle(phrase, max, false, std::atan2(dy, dx));
      break;
    }
    case TEntityType::circle:
    case TEntityType::arc:
      Phrase(phrase, max, 764);
      AppendLength(phrase, max, std::fabs(r.Radius));
      break;
    case TEntityType::symbol:
    case TEntityType::xref: {
      // The symbol's or reference drawing's name in front, when the whole still fits. Message 2995
      // is the key of a database program in the configuration, no phrase: a reference drawing is
      // named by its type's name.
      TShortString named;
      if (r.type == TEntityType::symbol) {
        AssignMessageText(named, max, 1779);
        AppendText(named, max, SymbolDisplayName(r.symname.View()));
      } else {
        AssignEntityTypeName(named, max, static_cast<int>(TEntityType::xref), 0);
        TShortString file(XrefDisplayName(r));
        UpperCaseOem(file);
        AppendText(named, max, " ");
        AppendText(named, max, file.View());
      }
      AppendText(named, max, "-");
      // The name goes in front whole or not at all: if both together exceed the capacity, the
      // properties stay alone. keepsInfoKind is cleared either way.
      if (named.len + text.len <= max) {
        AppendText(named, max, text.View());
        text = named;
      }
      result.keepsInfoKind = false;
      return result;
    }
    case TEntityType::polygon:
    case TEntityType::slab3d:
      if (withHoles) {
        Gap(text, max);
        AppendText(text, max, HoleText(CountHoles(r), r.type == TEntityType::slab3d).View());
        result.keepsInfoKind = false;
      }
      return result;
    default: return result;
  }
  // Only lines, circles and arcs get here, since the other types have returned above.
  result.keepsInfoKind = false;
  // The properties give way, not the phrase: with a limit of 80 and a phrase of 20 characters, at
  // most 60 characters of them remain. A phrase longer than the limit leaves 0, because a negative
  // length would wrap round in the unsigned length byte.
  const int room = kInfoPropertyPhraseMax - phrase.len;
  if (text.len > room) text.len = static_cast<std::uint8_t>(room < 0 ? 0 : room);
  Gap(text, kInfoPropertyPhraseMax);
  AppendText(text, kInfoPropertyPhraseMax, TrimSpaces(phrase.View()));
  return result;
}

void ShowEntityProperties(const TEntityRecord& entity, const TEntityZValues& values, bool withHoles) {
  ShowStatusText(kStatusLine, EntityPropertiesText(entity, values, withHoles).text.View());
}

// Arcs, splines and 3D arcs show just the one phrase built here. Polygons, slabs and polylines put
// their number of points before the measures, and the remaining types show measures alone. A type
// without measures sends an empty text.
void ShowEntityMeasures(const TEntityRecord& r) {
  TShortString text;
  const int max = 255;
  switch (r.type) {
    case TEntityType::arc:
      AssignMessageText(text, max, 2920);
      Gap(text, max);
      AppendAngle(text, max, true, double{r.Endang} - r.Startang);
      break;
    case TEntityType::bSpline:
      AssignMessageText(text, max, 2924);
      Gap(text, max);
      AppendSmallInt(text, max, r.num);
      break;
    case TEntityType::arc3d: {
      AssignMessageText(text, max, r.clos ? 2927 : 2928);
      break;
    }
    case TEntityType::polygon:
    case TEntityType::slab3d:
      AssignMessageText(text, max, 6171);
      Gap(text, max);
      AppendSmallInt(text, max, r.npnts);
      AppendElementMeasures(r, text, max);
      break;
    case TEntityType::polyline:
      AssignMessageText(text, max, 6171);
      Gap(text, max);
      // The vertices are counted along the chain from firstVertex, whereas a polygon carries its
      // count in the record.
      AppendInteger(text, max, CountPathVertices(r.firstVertex));
      // Only an open polyline is marked; a closed one gets no word.
      if (!r.pclos) Phrase(text, max, 2928);
      AppendElementMeasures(r, text, max);
      break;
    default: AppendElementMeasures(r, text, max); break;
  }
  ShowStatusText(kStatusInfo, text.View());
}

}  // namespace kv
