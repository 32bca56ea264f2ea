// Times of day as the tools show them: 12-hour clock with AM or PM, whatever the locale.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

namespace tools {

// "hh:mm:ss AM" / "hh:mm:ss PM"; midnight and noon are 12.
QString clockText(const QTime& time);
inline QString clockTextNow() { return clockText(QTime::currentTime()); }

// The status bar clock: "   yyyy.mm.dd   hh:mm:ss AM/PM   ".
QString statusClockText(const QDateTime& moment);

}  // namespace tools
