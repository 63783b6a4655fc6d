// The automation server: 10,000 lookups by CADID on a layer of 10,000 numbered lines, each number
// once in a scattered order (goal: 50 ms for the 10,000), and, on a private session bus, a client's
// Get_Colour round trip beside a bare org.freedesktop.DBus.Peer.Ping round trip to the same
// connection (goal: within 1.5 pings). No outside program offers such a bus to compare with.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>
#include <string>
#include <thread>
#include <vector>

#include "automation/automation_services.h"
#include "automation/dbus/automation_bus_qt.h"
#include "automation/objects/entity_object.h"
#include "automation/server/cad_id.h"
#include "automation/server/object_table.h"
#include "automation/testing/private_bus.h"
#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

constexpr int kLineCount = 10000;

void BM_FindEntityByCadId(benchmark::State& state) {
  testing::TDrawingFixture drawing(1);
  Sys().drawingName = "HOUSE";
  for (int i = 0; i < kLineCount; ++i) {
    TEntityRecord r;
    ReadEntity(r, drawing.AddLine(drawing.layers[0], float(i)));
    EnsureEntityNumber(r);
  }
  std::vector<std::string> ids;
  for (int i = 0; i < kLineCount; ++i) ids.push_back("HOUSE:L0:" + std::to_string(1 + (i * 7919) % kLineCount));
  for (auto _ : state) {
    int found = 0;
    for (const std::string& id : ids) {
      TEntityRecord r;
      found += FindEntityByCadId(id, r) == kCadIdFound;
    }
    if (found != kLineCount) state.SkipWithError("a line was not found");
  }
  state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_FindEntityByCadId)->Unit(benchmark::kMillisecond);

// The client's side runs on a thread of its own with a connection of its own; the server serves on
// the main thread. arg 0: Ping, arg 1: Get_Colour.
void BM_BusRoundTrip(benchmark::State& state) {
  int argc = 1;
  char name[] = "automation_bench";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  testing::TDrawingFixture drawing(1);
  Sys().drawingName = "HOUSE";
  InstallAutomationServices();
  testing::TPrivateBus bus;
  if (!bus.Ok() || !StartAutomationBus(bus.Connect())) {
    state.SkipWithError("no private bus");
    return;
  }
  TEntityRecord line;
  ReadEntity(line, drawing.AddLine(drawing.layers[0], 1));
  EnsureEntityNumber(line);
  QDBusConnection client = QDBusConnection::connectToBus(bus.address, "bench-client");
  const std::uint32_t id = ExportAutomationObject(EntityObjectFor(line), client.baseService().toStdString());
  const QString path = QStringLiteral("/cz/morvalin/Kavrel32/obj/%1").arg(id);
  const bool colour = state.range(0) == 1;
  const QDBusMessage call =
      colour ? QDBusMessage::createMethodCall(kAutomationService, path, "cz.morvalin.Kavrel32.IKvEntity", "Get_Colour")
             : QDBusMessage::createMethodCall(kAutomationService, path, "org.freedesktop.DBus.Peer", "Ping");
  for (auto _ : state) {
    QDBusPendingCall pending = client.asyncCall(call);
    while (!pending.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (pending.isError()) state.SkipWithError("the call failed");
  }
  StopAutomationBus();
  ClearAutomationObjects();
  QDBusConnection::disconnectFromBus("bench-client");
}
BENCHMARK(BM_BusRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
