// Runs the window tests inside a QApplication, on the offscreen platform unless another one
// is asked for (test discovery runs this without the test environment).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);  // the user's own conf.ini and pictures stay out
  QTemporaryDir userConfig;                  // and so for the settings read without Qt
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfig.path()));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
