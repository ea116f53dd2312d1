#pragma once

#include <QDateTime>

// The service's notion of "now". Tests move it through the test hooks so that
// deadlines, check-in days and completions can be reached without waiting.
class Clock {
public:
    QDateTime now() const;

    // From now on the clock reads `at`; when `frozen` it stays there,
    // otherwise it keeps running from there.
    void set(const QDateTime& at, bool frozen);
    void reset();

private:
    qint64 m_offsetMs = 0;
    bool m_frozen = false;
    QDateTime m_frozenAt;
};
