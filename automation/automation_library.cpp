/*
 * Fills the context's automation tables with the server's interfaces and classes, and keeps the
 * factory that turns a client's sink path into an event sink. The transport hands in the factory
 * through SetEventSinkFactory; Advise later calls it and leaves the sink in the shared connection
 * info, where Unadvise clears it again. Registration enters the server object and its event
 * interface first, then the classes without members, and last the value, entity, drawing and
 * application objects through their own functions.
 */
#include "automation/automation_library.h"

#include "automation/objects/application_object.h"
#include "automation/objects/drawing_object.h"
#include "automation/objects/entity_object.h"
#include "automation/objects/value_objects.h"
#include "automation/server/member_table.h"
#include "foundation/core/context.h"

namespace kv {

namespace {

// Held by the context, so a new context starts unregistered and without a factory.
struct TLibraryState {
  bool registered = false;
  TEventSinkFactory sinkFactory;
};

TLibraryState& Library() { return Ctx().State<TLibraryState>(); }

// Advise(sink): the one connection; a second while one stands is refused.
void AdviseMember(TAutoObject&, TAutoCall& call) {
  // The slot is tested before the argument: a second Advise gets adviseLimit even when its own
  // path is bad.
  TComConnInfo& info = ComConnInfo();
  if (info.Sink) throw EAutomation(EAutomation::TKind::adviseLimit, "a client is already connected to the events");
  const TObjectRef& ref = Arg<TObjectRef>(call, 0);
  // A missing factory is refused here as well, because calling an empty std::function would throw
  // bad_function_call instead of an automation error.
  if (ref.nil || ref.path.empty() || !Library().sinkFactory) ThrowInvalidArgs("no event sink");
  info.Sink = Library().sinkFactory(call.caller, ref.path);
}

void UnadviseMember(TAutoObject&, TAutoCall& call) {
  TComConnInfo& info = ComConnInfo();
  // Only the client that advised can end the connection; a call from another client, or with no
  // sink in place, changes nothing and raises no error.
  if (info.Sink && info.Sink->Owner() == call.caller) info.Sink.reset();
}

// Classes whose members come with their own work: creatable, with their interface's row.
struct TPlainClassRow {
  std::string_view name;
  std::string_view help;
  bool predeclared;
};
const TPlainClassRow kPlainClasses[] = {
    {"KvAttrib", "", false},         {"KvEntities", "", false}, {"KvSymbolDef", "", false},
    {"KvPolylineVertex", "", false},
};

}  // namespace

// An empty factory is a valid value: the transport sets one when it stops, and Advise then refuses
// new sinks.
void SetEventSinkFactory(TEventSinkFactory factory) { Library().sinkFactory = std::move(factory); }

void RegisterAutomationLibrary() {
  if (Library().registered) return;
  // Set before the rows are entered, so a further call in the same context returns at once and no
  // row is entered twice.
  Library().registered = true;
  RegisterAutomationInterface(
      {"IKavrelComServer",
       "",
       "Dispatch-Schnittstelle für ComServer-Objekt",
       {TMemberDecl{"Advise", 1, TMemberKind::method, {{"sink", "o", TParamDir::in}}, "", AdviseMember, {}},
        TMemberDecl{"Unadvise", 2, TMemberKind::method, {}, "", UnadviseMember, {}}}});
  // The events: the client offers them; the table gives their dispids and arguments.
  RegisterAutomationInterface(
      {"IKavrelComServerEvents",
       "",
       "Ereignis-Schnittstelle für ComServer-Objekt",
       {TMemberDecl{"OnEntityClicked", 1, TMemberKind::method, {{"CADID", "s"}}, "", {}, {}},
        TMemberDecl{"OnSelectionFinished", 2, TMemberKind::method,
                    {{"SelSetNum", "n"}, {"minPtx", "d"}, {"minPty", "d"}, {"minPtz", "d"},
                     {"maxPtx", "d"}, {"maxPty", "d"}, {"maxPtz", "d"}}, "", {}, {}},
        TMemberDecl{"OnDrawingClosed", 3, TMemberKind::method,
                    {{"saved", "b"}, {"oldDwgName", "s"}, {"newDwgName", "s"}}, "", {}, {}},
        TMemberDecl{"OnViewDirecDefined", 4, TMemberKind::method,
                    {{"Pt1x", "d"}, {"Pt1y", "d"}, {"Pt1z", "d"}, {"Pt2x", "d"}, {"Pt2y", "d"}, {"Pt2z", "d"},
                     {"CADID", "s"}}, "", {}, {}},
        TMemberDecl{"OnQuit", 5, TMemberKind::method, {}, "", {}, {}},
        TMemberDecl{"OnEntityDeleted", 6, TMemberKind::method, {{"CADID", "s"}}, "", {}, {}},
        TMemberDecl{"OnEntityCopied", 7, TMemberKind::method, {{"OrigEnt_CADID", "s"}, {"CopiedEnt_CADID", "s"}}, "", {}, {}},
        TMemberDecl{"OnEntityCreated", 8, TMemberKind::method, {{"CADID", "s"}}, "", {}, {}},
        TMemberDecl{"OnDisplayModeChanged", 9, TMemberKind::method, {{"oldMode", "n"}, {"newMode", "n"}}, "", {}, {}},
        TMemberDecl{"OnLayerStateChanged", 10, TMemberKind::method, {{"name", "s"}, {"newState", "n"}}, "", {}, {}}}});
  RegisterAutomationClass({"KavrelComServer", "IKavrelComServer", "ComServer Objekt", true,
                           [] { return std::make_shared<TAutoObject>("KavrelComServer"); }});
  for (const TPlainClassRow& row : kPlainClasses) {
    const std::string name(row.name);
    // For KvAttrib this looks up IKvAttrib; an interface already in the table keeps its members,
    // and only a missing one gets an empty row.
    if (!FindAutomationInterface("I" + name)) RegisterAutomationInterface({"I" + name, "", std::string(row.help), {}});
    // The factory outlives this turn of the loop, so it holds its own copy of the name.
    RegisterAutomationClass({name, "I" + name, "", row.predeclared, [name] { return std::make_shared<TAutoObject>(name); }});
  }
  // The client's own collection of CADIDs: no factory.
  RegisterAutomationInterface({"IKvCadids", "", "", {}});
  RegisterAutomationClass({"KvCadids", "IKvCadids", "", false, {}});
  RegisterValueObjects();
  RegisterEntityObjects();
  RegisterDrawingObjects();
  RegisterApplicationObject();
}

}  // namespace kv
