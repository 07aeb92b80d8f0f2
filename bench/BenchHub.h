#pragma once
// The hub in the benchmarks: a project of probe recordings as the project
// tree keeps them, and a private settings folder that names a project as
// the active one (a known user, no welcome dialogs), so the hub starts
// into its main window with that project open.

#include "base/KVEnv.h"
#include "bench/BenchChild.h"
#include "programs/hub/OptionsEnv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace bench {

inline constexpr int kHubDevices = 500; // at most this many device folders
inline constexpr int kHubRecSize = 12;
inline constexpr int kHubRecordsPerFile = 64;

// Writes aRecordings recordings below aRoot (ending with "/"), 20 per
// device folder: L/L<serial>/AL<serial><rec>.DEV with its data file
// <rec>/DL<serial><rec>.KDL. The written files are added to aFiles.
inline void MakeHubProject(const QString &aRoot, int aRecordings, QStringList *aFiles = nullptr) {
    auto hex = [](int aValue, int aDigits) {
        return QStringLiteral("%1").arg(aValue, aDigits, 16, QLatin1Char('0')).toUpper();
    };
    auto write = [aFiles](const QString &aPath, const QByteArray &aBytes) {
        QFile f(aPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(aBytes);
        if (aFiles)
            *aFiles << aPath;
    };
    const int devices = std::max(1, std::min(kHubDevices, aRecordings / 20));
    QByteArray header(512, '\0');
    header.replace(0, 3, "KDL");
    header[10] = char(kHubRecSize);
    header.replace(64, 5, "FELD1");
    header.replace(96, 7, "PEGEL 1");
    header.replace(128, 4, "AUFZ");
    QByteArray data(kHubRecSize * kHubRecordsPerFile, '\x11');
    for (int r = 0; r < kHubRecordsPerFile; ++r) {
        const uint32_t t = 0x30000000u + uint32_t(r) * 60;
        for (int b = 0; b < 4; ++b)
            data[r * kHubRecSize + b] = char(t >> (8 * b));
    }
    for (int i = 0; i < aRecordings; ++i) {
        const int dev = i % devices + 1, rec = i / devices + 1;
        const QString serial = hex(dev, 4), counter = hex(rec, 2);
        const QString devFolder = aRoot + QStringLiteral("L/L") + serial + QLatin1Char('/');
        QDir().mkpath(devFolder + counter);
        header.replace(96, 7, QByteArray("PEGEL ") + char('0' + i % 10));
        write(devFolder + QStringLiteral("AL") + serial + counter + QStringLiteral(".DEV"), header);
        write(devFolder + counter + QStringLiteral("/DL") + serial + counter + QStringLiteral(".KDL"), data);
    }
}

// A home aHome with its settings folder, naming aProject as the active
// project of the hub; false when the settings could not be written.
inline bool MakeHubSettings(const QString &aHome, const QString &aProject) {
    QDir().mkpath(aHome + QStringLiteral("/config"));
    QDir().mkpath(aProject);
    const Measured m = InChild([&] {
        ::setenv("HOME", QFile::encodeName(aHome).constData(), 1);
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(aHome + QStringLiteral("/config")).constData(), 1);
        int argc = 1;
        char arg0[] = "bench";
        char *argv[] = {arg0, nullptr};
        QCoreApplication app(argc, argv);
        TKVEnv env;
        env.ActiveProject.sName = QStringLiteral("BENCH");
        env.ActiveProject.sPath = aProject;
        env.WriteActiveProjectToRegistry();
        ManagerNG::TOptionsEnv o;
        o.SetDefaults();
        o.sUserID = QStringLiteral("KV");
        o.bShowWelcomePrjDlg = false;
        o.bShowWelcomeIdDlg = false;
        o.Save();
    });
    return m.ok;
}

} // namespace bench
