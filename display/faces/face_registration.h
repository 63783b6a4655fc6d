#pragma once
// The face generators of the 3D primitives, registered with the face vectoriser in every variant
// they have.
namespace kv {

void RegisterFaceGenerators();

}  // namespace kv
