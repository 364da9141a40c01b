// The window's exports and screenshot: the files they write, their names, their status
// texts, and what they leave behind when writing fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "support/temp_dirs.h"
#include "window/browser_text.h"
#include "window/channel_chart.h"
#include "window/form1.h"
#include "window/screenshot.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::KissLog;
using testing::WindowUnderTest;
using testing::WriteFixture;

// Reading as Latin-1 keeps every byte as one character. A file that cannot be opened yields
// "<missing>", so a comparison fails with a readable value instead of matching an expected empty
// text.
QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromLatin1(file.readAll());
}

// Each test builds a fresh WindowUnderTest, with its own data and program folders. The helpers
// reach the window's controls through Child by the names the window gives them, so a renamed
// control breaks every test that uses it.
class ExportsTest : public ::testing::Test {
 protected:
  // ScreenshotTest passes an IMAGE_PATH line here so its screenshots land in a folder it knows.
  // The plain exports tests keep the default argument.
  explicit ExportsTest(const QString& confIni = {}) : w(confIni) {}

  Form1& form() { return *w.form; }
  void Trigger(const char* action) { Child<QAction>(form(), action)->trigger(); }
  // Text4 is the box where each command writes its outcome, such as "… has been written" or "no
  // input file".
  QString Status() { return Child<QLineEdit>(form(), "Text4")->text(); }
  QString Data(const QString& name) { return w.dataFolder.filePath(name); }
  // Writes a KISS log of count records into the data folder and returns its path for w.Load.
  // Receive times start at firstSecond: a log written with 10 gives a first record at 20:00:10.
  QString Kiss(const QString& name, int count, int firstSecond = 0) {
    return WriteFixture(w.dataFolder, name, KissLog(count, firstSecond));
  }
  // isVisibleTo(&form()) judges visibility relative to the form, so it works before the form is
  // shown. The screenshot tests use it to check that "B" and the screenshot button are back after
  // the picture is taken.
  bool ButtonsVisible() {
    return Child<QCheckBox>(form(), "Check1")->isVisibleTo(&form()) &&
           Child<QPushButton>(form(), "Command1")->isVisibleTo(&form());
  }

  WindowUnderTest w;
};

// With nothing loaded, both exports and the screenshot button only report "no input file". The
// default image path is the program folder, so a screenshot taken anyway would leave a .bmp or
// .png there.
TEST_F(ExportsTest, BeforeAnyLoadNothingIsWritten) {
  for (const char* command : {"WriteCSVFile", "WriteTLMFile"}) {
    Trigger(command);
    EXPECT_EQ(Status(), "no input file");
  }
  Child<QPushButton>(form(), "Command1")->click();
  EXPECT_EQ(Status(), "no input file");
  EXPECT_TRUE(ButtonsVisible());
  EXPECT_TRUE(QDir(w.programFolder.path()).entryList({"*.bmp", "*.png"}).isEmpty());
}

TEST_F(ExportsTest, CsvHoldsTheWholeLoadNamedAfterTheLastFile) {
  QDir(w.dataFolder.path()).mkdir("logs.2018");
  const QString a = Kiss("logs.2018/a.kss", 2, 0);
  const QString b = Kiss("logs.2018/b.kss", 1, 10);
  // Chosen as {b, a}, the load is sorted to a then b, so b is the last file. The CSV is therefore
  // named after b, in b's folder, with "_my.csv" in place of ".kss".
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {b, a}));
  Trigger("WriteCSVFile");
  const QString csv = Data("logs.2018/b_my.csv");
  EXPECT_EQ(Status(), csv + " has been written");
  const QStringList lines = ReadText(csv).split("\r\n");
  // Worked count: one header, two records from a.kss and one from b.kss, and one empty piece after
  // the final CR LF give 5.
  ASSERT_EQ(lines.size(), 5);  // header, 3 records, the empty piece after the last CR LF
  EXPECT_TRUE(lines[0].startsWith("time;Batt Voltage;"));
  EXPECT_TRUE(lines[1].startsWith("2018-12-22 20:00:00;"));  // a.kss first
  EXPECT_TRUE(lines[3].startsWith("2018-12-22 20:00:10;"));
  EXPECT_TRUE(lines[4].isEmpty());
}

