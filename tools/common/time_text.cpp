/*
 * Formats times with fixed ASCII formats on a 12-hour clock, independent of locale.
 */
#include "tools/common/time_text.h"

namespace tools {

QString clockText(const QTime& time)
{
    int hour = time.hour() % 12;
    // Hours 0 and 12 both show as 12, and the suffix comes from the 24-hour value: 00:05 becomes
    // 12:05:00 AM and 12:05 becomes 12:05:00 PM.
    if (hour == 0) hour = 12;
    return QString::asprintf("%02d:%02d:%02d %s", hour, time.minute(), time.second(),
                             time.hour() < 12 ? "AM" : "PM");
}

QString statusClockText(const QDateTime& moment)
{
    const QDate date = moment.date();
    return QString::asprintf("   %04d.%02d.%02d   ", date.year(), date.month(), date.day()) +
           clockText(moment.time()) + QStringLiteral("   ");
}

}  // namespace tools
