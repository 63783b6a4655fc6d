#pragma once
// A private session bus for the automation tests: a dbus-daemon of its own (its address in
// `address`), the server's connection to it, and python3-dbus clients run beside the server while
// the test's thread keeps serving the bus.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QtDBus/QDBusConnection>
#include <chrono>
#include <functional>
#include <string>

namespace kv::testing {

class TPrivateBus {
 public:
  explicit TPrivateBus(const QString& servicesFolder = {}) {
    QStringList arguments{"--session", "--nofork", "--print-address"};
    if (!servicesFolder.isEmpty()) {
      // A configuration of its own, so that bus activation looks into the test's folder.
      config_ = servicesFolder + "/session.conf";
      QFile file(config_);
      file.open(QIODevice::WriteOnly);
      file.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                  "<servicedir>" + servicesFolder.toStdString() + "</servicedir>"
                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n").c_str());
      file.close();
      arguments = QStringList{"--config-file=" + config_, "--nofork", "--print-address"};
    }
    daemon_.start("dbus-daemon", arguments);
    if (!daemon_.waitForStarted(5000)) return;
    for (int i = 0; i < 100 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
    address = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~TPrivateBus() {
    QDBusConnection::disconnectFromBus("kv-test-server");
    daemon_.kill();
    daemon_.waitForFinished(3000);
  }
  bool Ok() const { return address.startsWith("unix:"); }
  QDBusConnection Connect() { return QDBusConnection::connectToBus(address, "kv-test-server"); }

  // Runs python3 with the script, its bus the private one; `onLine` hears every line it prints
  // while the server goes on serving. Answers its standard output (and standard error after it).
  std::string RunClient(const std::string& script, const std::function<void(const std::string&)>& onLine = {},
                        int timeoutMs = 30000) {
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    client.setProcessEnvironment(env);
    client.start("/usr/bin/python3", {"-c", QString::fromStdString(script)});
    client.waitForStarted(5000);
    std::string all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      while (client.canReadLine()) {
        const std::string line = QString::fromUtf8(client.readLine()).trimmed().toStdString();
        all += line + "\n";
        if (onLine) onLine(line);
      }
      if (client.state() == QProcess::NotRunning && !client.canReadLine()) break;
      client.waitForReadyRead(5);
    }
    if (client.state() != QProcess::NotRunning) {
      client.kill();
      client.waitForFinished(3000);
    }
    all += QString::fromUtf8(client.readAllStandardOutput()).toStdString();
    const std::string errors = QString::fromUtf8(client.readAllStandardError()).toStdString();
    if (!errors.empty()) all += "stderr: " + errors;
    exitCode = client.exitCode();
    return all;
  }
  // Serves the bus for a while (a client's exit is seen by the server through it).
  static void Serve(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(2);
    }
  }

  QString address;
  int exitCode = 0;

 private:
  QProcess daemon_;
  QString config_;
};

}  // namespace kv::testing
