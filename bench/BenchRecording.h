#pragma once
// A large probe recording for the benchmarks, as the project tree keeps it:
// the image AL00C801.DEV and its data file, eight recorded channels (four
// level sensors 0..10 m, four temperature sensors 0..50 C, 0.001 per digit),
// one record a minute from 2024-01-01. The digits are multiples of ten, so
// every value has at most two decimals.

#include "base/KVFileTools.h"
#include "base/KVTime.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>

namespace bench {

inline constexpr int kRecChannels = 8;
inline constexpr int kRecordSize = 4 + 2 * kRecChannels;
inline constexpr uint32_t kRecStepSeconds = 60;
inline constexpr const char *kRecDevName = "AL00C801.DEV";

struct Recording {
    QString root;     // project folder, ending with "/"
    QString dataPath; // the data file
    uint32_t first = 0;
    int records = 0;
};

using TDigits = uint16_t (*)(int record, int channel);

// Saw teeth: every digit value of a column comes back every 1000 records.
inline uint16_t RecordDigits(int record, int channel) { return uint16_t((record * 7 + channel * 1310) % 1000 * 10); }

// The probe image of the recording, as written to its DEV file and as a
// read of it leaves it in memory.
inline void MakeTarget(TKVTarget &t) {
    t.Clear();
    t.MAIN.iTypeID = 1;
    t.MAIN.iSerialID = 0x00C8;
    for (int i = 0; i < kRecChannels; ++i) {
        if (i < 4)
            t.InsertSenPrb(16, 32, 36, 2, uint16_t(i), 0, 0, 0, 0, 10000, 0, 10, false);
        else
            t.InsertSenPrb(16, 48, 51, 2, uint16_t(i), 0, 0, 0, 0, 50000, 0, 50, false);
        t.WRITE.MASK[0] |= 1u << i;
    }
    t.READ.MASK[0] = t.WRITE.MASK[0];
    t.READ.iRecSize = kRecordSize - 4;
    t.READ.iRecSizeWithT = kRecordSize;
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
}

// Writes a recording of `records` records below `root` (ending with "/").
inline Recording MakeRecording(const QString &root, int records, TDigits digits = RecordDigits) {
    Recording r;
    r.root = root;
    r.records = records;
    TKVTarget t;
    MakeTarget(t);
    const QString dev = DevPathOfFileName(root, kRecDevName);
    QDir().mkpath(QFileInfo(dev).path());
    t.SaveToFile(dev, 2 * kRecChannels, false, false);
    r.first = DateTimeToDevTime(kvplatform::EncodeDateTime(2024, 1, 1));
    r.dataPath = RecPathOfFileName(root, ToKDLFileName(kRecDevName));
    QDir().mkpath(QFileInfo(r.dataPath).path());
    QFile f(r.dataPath);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    constexpr int kBlock = 65536;
    QByteArray data(qsizetype(kBlock) * kRecordSize, '\0');
    for (int from = 0; from < records; from += kBlock) {
        const int n = std::min(kBlock, records - from);
        for (int k = 0; k < n; ++k) {
            const int i = from + k;
            uint8_t *p = reinterpret_cast<uint8_t *>(data.data()) + qsizetype(k) * kRecordSize;
            const uint32_t time = r.first + uint32_t(i) * kRecStepSeconds;
            std::memcpy(p, &time, 4);
            for (int c = 0; c < kRecChannels; ++c) {
                const uint16_t v = digits(i, c);
                std::memcpy(p + 4 + 2 * c, &v, 2);
            }
        }
        f.write(data.constData(), qint64(n) * kRecordSize);
    }
    return r;
}

} // namespace bench
