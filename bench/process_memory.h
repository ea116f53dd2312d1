#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The process's own memory figures, for benchmarks that measure a peak.
namespace process_memory {

// A field of /proc/self/status in KiB ("VmHWM:" the peak, "VmRSS:" now); 0
// when it cannot be read.
inline long statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

// Starts the peak afresh at what the process holds now (Linux: clear_refs 5).
inline void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}

} // namespace process_memory
