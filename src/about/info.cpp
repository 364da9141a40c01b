// Builds the About window from its layout table: every control at its design position in
// twips, converted to pixels at 15 twips per pixel.
#include "about/info.h"

#include <QColor>
#include <QDesktopServices>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>

#include "about/program_icon.h"
#include "layout/classic_layout.h"

namespace tovrik {
namespace {

constexpr QSize kClientSize(8805 / kTwipsPerPixel, 4260 / kTwipsPerPixel);

const QColor kBackground(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kLinkBlue(0, 0, 255);
const QColor kDisclaimerGrey(128, 128, 128);

constexpr QStringView kDisclaimerFamily = u"Arial";
constexpr qreal kDialogPoints = 8.25;
constexpr qreal kTitlePoints = 13.5;
constexpr qreal kSmallestDisclaimerPoints = 6;

// A plain label: top-left aligned text in the dialog font, no interaction.
QLabel* AddLabel(QWidget* container, const char* name, const QRect& geometry, const QString& text) {
  auto* label = new QLabel(text, container);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFont(ClassicFont(kDialogPoints));
  return label;
}

void MakeLinkStyle(QLabel* label) {
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setCursor(Qt::PointingHandCursor);
  SetColour(label, QPalette::WindowText, kLinkBlue);
}

}  // namespace

QUrl HomepageUrl() { return QUrl(QStringLiteral("https://") + Latin1(kHomepage)); }

QUrl EmailUrl() { return QUrl(QStringLiteral("mailto:") + Latin1(kEmail)); }

QString VersionLine() {
  return QStringLiteral("Version ") + Latin1(kProgramVersion) + QStringLiteral("    (") +
         Latin1(kReleaseDate) + QStringLiteral(")");
}

// The window has no parent, so it is top-level; the flags leave only a title and a close box and
// ask for a fixed-size frame, matching setFixedSize below.
Info::Info()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Info"));
  setWindowTitle(QStringLiteral("Info"));
  setWindowIcon(ProgramIcon());
  setFixedSize(kClientSize);
  // The Window colour only shows because autoFillBackground is switched on; without it the style's
  // own background would be painted behind the labels.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBackground);
  setPalette(palette);
  setAutoFillBackground(true);

  // Label1: the program's name.
  QLabel* name = AddLabel(this, "Label1", FromTwips(120, 120, 3855, 375), Latin1(kProgramName));
  // Replaces the dialog font that AddLabel gave, so the name is the only label in the larger title
  // size.
  name->setFont(ClassicFont(kTitlePoints));
  // Label3, Label10: the maker's notice.
  AddLabel(this, "Label3", FromTwips(120, 600, 3255, 255), Latin1(kMakerNoticeLine1));
  AddLabel(this, "Label10", FromTwips(120, 840, 3255, 255), Latin1(kMakerNoticeLine2));
  // Label8: the maker's name.
  QLabel* maker = AddLabel(this, "Label8", FromTwips(120, 1080, 735, 255), Latin1(kMakerName));
  // Bold is taken from a copy of the label's dialog font, so the face and size stay those of the
  // other labels.
  QFont bold = maker->font();
  bold.setBold(true);
  maker->setFont(bold);
  SetColour(maker, QPalette::WindowText, kBlack);

  // Frame1: a frame without caption around Label2, the version line.
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);  // a plain line, no caption, no fill
  frame->setGeometry(FromTwips(120, 1440, 3375, 615));
  // Geometry here is relative to the frame, its parent, not to the window.
  QLabel* version = AddLabel(frame, "Label2", FromTwips(120, 240, 3135, 255), VersionLine());
  version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // Label6/Label4, Label7/Label5: the web and e-mail addresses, opened with a click.
  AddLabel(this, "Label6", FromTwips(120, 2280, 855, 255), Latin1(kHomepageCaption));
  QLabel* homepage = AddLabel(this, "Label4", FromTwips(1080, 2280, 1815, 255), Latin1(kHomepage));
  MakeLinkStyle(homepage);
  homepage->installEventFilter(this);
  AddLabel(this, "Label7", FromTwips(120, 2520, 615, 255), Latin1(kEmailCaption));
  QLabel* email = AddLabel(this, "Label5", FromTwips(1080, 2520, 1815, 255), Latin1(kEmail));
  MakeLinkStyle(email);
  email->installEventFilter(this);

