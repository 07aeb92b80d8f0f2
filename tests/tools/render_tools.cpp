// Renders the connection tool's window and the calibration tool's window
// (with a drawn probe and its value fields, a probe with eight sensors and
// the error-status states) and settings dialog in German and English to PNG
// files, for a person to look at.
// Usage: render_tools [output folder]

#include "programs/tools/calib/MainUnit.h"
#include "programs/tools/calib/OptionsEnvDlg.h"
#include "programs/tools/connect/MainUnit.h"

#include "base/KVLocalization.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <cstdio>

namespace {

// Handling one event can post others, for example a resize that leads to a new layout and then a
// repaint. Several rounds let such chains run out before a picture is taken.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Neither shows nor hides the window; the caller must have shown it. The path is printed so that
// the person running the tool can find the pictures.
void Save(QWidget *w, const QString &path) {
    Settle();
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

void FillProbe(TKVTarget &t, int aSensors, int aErrStatus) {
    // Starts from an empty target, so nothing that the form loaded before is mixed with the sample
    // sensors.
    t.Clear();
    t.MAIN.iTypeID = 9;
    t.MAIN.iSerialID = 14881;
    t.MAIN.iVersion = 9100;
    t.STATUS.iErrStatus = static_cast<uint8_t>(aErrStatus);
    struct S {
        uint8_t type, id, unit;
        int32_t max;
    };
    const S kinds[] = {{20, 64, 67, 2000}, {21, 48, 51, 50}, {22, 16, 18, 200}, {23, 80, 83, 14}};
    for (int i = 0; i < aSensors; ++i) {
        // The four kinds repeat: with eight sensors, number 4 is of the same kind as number 0 and
        // number 7 of the same kind as number 3.
        const S &k = kinds[i % 4];
        t.InsertSenPrb(k.type, k.id, k.unit, 2, static_cast<uint16_t>(i + 1), 2, 0, 0, 0, 60000, 0, k.max, false);
        // A different value for each sensor: 20000 for the first and 41000 for the eighth. The
        // 16-bit field holds this up to index 15, where it is 65000; index 16 would wrap around.
        // The sensor must have been inserted before Sen(i) is used.
        t.Sen(i)->iValueDig = static_cast<uint16_t>(20000 + 3000 * i);
    }
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        const QString sfx = lang == kLangGerman ? QStringLiteral("de") : QStringLiteral("en");
        {
            Connect::TMainForm f;
            // Replaced before the form is shown, so an error at start does not open a box that
            // holds up the run.
            f.ShowError = [](const QString &) {};
            f.show();
            // FormShow is called by hand with an empty argument list, as if the program had been
            // started without parameters.
            f.FormShow({});
            Save(&f, out + QStringLiteral("/connect-%1.png").arg(sfx));
        }
        {
            Calib::TOptionsEnvDlgForm d;
            d.show();
            Settle();
            // The number of pages is taken from the dialog, so a page added later gets its picture
            // without a change here.
            for (int i = 0; i < d.Pages->count(); ++i) {
                d.Pages->setCurrentIndex(i);
                Save(&d, out + QStringLiteral("/calib-settings-%1-%2.png").arg(sfx).arg(i));
            }
        }
        struct Case {
            const char *name;
            int sensors, err;
        };
        // The last case has -1 sensors and skips the filling, which shows the window as it looks
        // without a probe. A count of 0 would still fill in a probe, only without sensors.
        for (const Case &c : {Case{"probe", 4, 0}, Case{"eight", 8, 0}, Case{"changed", 2, 16}, Case{"fault", 2, 1},
                              Case{"idle", -1, 0}}) {
            // A new window for each case, so no drawing or status of the case before is left over.
            Calib::TMainForm f;
            f.ShowMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return 1; };
            f.show();
            f.FormShow({});
            if (c.sensors >= 0) {
                FillProbe(f.KDL, c.sensors, c.err);
                // The drawing and the status label are refreshed by hand after the data has
                // changed, since the target was filled behind the form's back.
                f.DrawProbe();
                f.SetErrStatusLabel();
            }
            Save(&f, out + QStringLiteral("/calib-%1-%2.png").arg(QString::fromLatin1(c.name), sfx));
        }
    }
    return 0;
}
