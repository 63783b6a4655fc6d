#pragma once
// The shell's door for the program's start. Built before the single-instance guard, which may ask a
// question: the message boxes (the toolkit's, none unattended) and the warning box; the display's
// status calls, with the drawing's regeneration; the program state's and the tool windows' ports;
// the shell's modes and the file-name modes; the module chooser's form and the open dialog's
// previews; and the error dialog, where exceptions of the window system's handlers end (the engine
// goes back to its root menu; unattended they go to standard error). Once the main window stands,
// the program's input (its keys and --keys) is connected to the gate. Everything is let go of
// again in Close(), before the event layer stops. The text console's ports serve from the start,
// on the console's model; its window comes once the main window stands, and start-up stage 2
// initialises the console (StartConsole).
#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace kv {

class TEventGate;
class TKavrelApplication;
struct TProgramOptions;

class TShellServices {
 public:
  TShellServices(TKavrelApplication& application, const TProgramOptions& options);
  ~TShellServices();
  TShellServices(const TShellServices&) = delete;
  TShellServices& operator=(const TShellServices&) = delete;

  // window: where the input's posted steps run, in the window's own loop; grab writes the drawing
  // window to a file for --grab.
  void ConnectInput(TEventGate& gate, QObject& window, std::function<void(const std::string&)> grab = {});
  // The console's window above the main window, its keys going to the gate.
  void MakeConsoleWindow(QWidget& mainWindow, TEventGate& gate);
  // Start-up stage 2's console step: the console in the configured colour set (ASCIIMONITOR),
  // cleared under its banner; shown unless one monitor is configured. Always true.
  static bool StartConsole();
  // For --grab: the console window, while it shows, beside the drawing window's picture `file`
  // (NAME.png): NAME_crt.png, and its cells as text, a line a row, in NAME_crt.txt (UTF-8).
  void GrabConsole(const std::string& file);
  void Close();

 private:
  struct TParts;
  std::unique_ptr<TParts> parts_;
};

}  // namespace kv
