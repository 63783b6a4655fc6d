/*
 * Ties the plain entity types to the functions that draw them, so that the drawing vectoriser can
 * choose one by a record's type. Circles and arcs share a generator, since it takes the sweep from
 * the record's angles. Curves and surfaces such as tori are registered separately, by
 * RegisterCurveGenerators.
 */
#include "display/generators/basic_generators.h"

#include "display/generators/arc_generators.h"
#include "display/generators/line_generators.h"
#include "display/generators/polyline_generator.h"
#include "display/pipeline/vectorise.h"

namespace kv {

void RegisterBasicGenerators() {
  RegisterDrawGenerator(TEntityType::line, VectoriseLine);
  RegisterDrawGenerator(TEntityType::line3, VectoriseLine3D);
  RegisterDrawGenerator(TEntityType::auxline, VectoriseAuxLine);
  RegisterDrawGenerator(TEntityType::pt, VectorisePoint);
  RegisterDrawGenerator(TEntityType::circle, VectoriseCircleArc);
  RegisterDrawGenerator(TEntityType::arc, VectoriseCircleArc);
  RegisterDrawGenerator(TEntityType::ellipse, VectoriseEllipse);
  RegisterDrawGenerator(TEntityType::arc3d, VectoriseArc3D);
  RegisterDrawGenerator(TEntityType::cylin3d, VectoriseCylinder);
  RegisterDrawGenerator(TEntityType::polyline, VectorisePolyline);
  RegisterDrawGenerator(TEntityType::rohbau, VectoriseCarcass);
}

}  // namespace kv
