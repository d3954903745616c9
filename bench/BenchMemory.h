#pragma once

#include <QByteArray>
#include <QFile>

#include <ctime>

// What the benchmarks read of their own process: resident and peak memory (from /proc/self/status, in
// KiB) and the CPU time of the calling thread.

// A "Vm...:" line of /proc/self/status in KiB, or -1.
inline long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Peak resident memory of the process so far, in MiB.
inline double peakMiB() {
    return double(statusKb("VmHWM:")) / 1024.0;
}

// Resets the peak to the present resident size, so a peak read afterwards belongs to what ran since.
inline void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Processor time of the calling thread, in seconds.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
