// Writes a demo project for trying the hub without hardware:
//   make_demo_project <project folder> [setup folder] [logger port]
// The project gets two recordings of a KVL probe (#200) and one of a
// Pellam probe (#257), written as the device programs write them (device
// file, data file of whole records), and the logger recording of the
// logger fixture (MDL #291). The device database of the setup folder (by
// default the one of the current settings) gets the probe and the Pellam
// probe on the local port and the logger on a TCP/IP access point at
// 127.0.0.1 and the given port (5000 by default, as `mdl_sim PORT=5000`
// listens). The logger is the one mdl_sim plays when no SERIAL= is given,
// so the logger program, started from the hub, takes its replies.
// Then: Project manager, New, choose the project folder, open it.

#include "base/KVDecl_MDLV2.h"
#include "base/KVEnv.h"
#include "base/KVFileTools.h"
#include "base/KVTime.h"
#include "device/KVTarget.h"
#include "devicedb/KVDbsModule.h"
#include "platform/KVClientDataSet.h"
#include "platform/KVFormat.h"
#include "tests/common/CopyTree.h"
#include "tests/sim/MdlSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace {

QByteArray record(uint32_t aTime, std::initializer_list<uint16_t> aValues) {
    QByteArray r(4 + 2 * int(aValues.size()), '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((aTime >> (8 * i)) & 0xFF);
    int at = 4;
    for (uint16_t v : aValues) {
        r[at] = char(v & 0xFF);
        r[at + 1] = char(v >> 8);
        at += 2;
    }
    return r;
}

bool fail(const QString &aText) {
    std::fprintf(stderr, "make_demo_project: %s\n", qPrintable(aText));
    return false;
}

// One recording: level and temperature every 15 minutes for aDays days.
bool writeRecording(const QString &aRoot, uint8_t aTypeID, uint16_t aSerial, int aCounter, const QString &aField,
                    const QString &aPoint, const QString &aName, uint32_t aFirst, int aDays) {
    TKVTarget t;
    t.MAIN.iTypeID = aTypeID;
    t.MAIN.iSerialID = aSerial;
    // level 0..10 m in mm, temperature 0..50 C in 1/1000 C
    t.InsertSenPrb(16, 32, 36, 2, 101, 0, 0, 0, 0, 10000, 0, 10, false);
    t.InsertSenPrb(16, 48, 51, 2, 102, 0, 0, 0, 0, 50000, 0, 50, false);
    t.WRITE.MASK[0] = 0x3;
    t.WRITE.sName = aName;
    t.WRITE.INFO.sTSName = aField;
    t.WRITE.INFO.sMPName = aPoint;
    const int recSize = 2 * 2;
    const QString base = MakeFileBaseName(0, aTypeID, aSerial, aCounter, false);
    const QString devName = QStringLiteral("A") + base.mid(1) + QStringLiteral(".DEV");
    const QString dev = DevPathOfFileName(aRoot, devName);
    QDir().mkpath(QFileInfo(dev).path());
    t.SaveToFile(dev, recSize, false, false);
    if (!t.GetLastError().isEmpty())
        return fail(dev + QStringLiteral(": ") + t.GetLastError());
    const QString kdl = RecPathOfFileName(aRoot, ToKDLFileName(devName));
    QDir().mkpath(QFileInfo(kdl).path());
    QByteArray data;
    const int n = aDays * 96;
    for (int i = 0; i < n; ++i) {
        // A slow tide of +-0.4 m around 3.2 m and a daily swing of 0.6 C.
        const double phase = double(i) / 96.0 * 6.2831853;
        const auto level = uint16_t(3200 + int(400 * std::sin(phase / 1.9)));
        const auto temp = uint16_t(11500 + int(600 * std::sin(phase)));
        data += record(aFirst + uint32_t(i) * 900, {level, temp});
    }
    QFile f(kdl);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return fail(kdl + QStringLiteral(": ") + f.errorString());
    std::printf("%s\n", qPrintable(dev));
    return true;
}

bool copyTree(const QString &aFrom, const QString &aTo) {
    QString failed;
    return limnoro::test::CopyTree(aFrom, aTo, &failed) || fail(QStringLiteral("cannot copy ") + failed);
}

void addDevice(TKVDbsModul &aDbs, int aType, int aSerial, int aAccessPoint, int aAccessType, const QString &aText) {
    TClientDataSet *d = aDbs.DEVDataSet;
    d->Append();
    d->FieldByName(QStringLiteral("TypeID"))->SetAsInteger(aType);
    d->FieldByName(QStringLiteral("TypeIDStr"))->SetAsString(TypeIDToModelCode(aType));
    d->FieldByName(QStringLiteral("TypeIDAdd"))->SetAsInteger(0);
    d->FieldByName(QStringLiteral("SerialID"))->SetAsInteger(aSerial);
    d->FieldByName(QStringLiteral("Description"))->SetAsString(aText);
    d->FieldByName(QStringLiteral("Information"))->SetAsString(QStringLiteral("Demo"));
    d->FieldByName(QStringLiteral("AccessPoint"))->SetAsInteger(aAccessPoint);
    d->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(aAccessType);
    d->FieldByName(QStringLiteral("bScheduler"))->SetAsBoolean(false);
    d->Post();
}

bool writeDatabase(const QString &aSetup, int aPort) {
    QDir().mkpath(aSetup);
    TKVDbsModul dbs;
    dbs.LoadFromFile(aSetup);
    dbs.RemoveDeviceLink();
    TClientDataSet *ap = dbs.APDataSet;
    ap->Append();
    ap->FieldByName(QStringLiteral("AccessType"))->SetAsInteger(kAccessTypeTcpIp);
    ap->FieldByName(QStringLiteral("AccessTypeStr"))->SetAsString(QStringLiteral("TCP/IP"));
    ap->FieldByName(QStringLiteral("AccessIP"))->SetAsString(QStringLiteral("127.0.0.1"));
    ap->FieldByName(QStringLiteral("AccessPort"))->SetAsInteger(aPort);
    ap->FieldByName(QStringLiteral("Information"))->SetAsString(QStringLiteral("mdl_sim"));
    ap->Post();
    const int tcp = ap->FieldByName(QStringLiteral("Index"))->AsInteger();
    addDevice(dbs, 3, 200, kDefaultAccessPoint, kAccessTypeLocal, QStringLiteral("KVL Demo"));
    addDevice(dbs, 9, 257, kDefaultAccessPoint, kAccessTypeLocal, QStringLiteral("Pellam Demo"));
    const limnoro::sim::MdlSimConfig logger;
    addDevice(dbs, logger.typeId, logger.serialId, tcp, kAccessTypeTcpIp, QStringLiteral("MDL Demo"));
    dbs.SaveToFile();
    dbs.RestoreDeviceLink();
    std::printf("%s\n", qPrintable(aSetup));
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: make_demo_project <project folder> [setup folder] [logger port]\n");
        return 2;
    }
    QString root = QDir(args[0]).absolutePath() + QLatin1Char('/');
    QString setup = args.value(1);
    if (setup.isEmpty()) {
        TKVEnv env;
        env.FindAndSetSetupPath();
        setup = env.sPathSetup;
    }
    IncludeBackslash(setup);
    bool okPort = false;
    const int port = args.value(2).toInt(&okPort);
    const QString repo = QStringLiteral(LIMNORO_SOURCE_DIR);
    const uint32_t first = DateTimeToDevTime(kvplatform::EncodeDateTime(2026, 11, 2, 0, 0, 0));
    try {
        const bool ok = writeRecording(root, 3, 200, 1, QStringLiteral("WASSERWERK NORD"), QStringLiteral("BRUNNEN 7"),
                                       QStringLiteral("PUMPVERSUCH"), first, 3) &&
                        writeRecording(root, 3, 200, 2, QStringLiteral("WASSERWERK NORD"), QStringLiteral("BRUNNEN 7"),
                                       QStringLiteral("DAUERMESSUNG"), first + 4 * 86400, 14) &&
                        writeRecording(root, 9, 257, 1, QStringLiteral("FELD SÜD"), QStringLiteral("PEGEL 2"),
                                       QStringLiteral("HOCHWASSER"), first + 86400, 7) &&
                        copyTree(repo + QStringLiteral("/tests/fixtures/mdl/project"), root) &&
                        writeDatabase(setup, okPort && port > 0 && port < 65536 ? port : 5000);
        return ok ? 0 : 1;
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
}