TEST_F(ExportsTest, ReportShowsTheDisplayedRecordAndTheCounters) {
  // Without a "." in the name, ".tlm" is appended to the whole name, giving "pass1.tlm".
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("pass1", 3)}));  // a name without "."
  Child<QScrollBar>(form(), "HScroll1")->setValue(3);
  Trigger("WriteTLMFile");
  const QString tlm = Data("pass1.tlm");
  EXPECT_EQ(Status(), tlm + " has been written");
  const QStringList lines = ReadText(tlm).split("\r\n");
  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(lines[0].size(), 53);
  EXPECT_EQ(lines[3], "Batt Voltage        " + Child<QLineEdit>(form(), "Text1_0")->text() + " V");
  EXPECT_EQ(lines[9], "Battery Temperature " + Child<QLineEdit>(form(), "Text1_6")->text() + " C");
  // A KISS load counts no SatNOGS lines, while "valid TLM" counts the three beacons loaded.
  EXPECT_EQ(lines[11], "Total SATNOGS records: 0");
  EXPECT_EQ(lines[12], "valid TLM: 3");

  std::string export_;
  for (int i = 0; i < 4; ++i)
    export_ += testing::SatnogsLine(testing::RxTimeAt(i), testing::ExampleBeacon()) + "\r\n";
  // Four beacon lines plus this one: "Total SATNOGS records" counts all 5 lines, while "valid TLM"
  // counts only the 4 that held a beacon.
  export_ += "2018-12-22 20:00:09|86A2\r\n";  // a line without a beacon
  ASSERT_TRUE(w.Load(LoadKind::kSatnogs, {WriteFixture(w.dataFolder, "export.csv", export_)}));
  Trigger("WriteTLMFile");
  const QStringList satnogs = ReadText(Data("export.tlm")).split("\r\n");
  ASSERT_EQ(satnogs.size(), 14);
  EXPECT_EQ(satnogs[11], "Total SATNOGS records: 5");
  EXPECT_EQ(satnogs[12], "valid TLM: 4");
}

// The report used to read its values back out of the value boxes, so whatever stood in them
// went into the file; it now shows the record's own values.
TEST_F(ExportsTest, ReportShowsTheRecordEvenWhenAValueBoxSaysOtherwise) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("pass2.kss", 3)}));
  // Position 2 shows the second record, index 1, hence VoltageOf(1) below. The box is then
  // overwritten so the report can be told apart from the box's text.
  Child<QScrollBar>(form(), "HScroll1")->setValue(2);
  const QString shown = Child<QLineEdit>(form(), "Text1_0")->text();
  Child<QLineEdit>(form(), "Text1_0")->setText("999.99");
  Trigger("WriteTLMFile");
  const QStringList lines = ReadText(Data("pass2.tlm")).split("\r\n");
  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(shown, ValueText(testing::VoltageOf(1), QLocale().decimalPoint()));
  EXPECT_EQ(lines[3], "Batt Voltage        " + shown + " V");
}

TEST_F(ExportsTest, FailedWritesSayWhatFailedAndKeepEarlierFiles) {
  // A 256 KiB tmpfs lets the folder be made read-only after the load. Without the right to mount
  // one, the test is skipped rather than failed.
  testing::ScratchMount disk(256 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small tmpfs here";
  const QString folder = QString::fromStdString(disk.dir().path().string());
  const QString log = folder + "/pass1.kss";
  disk.dir().Write("pass1.kss", KissLog(3));
  disk.dir().Write("pass1_my.csv", "earlier export");
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {log}));
  // From here both exports must fail. The earlier CSV must keep its bytes, so a failed write may
  // not truncate it first, and no TLM file may be left behind.
  ASSERT_TRUE(disk.MakeReadOnly());

  Trigger("WriteCSVFile");
  EXPECT_EQ(Status(), folder + "/pass1_my.csv could not be written");
  Trigger("WriteTLMFile");
  EXPECT_EQ(Status(), folder + "/pass1.tlm could not be written");
  EXPECT_EQ(ReadText(folder + "/pass1_my.csv"), "earlier export");
  EXPECT_FALSE(QFile::exists(folder + "/pass1.tlm"));
}

TEST_F(ExportsTest, AMissingFolderIsReportedNotClaimedWritten) {
  QDir(w.dataFolder.path()).mkdir("gone");
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("gone/pass1.kss", 2)}));
  // The loaded file's folder disappears after the load, so the CSV has nowhere to go. The status
  // must say it could not be written, never that it was.
  QDir(Data("gone")).removeRecursively();
  Trigger("WriteCSVFile");
  EXPECT_EQ(Status(), Data("gone/pass1_my.csv") + " could not be written");
}

