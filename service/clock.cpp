/*
 * Answers either a frozen instant or the system's UTC time plus an offset.
 */
#include "clock.h"

QDateTime Clock::now() const {
    if (m_frozen) {
        return m_frozenAt;
    }
    return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs);
}

void Clock::set(const QDateTime& at, bool frozen) {
    m_frozen = frozen;
    m_frozenAt = at.toUTC();
    // Setting 10:00 UTC at 09:00 gives 3600000, which now() adds unless frozen.
    m_offsetMs = QDateTime::currentDateTimeUtc().msecsTo(at.toUTC());
}

void Clock::reset() {
    m_frozen = false;
    m_offsetMs = 0;
    m_frozenAt = {};
}
