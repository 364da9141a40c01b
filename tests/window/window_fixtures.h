// Fixtures of the window tests: files written to a temporary folder, a file chooser and a TNC
// dialog the tests script, and load helpers. The inputs themselves come from
// support/fixtures.h.
#pragma once

#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"
#include "window/file_chooser.h"
#include "window/form1.h"
#include "window/tnc_address_dialog.h"

QT_BEGIN_NAMESPACE
// Readable values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace tovrik::testing {

// Writes `content` as `name` into `dir`; returns the full path.
QString WriteFixture(const QTemporaryDir& dir, const QString& name, const std::string& content);

// A chooser that hands out scripted answers in order and counts the questions.
class ScriptedChooser : public FileChooser {
 public:
  FileChoice Choose(QWidget* parent, QStringView filter) override;

  void Answer(FileChoice choice) { answers_.push_back(std::move(choice)); }
  void AnswerPaths(const QStringList& paths) { Answer({FileChoice::Status::kChosen, paths}); }
  int questions() const { return questions_; }
  const QString& lastFilter() const { return lastFilter_; }

 private:
  std::deque<FileChoice> answers_;
  int questions_ = 0;
  QString lastFilter_;
};

// A TNC dialog that hands out scripted answers in order (none: cancelled) and keeps the
// addresses it offered.
class ScriptedAsker : public TncAddressAsker {
 public:
  std::optional<HostPort> Ask(QWidget* parent, const HostPort& suggested) override;

  void Answer(std::optional<HostPort> answer) { answers_.push_back(std::move(answer)); }
  const std::vector<HostPort>& offered() const { return offered_; }

 private:
  std::deque<std::optional<HostPort>> answers_;
  std::vector<HostPort> offered_;
};

// A window on a fresh program folder, with a chooser and a TNC dialog the test scripts, live
// logs in a fresh folder, and its window-state file `windowStateFile` (by default a fresh one).
struct WindowUnderTest {
  explicit WindowUnderTest(const QString& confIni = {}, const QString& windowStateFile = {});

  // Chooses `paths` through the KISS or SatNOGS command and waits for the load to end.
  // Returns false when it did not end in time.
  bool Load(LoadKind kind, const QStringList& paths);
  // Waits for a load started otherwise (a drop, the command line) to end.
  bool WaitForLoad();

  QTemporaryDir programFolder;
  QTemporaryDir dataFolder;
  QTemporaryDir liveLogFolder;
  QTemporaryDir stateFolder;
  QString windowStateFile;
  ScriptedChooser* chooser;  // owned by the window
  ScriptedAsker* asker;      // owned by the window
  std::unique_ptr<Form1> form;
};

// What a message box showed.
struct MessageBoxSeen {
  bool shown = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Runs `action`, accepting the modal message box it opens; returns what the box showed.
MessageBoxSeen AcceptMessageBox(const std::function<void()>& action);
// The same, answering with the box's button `answer`.
MessageBoxSeen AnswerMessageBox(const std::function<void()>& action,
                                QMessageBox::StandardButton answer);

// The whole text of a label of the station strip under the form (a text cut to fit stands
// whole in its tooltip).
QString StripText(const QWidget& form, const char* name);

// A menu's caption as the user reads it: "&File" is "File", "R&&D" is "R&D".
QString WithoutMnemonic(const QString& caption);

// Named children of the window.
template <typename T>
T* Child(const QObject& parent, const QString& name) {
  return parent.findChild<T*>(name);
}

}  // namespace tovrik::testing
