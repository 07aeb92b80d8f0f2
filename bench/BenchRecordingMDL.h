#pragma once
// A logger recording of analog inputs for the MDL conversion benchmarks:
// 0-10 V inputs of 10000 digits (0.001 V per digit), one record a minute
// from 2024-01-01, digits (i * 7 + c * 1310) % aModulo * aStep for record i
// and input c.

#include "base/KVFileTools.h"
#include "base/KVTime.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace bench {

// Writes the device and data files below aRoot; returns the device file name.
inline QString WriteLoggerRecording(const QString &aRoot, int aChannels, int aRecords, int aModulo, int aStep,
                                    bool aAliases) {
    TKVTarget_MDLV2 t;
    t.InitMDL();
    t.MAIN.iTypeID = 58;
    t.MAIN.iSerialID = 0x123;
    t.MAIN.iNumOfAI = aChannels;
    t.READ.iMaskAI = aChannels >= 32 ? 0xFFFFFFFFu : (1u << aChannels) - 1;
    t.READ.iRecCounter = 1;
    for (int i = 0; i < aChannels; ++i) {
        TSenMDL &s = t.AI[size_t(i)];
        s.Init(0, 232, 148, 10000, 0, 10, kGroupAI, i, 0, -1);
        if (aAliases) {
            s.READ.sAlias = QStringLiteral("Kanal %1").arg(i + 1);
            s.READ.sAliasUnit = QStringLiteral("V");
            s.READ.dRangeMin = 0;
            s.READ.dRangeMax = 10;
        }
    }
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    for (TSenMDL &s : t.AI)
        s.ByteOffset = s.ValueOffset < 0 ? -1 : 4 + 2 * s.ValueOffset;
    const QString devName = MakeDevFileName(0, 58, 0x123, 1, 0, true, true);
    const QString dev = DevPathOfFileName(aRoot, devName);
    QDir().mkpath(QFileInfo(dev).path());
    t.SaveToFile(dev);
    const uint32_t first = DateTimeToDevTime(kvplatform::EncodeDateTime(2024, 1, 1));
    const int recSize = 4 + 2 * aChannels;
    QByteArray data(qsizetype(aRecords) * recSize, '\0');
    for (int i = 0; i < aRecords; ++i) {
        uint8_t *p = reinterpret_cast<uint8_t *>(data.data()) + qsizetype(i) * recSize;
        const uint32_t time = first + uint32_t(i) * 60;
        std::memcpy(p, &time, 4);
        for (int c = 0; c < aChannels; ++c) {
            const uint16_t v = uint16_t((i * 7 + c * 1310) % aModulo * aStep);
            std::memcpy(p + 4 + 2 * c, &v, 2);
        }
    }
    const QString mdl = RecPathOfFileName(aRoot, ToMDLFileName(devName));
    QDir().mkpath(QFileInfo(mdl).path());
    QFile f(mdl);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return devName;
}

} // namespace bench
