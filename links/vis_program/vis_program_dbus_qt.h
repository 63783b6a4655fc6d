#pragma once
// The visualisation program on the session bus: the service cz.morvalin.KavrelVis, its application
// at /cz/morvalin/KavrelVis (interface cz.morvalin.KavrelVis.Application), and the parts, objects,
// materials and tree nodes at the paths it hands out (interfaces .Part, .Object, .Material, .Tree).
// Vertex arrays go as a(ddddd), the matrix as aai, names as s. The program is reached only when
// the name has an owner or the bus can start it; calls wait for their answer without serving user
// input, and an error answer throws TVisProgramError.
#include <QtDBus/QDBusConnection>
#include <memory>

#include "links/vis_program/vis_program.h"

namespace kv {

inline constexpr char kVisService[] = "cz.morvalin.KavrelVis";
inline constexpr char kVisRootPath[] = "/cz/morvalin/KavrelVis";

std::unique_ptr<TVisProgram> MakeVisProgramClient(QDBusConnection connection);
// The client on the user's session bus (a local "unix:" address only), or nullptr.
std::unique_ptr<TVisProgram> MakeSessionVisProgramClient();

}  // namespace kv
