// Fixtures of the window tests: see window_fixtures.h.
#include "window_fixtures.h"

#include <QApplication>
#include <QTimer>

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <cstdio>

namespace tovrik::testing {

Beacon ExampleBeacon() {
  constexpr std::string_view kHex =
      "86A24040404060A682A86240406103F0000000000000000000000000000000008051010059780402913364"
      "000000";
  Beacon beacon{};
  for (std::size_t i = 0; i < beacon.size(); ++i) {
    beacon[i] =
        static_cast<std::uint8_t>(std::stoi(std::string(kHex.substr(2 * i, 2)), nullptr, 16));
  }
  return beacon;
}

Beacon BeaconWithVoltage(std::uint8_t raw) {
  Beacon beacon = ExampleBeacon();
  beacon[36] = raw;  // battery voltage
  return beacon;
}

std::string KissFrame(std::string_view payload) {
  std::string frame = "\xC0";
  frame += '\0';
  for (const char c : payload) {
    if (c == '\xC0') {
      frame += "\xDB\xDC";
    } else if (c == '\xDB') {
      frame += "\xDB\xDD";
    } else {
      frame += c;
    }
  }
  frame += '\xC0';
  return frame;
}

std::string KissTimeFrame(std::string_view rxTime) { return KissFrame(rxTime); }

std::string KissBeaconFrame(const Beacon& beacon) {
  return KissFrame(std::string_view(reinterpret_cast<const char*>(beacon.data()), beacon.size()));
}

std::string RxTimeAt(int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2018-12-22 %02d:%02d:%02d", 20 + second / 3600 % 4,
                second / 60 % 60, second % 60);
  return text;
}

std::string KissLog(int count, int firstSecond, std::uint8_t firstVoltage) {
  std::string log;
  for (int i = 0; i < count; ++i) {
    log += KissTimeFrame(RxTimeAt(firstSecond + i));
    log += KissBeaconFrame(BeaconWithVoltage(static_cast<std::uint8_t>(firstVoltage + i)));
  }
  return log;
}

std::string SatnogsLine(std::string_view rxTime, const Beacon& beacon) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line(rxTime);
  line += '|';
  for (const std::uint8_t b : beacon) {
    line += kDigits[b >> 4];
    line += kDigits[b & 15];
  }
  line += "\r\n";
  return line;
}

QString WriteFixture(const QTemporaryDir& dir, const QString& name, const std::string& content) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(content.data(), static_cast<qint64>(content.size()));
  return path;
}

FileChoice ScriptedChooser::Choose(QWidget* /*parent*/, QStringView filter) {
  ++questions_;
  lastFilter_ = filter.toString();
  if (answers_.empty()) return {};
  FileChoice choice = std::move(answers_.front());
  answers_.pop_front();
  return choice;
}

std::optional<HostPort> ScriptedAsker::Ask(QWidget* /*parent*/, const HostPort& suggested) {
  offered_.push_back(suggested);
  if (answers_.empty()) return std::nullopt;
  std::optional<HostPort> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

WindowUnderTest::WindowUnderTest(const QString& confIni) {
  if (!confIni.isNull())
    WriteFixture(programFolder, QStringLiteral("conf.ini"), confIni.toStdString());
  auto scripted = std::make_unique<ScriptedChooser>();
  chooser = scripted.get();
  auto scriptedAsker = std::make_unique<ScriptedAsker>();
  asker = scriptedAsker.get();
  form = std::make_unique<Form1>(std::move(scripted), std::move(scriptedAsker),
                                 programFolder.path(), liveLogFolder.path());
}

bool WindowUnderTest::Load(LoadKind kind, const QStringList& paths) {
  chooser->AnswerPaths(paths);
  QSignalSpy finished(form.get(), &Form1::loadFinished);
  const QString command =
      kind == LoadKind::kKiss ? QStringLiteral("MenuFileOpen") : QStringLiteral("MnuOpenServerlog");
  Child<QAction>(*form, command)->trigger();
  return !finished.isEmpty() || finished.wait(60000);
}

bool WindowUnderTest::WaitForLoad() {
  if (!form->isLoading()) return false;
  QSignalSpy finished(form.get(), &Form1::loadFinished);
  return finished.wait(60000);
}

MessageBoxSeen AcceptMessageBox(const std::function<void()>& action) {
  MessageBoxSeen seen;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
      box->accept();
    }
  });
  closer.start(10);
  action();
  closer.stop();
  return seen;
}

}  // namespace tovrik::testing