class ScreenshotTest : public ExportsTest {
 protected:
  ScreenshotTest() : ExportsTest(ConfIni()) {}
  // ConfIni runs in the mem-initializer, before ExportsTest exists, which is why it and
  // shotsFolder are static. The function-local QTemporaryDir lives until the program ends, so
  // every ScreenshotTest shares one folder. The trailing "/" matters because IMAGE_PATH is used as
  // a prefix.
  static QString ConfIni() {
    static QTemporaryDir shots;
    shotsFolder = shots.path() + "/";
    return "IMAGE_PATH=" + shotsFolder + "\r\n";
  }
  static inline QString shotsFolder;
};

TEST_F(ScreenshotTest, SavesTheClientAreaAsBmpAndAPalettePng) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("pass1.kss", 50)}));
  form().show();
  QApplication::processEvents();
  // This grab still shows "B" and the button, giving the reference the check-box area of the BMP
  // must differ from.
  const QImage withButtons = form().centralWidget()->grab().toImage();
  Child<QPushButton>(form(), "Command1")->click();
  EXPECT_EQ(Status(), shotsFolder + "pass1.png converted and saved");
  EXPECT_TRUE(ButtonsVisible());

  const QImage bmp(shotsFolder + "pass1.bmp", "BMP");
  ASSERT_FALSE(bmp.isNull());
  // The BMP is the client area alone, 687 by 422, without the frame or menu bar.
  EXPECT_EQ(bmp.size(), QSize(687, 422));
  // Where "S" stands the window background shows; where "B" stands, not the check box.
  const QRect button = Child<QPushButton>(form(), "Command1")->geometry();
  for (const QPoint& p : {button.topLeft(), button.center(), button.bottomRight()}) {
    EXPECT_EQ(bmp.pixel(p), qRgb(240, 240, 240));
  }
  auto* check = Child<QCheckBox>(form(), "Check1");
  // Check1 sits inside Frame1, so its geometry is relative to the frame. Mapping to the central
  // widget gives coordinates in the BMP's space. The button's geometry needs no mapping because
  // the button lies directly on the client area.
  const QRect box(check->mapTo(form().centralWidget(), QPoint(0, 0)), check->size());
  int differing = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      differing += bmp.pixel(x, y) != withButtons.pixel(x, y);
  // More than 10 differing pixels shows the check box was absent from the picture. A handful could
  // come from text antialiasing alone.
  EXPECT_GT(differing, 10);

  const QImage png(shotsFolder + "pass1.png", "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.format(), QImage::Format_Indexed8);
  EXPECT_LE(png.colorCount(), 256);
  EXPECT_EQ(png.size(), bmp.size());
  const QList<QRgb> table = png.colorTable();
  // The background entry is looked up by its RGB alone, ignoring alpha, because the palette gives
  // it alpha 0. The button's centre must use that same index.
  const auto background = std::find_if(table.begin(), table.end(), [](QRgb c) {
    return (c & 0xFFFFFF) == (qRgb(240, 240, 240) & 0xFFFFFF);
  });
  ASSERT_NE(background, table.end());
  EXPECT_EQ(qAlpha(*background), 0);
  EXPECT_EQ(png.pixelIndex(button.center()), background - table.begin());
}

TEST_F(ScreenshotTest, AnUnwritableBmpStopsBeforeThePng) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("pass2.kss", 3)}));
  // Without the folder the BMP cannot be written, so the PNG is never attempted. The folder is
  // shared by all ScreenshotTests, so the test recreates it at the end for those that follow.
  QDir(shotsFolder).removeRecursively();
  Child<QPushButton>(form(), "Command1")->click();
  EXPECT_EQ(Status(), shotsFolder + "pass2.bmp could not be written");
  EXPECT_FALSE(QFile::exists(shotsFolder + "pass2.png"));
  EXPECT_TRUE(ButtonsVisible());
  QDir().mkpath(shotsFolder);
}

