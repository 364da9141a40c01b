// The About window: its texts, its layout and fonts, and that there is only ever one.
#include "about/info.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cctype>

#include "about/program_icon.h"

namespace tovrik {
namespace {

// The explicit length is needed because a string_view need not end in a null character.
QString Q(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

TEST(InfoTextsTest, VersionLineHasFourSpacesBeforeTheDate) {
  EXPECT_EQ(VersionLine(), QStringLiteral("Version 0.2    (22 Dec 2018)"));
}

// Besides its length and ends, the text must have single spaces only and no lowercase letter
// anywhere.
TEST(InfoTextsTest, DisclaimerIsTheWholeIscParagraphInCapitals) {
  EXPECT_EQ(kDisclaimer.size(), 485u);
  EXPECT_TRUE(kDisclaimer.starts_with("THE SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHOR"));
  EXPECT_TRUE(kDisclaimer.ends_with("OF THIS SOFTWARE."));
  EXPECT_EQ(kDisclaimer.find("  "), std::string_view::npos) << "double space";
  EXPECT_TRUE(std::none_of(kDisclaimer.begin(), kDisclaimer.end(),
                           [](char c) { return std::islower(static_cast<unsigned char>(c)); }));
}

// The picture's 300×169 size is the same as the geometry that Image1 must have.
TEST(ProgramArtworkTest, IconAndPictureLoadFromTheResources) {
  EXPECT_FALSE(ProgramIcon().isNull());
  EXPECT_TRUE(ProgramIcon().availableSizes().contains(QSize(256, 256)));
  EXPECT_EQ(ProgramPicture().size(), QSize(300, 169));
}

// Each test gets a freshly built Info that is never shown unless the test shows it.
class InfoWindowTest : public ::testing::Test {
 protected:
  // Finds a child by object name; a missing one records a failure and yields nullptr, which the
  // callers skip.
  template <typename T = QLabel>
  T* Control(const char* name) {
    T* control = info_.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  Info info_;
};

TEST_F(InfoWindowTest, IsAFixedSizeWhiteTopLevelWindowThatIsNotModal) {
  EXPECT_EQ(info_.windowTitle(), QStringLiteral("Info"));
  EXPECT_TRUE(info_.isWindow());
  EXPECT_EQ(info_.parentWidget(), nullptr);
  EXPECT_FALSE(info_.isModal());
  EXPECT_EQ(info_.size(), QSize(587, 284));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(info_.minimumSize(), info_.maximumSize());
  const Qt::WindowFlags flags = info_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(info_.palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_FALSE(info_.windowIcon().isNull());
}

// Each geometry is relative to the control's own parent: Label2's {8, 16} is inside Frame1.
TEST_F(InfoWindowTest, ControlsSitAtTheirPlacesInPixels) {
  struct Case {
    const char* name;
    QRect geometry;  // relative to the container
  };
  const Case cases[] = {
      {"Label1", {8, 8, 257, 25}},    {"Label3", {8, 40, 217, 17}},
      {"Label10", {8, 56, 217, 17}},  {"Label8", {8, 72, 49, 17}},
      {"Frame1", {8, 96, 225, 41}},   {"Label2", {8, 16, 209, 17}},
      {"Label6", {8, 152, 57, 17}},   {"Label4", {72, 152, 121, 17}},
      {"Label7", {8, 168, 41, 17}},   {"Label5", {72, 168, 121, 17}},
      {"Label11", {8, 192, 569, 81}}, {"Image1", {280, 8, 300, 169}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (QWidget* control = Control<QWidget>(c.name)) {
      EXPECT_EQ(control->geometry(), c.geometry);
      // Maps the bottom-right corner into the window's coordinates, so a control that reaches past
      // the window's edge fails.
      EXPECT_TRUE(info_.rect().contains(control->mapTo(&info_, control->rect().bottomRight())));
    }
  }
  EXPECT_EQ(Control("Label2")->parentWidget(), Control<QFrame>("Frame1"));
}

TEST_F(InfoWindowTest, LabelsShowTheirTexts) {
  EXPECT_EQ(Control("Label1")->text(), QStringLiteral("TOVRIK Telemetry Decoder"));
  EXPECT_EQ(Control("Label8")->text(), QStringLiteral("VELSAR"));
  EXPECT_EQ(Control("Label2")->text(), VersionLine());
  EXPECT_TRUE(Control("Label2")->alignment().testFlag(Qt::AlignHCenter));
  EXPECT_EQ(Control("Label6")->text(), QStringLiteral("Homepage:"));
  EXPECT_EQ(Control("Label7")->text(), QStringLiteral("e-mail:"));
  EXPECT_EQ(Control("Label11")->text(), Q(kDisclaimer));
  EXPECT_TRUE(Control("Label11")->wordWrap());
  // These four labels are checked only for being non-empty.
  for (const char* name : {"Label3", "Label10", "Label4", "Label5"}) {
    EXPECT_FALSE(Control(name)->text().isEmpty()) << name;
  }
  EXPECT_EQ(Control("Image1")->pixmap().size(), QSize(300, 169));
}

TEST_F(InfoWindowTest, FontsAndColours) {
  struct Case {
    const char* name;
    qreal points;
    bool bold;
    bool underline;
    QColor text;  // invalid: the default text colour
  };
  const Case cases[] = {
      {"Label1", 13.5, false, false, {}},
      {"Label3", 8.25, false, false, {}},
      {"Label8", 8.25, true, false, QColor(0, 0, 0)},
      {"Label2", 8.25, false, false, {}},
      {"Label6", 8.25, false, false, {}},
      {"Label4", 8.25, false, true, QColor(0, 0, 255)},
      {"Label5", 8.25, false, true, QColor(0, 0, 255)},
      {"Label11", 8.25, false, false, QColor(128, 128, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QLabel* label = Control(c.name);
    if (label == nullptr) continue;
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), c.points);
    EXPECT_EQ(label->font().bold(), c.bold);
    EXPECT_EQ(label->font().underline(), c.underline);
    // An invalid colour in the table means the label keeps the default text colour, so it is not
    // compared.
    if (c.text.isValid()) {
      EXPECT_EQ(label->palette().color(QPalette::WindowText), c.text);
    }
  }
}

// The window and every container in it are white; the frame around the version line is only a
// line, not a shaded panel.
TEST_F(InfoWindowTest, BackgroundIsWhiteAroundAndInsideTheFrame) {
  // grab() renders the window without showing it.
  const QImage image = info_.grab().toImage();
  const QPoint frame = Control<QFrame>("Frame1")->geometry().topLeft();
  // The three samples are the gap between the text column and the picture, the left margin, and a
  // point 5 px inside the frame's corner, where a shaded panel would not be white.
  for (const QPoint& spot : {QPoint(270, 100), QPoint(4, 180), frame + QPoint(5, 5)}) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(spot.x()).arg(spot.y()).toStdString());
    EXPECT_EQ(image.pixelColor(spot), QColor(255, 255, 255));
  }
}

// With whatever face the system substitutes, no text may be cut off or run into a neighbour.
TEST_F(InfoWindowTest, TextsFitTheirLabels) {
  for (const char* name : {"Label1", "Label3", "Label10", "Label8", "Label2", "Label6", "Label4",
                           "Label7", "Label5"}) {
    SCOPED_TRACE(name);
    const QLabel* label = Control(name);
    if (label == nullptr) continue;
    // Each single-line label must be at least as wide as its text's advance and at least as tall
    // as one line.
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
    EXPECT_LE(metrics.height(), label->height());
  }
  const QLabel* disclaimer = Control("Label11");
  // Starting from zero height at the label's width, the word-wrapped bounding box grows to the
  // height the whole disclaimer needs.
  const QRect needed =
      QFontMetrics(disclaimer->font())
          .boundingRect(QRect(0, 0, disclaimer->width(), 0), Qt::TextWordWrap, disclaimer->text());
  EXPECT_LE(needed.height(), disclaimer->height());
}

// Deletes the windows that WA_DeleteOnClose left for the event loop.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Counts only Info top-level windows that are visible; hidden or already deleted ones do not
// count.
int OpenInfoWindows() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
    return qobject_cast<Info*>(w) != nullptr && w->isVisible();
  }));
}

