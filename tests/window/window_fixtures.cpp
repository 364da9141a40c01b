// Fixtures of the window tests: see window_fixtures.h.
#include "window_fixtures.h"

#include <QApplication>
#include <QTimer>

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

#include "net/curl_http_client.h"
#include "session/beacon_sharing.h"

namespace tovrik::testing {

// Returns an empty string when the file cannot be opened for writing, so callers can tell a failed
// write from a path; a partial write is not detected.
QString WriteFixture(const QTemporaryDir& dir, const QString& name, const std::string& content) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(content.data(), static_cast<qint64>(content.size()));
  return path;
}

// Each call counts as one question and records its filter, even when no answer is left to hand
// out.
FileChoice ScriptedChooser::Choose(QWidget* /*parent*/, QStringView filter) {
  ++questions_;
  lastFilter_ = filter.toString();
  // With the script used up, the default-constructed FileChoice is returned.
  if (answers_.empty()) return {};
  FileChoice choice = std::move(answers_.front());
  answers_.pop_front();
  return choice;
}

// Every suggestion is kept in `offered_` before the answer is taken, so a test can check what was
// offered even when the asker cancels.
std::optional<HostPort> ScriptedAsker::Ask(QWidget* /*parent*/, const HostPort& suggested) {
  offered_.push_back(suggested);
  if (answers_.empty()) return std::nullopt;
  std::optional<HostPort> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

// A null `confIni` (the default) writes no conf.ini at all, while an empty but non-null one writes
// an empty file. An empty `stateFile` picks a file in the fresh `stateFolder`.
WindowUnderTest::WindowUnderTest(const QString& confIni, const QString& stateFile)
    : windowStateFile(stateFile.isEmpty() ? stateFolder.filePath(QStringLiteral("window-state.ini"))
                                          : stateFile) {
  if (!confIni.isNull())
    WriteFixture(programFolder, QStringLiteral("conf.ini"), confIni.toStdString());
  // The raw pointers are taken before ownership moves into Form1, so the test can keep scripting
  // both dialogs through the window's own instances.
  auto scripted = std::make_unique<ScriptedChooser>();
  chooser = scripted.get();
  auto scriptedAsker = std::make_unique<ScriptedAsker>();
  asker = scriptedAsker.get();
  form = std::make_unique<Form1>(std::move(scripted), std::move(scriptedAsker),
                                 programFolder.path(), liveLogFolder.path(), windowStateFile);
  // Sharing runs its HTTP client in the test's process; the program loads it from its module.
  form->session().sharing().SetHttpClients([](std::string&) { return NewCurlHttpClient(); });
}

// The answer is queued and the spy is made before the action is triggered. That way a load that
// finishes inside `trigger()` is still seen, through the `isEmpty` check, instead of being waited
// for in vain for 60 seconds.
bool WindowUnderTest::Load(LoadKind kind, const QStringList& paths) {
  chooser->AnswerPaths(paths);
  QSignalSpy finished(form.get(), &Form1::loadFinished);
  const QString command =
      kind == LoadKind::kKiss ? QStringLiteral("MenuFileOpen") : QStringLiteral("MnuOpenServerlog");
  Child<QAction>(*form, command)->trigger();
  return !finished.isEmpty() || finished.wait(60000);
}

// Returns false at once when no load is running, rather than waiting out the timeout.
bool WindowUnderTest::WaitForLoad() {
  if (!form->isLoading()) return false;
  QSignalSpy finished(form.get(), &Form1::loadFinished);
  return finished.wait(60000);
}

QString StripText(const QWidget& form, const char* name) {
  const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
  if (label == nullptr) return {};
  // A label ending in an ellipsis holds a cut text, so the whole one is read from its tooltip.
  return label->text().endsWith(u'…') ? label->toolTip() : label->text();
}

QString WithoutMnemonic(const QString& caption) {
  QString text;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // "R&&D" gives "R&D": at i=1 the '&' is skipped and the second '&' is appended. A trailing
    // lone '&' is kept.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

MessageBoxSeen AcceptMessageBox(const std::function<void()>& action) {
  return AnswerMessageBox(action, QMessageBox::NoButton);
}

// The 10 ms timer fires inside the modal box's own event loop while `action` is blocked in it. It
// records the box and then accepts it, or clicks `answer`. With no box ever opened, `shown` stays
// false.
MessageBoxSeen AnswerMessageBox(const std::function<void()>& action,
                                QMessageBox::StandardButton answer) {
  MessageBoxSeen seen;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
      if (answer == QMessageBox::NoButton) {
        box->accept();
      } else {
        box->button(answer)->click();
      }
    }
  });
  closer.start(10);
  action();
  closer.stop();
  return seen;
}

}  // namespace tovrik::testing
