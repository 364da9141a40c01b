// A time in UTC as the dialogs show and take it: see utc_time_field.h.
#include "window/dialog/utc_time_field.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QTimeZone>

#include "base/utc_time.h"

namespace tovrik {

QString UtcTimeText(std::int64_t ms) {
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  return QString::fromStdString(UtcText(seconds));
}

QDateTimeEdit* NewUtcTimeField(QWidget* parent, const char* name, std::optional<std::int64_t> ms) {
  auto* field = new QDateTimeEdit(parent);
  field->setObjectName(QLatin1String(name));
  field->setTimeSpec(Qt::UTC);
  field->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  field->setCalendarPopup(true);
  if (ms) field->setDateTime(QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()));
  return field;
}

}  // namespace tovrik
