// A time in UTC as the dialogs show and take it: «2024-03-10 09:47:43».
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QDateTimeEdit;
class QWidget;

namespace tovrik {

// «2024-03-10 09:47:43» for `ms` since 1970 UTC (the milliseconds left off).
QString UtcTimeText(std::int64_t ms);

// A date-time field in UTC with a calendar, named `name`, showing `ms` when given.
QDateTimeEdit* NewUtcTimeField(QWidget* parent, const char* name,
                               std::optional<std::int64_t> ms = std::nullopt);

}  // namespace tovrik
