#pragma once
// The automation server on D-Bus: the service cz.morvalin.Kavrel32 on the user's session bus
// (never the system bus nor a bus reached over TCP). /cz/morvalin/Kavrel32 offers the factory,
// CreateObject(coclass) -> o; every object lives at /cz/morvalin/Kavrel32/obj/<n>, owned by the
// caller, and offers its interfaces by their COM names (cz.morvalin.Kavrel32.IKvLine and, for
// entity classes, cz.morvalin.Kavrel32.IKvEntity) with cz.morvalin.Kavrel32.Object.Release().
// Everything is read from the member table: get/put properties are D-Bus properties, the dispids
// and help strings annotations. The client's event sink is called synchronously: the server waits
// (at most 5 s) and serves bus calls meanwhile, but no user input.
#include <QString>
#include <QtDBus/QDBusConnection>
#include <functional>
#include <memory>
#include <string_view>

namespace kv {

inline constexpr char kAutomationService[] = "cz.morvalin.Kavrel32";
inline constexpr char kAutomationRootPath[] = "/cz/morvalin/Kavrel32";
inline constexpr int kEventCallTimeoutMs = 5000;

class TAutomationBus;

// Starts the server on the connection: the object tree, the service name and the watch over the
// owners. False (with the reason in `error`) when the name or the tree cannot be had.
bool StartAutomationBus(QDBusConnection connection, QString* error = nullptr);
void StopAutomationBus();
bool AutomationBusRunning();

// Whether a session bus address is one the server may use: a local "unix:" address only.
bool AutomationBusAddressAllowed(std::string_view address);

// The session bus when DBUS_SESSION_BUS_ADDRESS allows it (else the server stays off and the
// reason is given).
bool StartAutomationOnSessionBus(QString* error = nullptr);

// The bus-activation file for `kavrel --automation` in $XDG_DATA_HOME/dbus-1/services (written, or
// removed). False with the reason when it cannot be done.
bool RegisterAutomationServer(const QString& program, QString* error);
bool UnregisterAutomationServer(QString* error);

}  // namespace kv