// Catches the addresses the window asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // QDesktopServices calls this by name, so it must stay a slot with this signature.
  void Open(const QUrl& url) { opened.append(url); }
};

TEST(InfoLinksTest, AddressesOpenWithAClickAndEscCloses) {
  UrlCatcher catcher;
  // Routes both schemes to the catcher, so clicks are recorded and no real browser or mail program
  // opens.
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  QDesktopServices::setUrlHandler("mailto", &catcher, "Open");
  Info info;
  info.show();
  QTest::mouseClick(info.findChild<QLabel*>("Label4"), Qt::LeftButton);
  QTest::mouseClick(info.findChild<QLabel*>("Label5"), Qt::LeftButton);
  // The caption is clicked too, and the expected list shows that it opens nothing.
  QTest::mouseClick(info.findChild<QLabel*>("Label6"), Qt::LeftButton);  // "Homepage:" itself
  EXPECT_EQ(catcher.opened,
            (QList<QUrl>{QUrl("https://velsar.example.org"), QUrl("mailto:velsar@example.org")}));
  // The handlers are removed while the catcher is still alive, before it goes out of scope.
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("mailto");

  // Escape must close the window, not only hide a child.
  QTest::keyClick(&info, Qt::Key_Escape);
  EXPECT_FALSE(info.isVisible());
}

TEST(ShowInfoWindowTest, ShowsOneCentredWindowAndReusesItUntilClosed) {
  QPointer<Info> handle;
  ShowInfoWindow(handle);
  ASSERT_FALSE(handle.isNull());
  Info* first = handle;
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), nullptr);
  const QRect screen = first->screen()->availableGeometry();
  // A tolerance of 2 px allows for rounding when the window is centred on the screen's available
  // area.
  EXPECT_LE((first->frameGeometry().center() - screen.center()).manhattanLength(), 2);

  // A second call while the window is open must reuse it, not open another one.
  ShowInfoWindow(handle);
  EXPECT_EQ(handle.data(), first);
  EXPECT_EQ(OpenInfoWindows(), 1);

  first->close();
  // Closing only schedules the deletion; flushing the deferred deletes destroys the window, which
  // clears the QPointer.
  RunDeferredDeletes();
  EXPECT_TRUE(handle.isNull()) << "closing must delete the window and clear the handle";
  EXPECT_EQ(OpenInfoWindows(), 0);

  // After the old window is gone, the same handle gets a new window.
  ShowInfoWindow(handle);
  ASSERT_FALSE(handle.isNull());
  EXPECT_EQ(OpenInfoWindows(), 1);
  // Closes and deletes the window so that no Info is left open for the other tests.
  handle->close();
  RunDeferredDeletes();
}

}  // namespace
}  // namespace tovrik

#include "info_test.moc"
