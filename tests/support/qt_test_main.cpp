// Runs a test program inside a Qt application: a QApplication on the offscreen platform
// unless another one is asked for (test discovery runs this without the test environment),
// or, built without TOVRIK_TEST_WIDGETS, a QCoreApplication. The user's own conf.ini and
// pictures stay out of the tests' reach.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#if TOVRIK_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char** argv) {
#if TOVRIK_TEST_WIDGETS
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  QStandardPaths::setTestModeEnabled(true);  // the user's own conf.ini and pictures stay out
  QTemporaryDir userConfig;                  // and so for the settings read without Qt
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfig.path()));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