TEST_F(ScreenshotTest, AnUnwritablePngKeepsTheBmpAndSaysSo) {
  ASSERT_TRUE(w.Load(LoadKind::kKiss, {Kiss("pass3.kss", 3)}));
  // A folder in the PNG's place makes only the PNG fail, after the BMP has been written.
  QDir().mkpath(shotsFolder + "pass3.png");  // a folder where the PNG would go
  // AcceptMessageBox runs the click and captures the title, icon, buttons and text of the box it
  // opens, so the test does not block on a modal dialog.
  const testing::MessageBoxSeen box =
      testing::AcceptMessageBox([&] { Child<QPushButton>(form(), "Command1")->click(); });
  EXPECT_EQ(Status(), shotsFolder + "pass3.bmp saved");
  EXPECT_EQ(box.title, "Error");
  EXPECT_EQ(box.icon, QMessageBox::Information);
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_TRUE(box.text.startsWith(shotsFolder + "pass3.png could not be written"));
  EXPECT_TRUE(QFile::exists(shotsFolder + "pass3.bmp"));
  EXPECT_TRUE(ButtonsVisible());
}

// The files hold the bytes Qt's encoders write for the picture, as they did when the encoder
// wrote into the file itself.
TEST(ScreenshotFiles, HoldTheEncodersBytes) {
  QTemporaryDir dir;
  QImage picture(37, 21, QImage::Format_RGB32);
  // Rows 0–2 and 18–20 and columns 30–36 keep kScreenshotTransparent, so both that colour and the
  // gradient reach the encoders.
  picture.fill(kScreenshotTransparent);
  for (int y = 3; y < 18; ++y)
    for (int x = 0; x < 30; ++x) picture.setPixel(x, y, qRgb(8 * x, 12 * y, 100));
  const auto bytes = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  };
  for (const char* format : {"BMP", "PNG"}) {
    SCOPED_TRACE(format);
    // The PNG is compared after palette conversion, the form in which a screenshot saves it, while
    // the BMP takes the picture as it is.
    const QImage image = QByteArray(format) == "PNG" ? ToPaletteImage(picture) : picture;
    const QString path = dir.filePath(QStringLiteral("shot.") + format);
    const QString direct = dir.filePath(QStringLiteral("direct.") + format);
    // SaveImageFile and QImage::save write the same picture in the same format, so any byte
    // difference comes from how SaveImageFile hands the data to the encoder.
    ASSERT_TRUE(SaveImageFile(image, path, format).ok);
    ASSERT_TRUE(image.save(direct, format));
    EXPECT_EQ(bytes(path), bytes(direct));
  }
}

// The BMP name is imagePath followed by the loaded file's base name, with only the last suffix
// dropped in any case. "p.x.kss" keeps "p.x", and a dot in a folder name such as "data.d" is
// ignored. The PNG name swaps ".bmp" for ".png".
TEST(ScreenshotNames, FollowTheLoadedFileAndTheImagePath) {
  const struct {
    const char *imagePath, *file, *bmp, *png;
  } cases[] = {
      {"/shots/", "/data/pass1.kss", "/shots/pass1.bmp", "/shots/pass1.png"},
      {"/shots/", "/dl/export.CSV", "/shots/export.bmp", "/shots/export.png"},
      {"/shots/", "/data.d/pass1", "/shots/pass1.bmp", "/shots/pass1.png"},
      {"/shots", "/data/p.kss", "/shotsp.bmp", "/shotsp.png"},  // a prefix, used as written
      {"", "/data/p.x.kss", "p.x.bmp", "p.x.png"},
  };
  for (const auto& c : cases) {
    const QString bmp = ScreenshotBmpPath(c.imagePath, c.file);
    EXPECT_EQ(bmp, c.bmp);
    EXPECT_EQ(ScreenshotPngPath(bmp), c.png);
  }
}

TEST(PaletteImage, KeepsAtMost256ColoursWithTheBackgroundTransparent) {
  // Columns 8–63 hold 56 × 64 = 3584 distinct colours, far more than a palette can hold, so the
  // conversion must reduce them to at most 256. The background still becomes the transparent
  // entry.
  QImage image(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.setPixel(x, y, x < 8 ? qRgb(240, 240, 240) : qRgb(x * 4, y * 4, 7));
  const QImage indexed = ToPaletteImage(image);
  EXPECT_EQ(indexed.format(), QImage::Format_Indexed8);
  EXPECT_LE(indexed.colorCount(), 256);
  EXPECT_EQ(indexed.pixel(0, 0), qRgba(240, 240, 240, 0));
  EXPECT_EQ(qAlpha(indexed.pixel(40, 40)), 255);
}

}  // namespace
}  // namespace tovrik
