// Every text the main window shows fits its control whole, in the face the window really
// uses: captions, units, labels, and the widest value each box can show.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "window/controls.h"
#include "window/form1.h"
#include "window_fixtures.h"

namespace tovrik {
namespace {

using testing::Child;
using testing::WindowUnderTest;

TEST(TextFitTest, EveryCaptionLabelAndWidestValueFitsItsControl) {
  WindowUnderTest w;
  const Form1& form = *w.form;
  for (int i = 0; i < int{kChannelCount}; ++i) {
    const auto* button = Child<QAbstractButton>(form, QStringLiteral("Option1_%1").arg(i));
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), CaptionRoom(*button));
    const auto* unit = Child<QLabel>(form, QStringLiteral("Label2_%1").arg(i));
    EXPECT_LE(QFontMetrics(unit->font()).horizontalAdvance(unit->text()), unit->width());
  }

  // The widest text of each box or label: the most digits a channel's value takes, the
  // receive and on-board times, call signs and the position of a load of a million beacons.
  const struct {
    const char* name;
    const char* text;
  } widest[] = {
      {"Text1_0", "15.75"},
      {"Text1_1", "255.00"},
      {"Text1_2", "6375.00"},
      {"Text1_3", "6375.00"},
      {"Text1_4", "-12.75"},
      {"Text1_5", "-12.75"},
      {"Text1_6", "48.75"},
      {"Label1", "DL0ABC -> DK9XYZ"},
      {"Label3", "2068-01-19 15:14:07"},
      {"Label6", "2018-12-22 20:15:33"},
      {"Label4", "OBC Time"},
      {"Label5", "RX Time"},
      {"Text2", "#1000000 / 1000000"},
  };
  for (const auto& c : widest) {
    SCOPED_TRACE(c.name);
    const QWidget* control = Child<QWidget>(form, c.name);
    ASSERT_NE(control, nullptr);
    const int needed = QFontMetrics(control->font()).horizontalAdvance(QString::fromUtf8(c.text));
    if (const auto* box = qobject_cast<const QLineEdit*>(control)) {
      EXPECT_LE(needed, TextRoom(*box)) << control->font().family().toStdString();
    } else {
      EXPECT_LE(needed, control->width()) << control->font().family().toStdString();
    }
  }
}

}  // namespace
}  // namespace tovrik