  // Label11: the warranty disclaimer.
  QLabel* disclaimer =
      AddLabel(this, "Label11", FromTwips(120, 2880, 8535, 1215), Latin1(kDisclaimer));
  // Word wrap makes this the only label that the fitting loop at the end skips, so its size is
  // settled by the shrink loop below instead.
  disclaimer->setFont(ClassicFont(kDialogPoints, false, kDisclaimerFamily));
  disclaimer->setWordWrap(true);
  // In a face wider than the layout's, a quarter point smaller until the paragraph fits.
  QFont disclaimerFont = disclaimer->font();
  // The text is measured wrapped to the label's own width and compared with its height. Each pass
  // drops 0.25 points, and the loop stops at kSmallestDisclaimerPoints: from 8.25 that is at most
  // nine steps, ending at 6.0 even if the text still overflows.
  while (QFontMetrics(disclaimerFont)
                 .boundingRect(disclaimer->rect(), Qt::TextWordWrap, disclaimer->text())
                 .height() > disclaimer->height() &&
         disclaimerFont.pointSizeF() > kSmallestDisclaimerPoints) {
    disclaimerFont.setPointSizeF(disclaimerFont.pointSizeF() - 0.25);
  }
  disclaimer->setFont(disclaimerFont);
  SetColour(disclaimer, QPalette::WindowText, kDisclaimerGrey);

  // Image1: the program's picture at its natural size.
  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setGeometry(FromTwips(4200, 120, 4500, 2535));
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image->setPixmap(ProgramPicture());

  // This must come after every font is set above, or the fitted font would be overwritten.
  // findChildren searches recursively, so Label2 inside the frame is included; the picture label
  // is skipped because its text is empty.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (!label->wordWrap() && !label->text().isEmpty()) {
      label->setFont(FontToFit(label->font(), label->text(), label->width()));
    }
  }
}

void Info::showEvent(QShowEvent* event) {
  // Centring happens only once, on the first show made by the program. Spontaneous shows, such as
  // a restore from the window system, leave the user's position alone. centred_ is set even when
  // no screen is known, so no later show tries again.
  if (!centred_ && !event->spontaneous()) {
    if (const QScreen* screen = this->screen()) {
      move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                               screen->availableGeometry())
               .topLeft());
    }
    centred_ = true;
  }
  QWidget::showEvent(event);
}

void Info::keyPressEvent(QKeyEvent* event) {
  // Only an unmodified Esc closes the window; Shift+Esc and all other keys go on to the base
  // class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool Info::eventFilter(QObject* watched, QEvent* event) {
  // The link acts on release of the left button. The watched label is recognised by its object
  // name, so renaming Label4 or Label5 breaks the link. The event is then passed to the base class
  // and is not consumed here.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched->objectName() == QLatin1String("Label4")) QDesktopServices::openUrl(HomepageUrl());
    if (watched->objectName() == QLatin1String("Label5")) QDesktopServices::openUrl(EmailUrl());
  }
  return QWidget::eventFilter(watched, event);
}

void ShowInfoWindow(QPointer<Info>& handle) {
  if (handle.isNull()) {
    handle = new Info();
    handle->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Clearing just the minimised bit restores a minimised window and keeps any other state it has.
  handle->setWindowState(handle->windowState() & ~Qt::WindowMinimized);
  handle->show();
  handle->raise();
  handle->activateWindow();
}

}  // namespace tovrik
