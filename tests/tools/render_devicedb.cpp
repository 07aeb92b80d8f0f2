// Renders the device-database windows to PNG files, in German and English:
// render_devicedb <output folder>

#include "base/KVLocalization.h"
#include "devicedb/KVDbsEditAPDlgUnit.h"
#include "devicedb/KVDbsEditDevDlgUnit.h"
#include "devicedb/KVDbsManager.h"
#include "devicedb/KVDbsModule.h"
#include "devicedb/KVDbsSelectDevDlg.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Appends two connections and four devices to a freshly loaded database. The rows live in memory
// only, and the device link is still removed when the function returns.
void fill(TKVDbsModul &db) {
    TClientDataSet *ap = db.APDataSet;
    struct {
        int type;
        const char *ip;
        int port;
        int com;
        const char *info, *loc;
    } aps[] = {
        {3, "192.168.10.20", 502, 0, "Messfeld Nord", "Pumpwerk 3"},
        {0, "", 0, 3, "Labor", "Prüfstand"},
    };
    for (const auto &a : aps) {
        ap->Append();
        ap->FieldByName("AccessType")->SetAsInteger(a.type);
        // Only type 3 has an IP address and a port; the other row leaves them empty and 0 and
        // gives COM port 3 instead.
        ap->FieldByName("AccessTypeStr")->SetAsString(a.type == 3 ? "TCPIP" : "USB");
        ap->FieldByName("AccessIP")->SetAsString(a.ip);
        ap->FieldByName("AccessPort")->SetAsInteger(a.port);
        ap->FieldByName("AccessCOMPort")->SetAsInteger(a.com);
        ap->FieldByName("Information")->SetAsString(QString::fromUtf8(a.info));
        ap->FieldByName("Location")->SetAsString(QString::fromUtf8(a.loc));
        ap->Post();
    }
    // The devices below name the access points 1, 2 and 3, so the link is taken off before they
    // are appended, as they do not all belong to one connection.
    db.RemoveDeviceLink();
    struct {
        int type;
        const char *code;
        int serial;
        const char *desc, *info;
        int point, kind;
    } devs[] = {
        {1, "KVL10", 1234, "Brunnen 7, 10 m", "Messfeld Nord", 2, 3},
        {58, "MDL00", 77, "Logger Halle", "Pumpwerk", 2, 3},
        {8, "KVP00", 4711, "Kompaktsonde Reserve", "", 1, 0},
        {9, "KVP10", 305, "Pellam Labor", "Kalibrierung", 3, 0},
    };
    // The access points are plain numbers, not read back from the connections appended above.
    // Adding or moving a row there can change which connection a device belongs to, and its kind
    // must then still match the connection's type.
    for (const auto &d : devs) {
        TClientDataSet *dev = db.DEVDataSet;
        dev->Append();
        dev->FieldByName("TypeID")->SetAsInteger(d.type);
        dev->FieldByName("TypeIDStr")->SetAsString(d.code);
        dev->FieldByName("SerialID")->SetAsInteger(d.serial);
        dev->FieldByName("Description")->SetAsString(QString::fromUtf8(d.desc));
        dev->FieldByName("Information")->SetAsString(QString::fromUtf8(d.info));
        dev->FieldByName("AccessPoint")->SetAsInteger(d.point);
        dev->FieldByName("AccessType")->SetAsInteger(d.kind);
        dev->Post();
    }
}

// Takes the full path with language and ending; findings are named by the base name, so
// "out/edit_ap_de.png" reports as "edit_ap_de". The widget stays shown, as the manager window is
// saved three times with its state changed in between.
void save(QWidget *w, const QString &file) {
    w->show();
    QApplication::processEvents();
    rendercheck::Check(w, QFileInfo(file).completeBaseName());
    if (rendercheck::CheckOnly())
        return;
    w->grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Taken out first, so that argv[1] can only be the output folder. Without one, the pictures go
    // straight into the current folder.
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        InstallQtTranslator();
        const QString sfx = lang == kLangEnglish ? "_en.png" : "_de.png";
        // A new empty folder and a new module for each language, so the second pass does not add
        // its rows to those of the first. The module is declared later and so is destroyed before
        // its folder.
        QTemporaryDir tmp;
        TKVDbsModul db;
        db.LoadFromFile(tmp.path() + "/");
        fill(db);
        {
            TKVDbsManagerForm m(nullptr, &db);
            save(&m, out + "/manager_devices" + sfx);
            // The check skips controls on a hidden page, so the connections page is covered only
            // by the two saves that follow this switch.
            m.Pages->setCurrentIndex(1);
            // The window is led through the data set: moving the current record changes the
            // connection it has to show.
            db.APDataSet->SetRecNo(2);
            save(&m, out + "/manager_connections" + sfx);
            db.APDataSet->SetRecNo(1);
            save(&m, out + "/manager_connections_local" + sfx);
        }
        {
            TKVDbsEditAPDlgForm d;
            // These are the two connections of fill again, but here the COM port comes before the
            // TCP port: (3, 0, 502) for the network one, (0, 3, 0) for the local one below.
            d.SetDataForEdit(3, 0, 502, "192.168.10.20", "Messfeld Nord", "Pumpwerk 3", "");
            save(&d, out + "/edit_ap" + sfx);
        }
        {
            TKVDbsEditAPDlgForm d;
            d.SetDataForEdit(0, 3, 0, "", "Labor", QString::fromUtf8("Prüfstand"), "");
            save(&d, out + "/edit_ap_local" + sfx);
        }
        {
            TKVDbsEditDevDlgForm d;
            d.SetData(false, 1, 1234, "Brunnen 7, 10 m", "Messfeld Nord");
            save(&d, out + "/edit_dev" + sfx);
        }
        {
            TKVDbsEditDevDlgForm d;
            d.SetData(true, 0, 0, "", "");
            save(&d, out + "/edit_dev_new" + sfx);
        }
        {
            // The dialog is to offer devices of all connections, so the list must not be tied to
            // the current one.
            db.RemoveDeviceLink();
            TKVDbsSelectDevDlgForm d(nullptr, &db);
            d.Bind(db.DEVDataSource);
            // "Labor [USB] (COM3)" is written out by hand after the second connection in fill;
            // change both together.
            d.SetData(LangText("Zuweisung an ", "Assignment to ") + "Labor [USB] (COM3)",
                      LangText("Bitte wählen sie eine oder mehrere Sonden/Datenlogger aus der Liste.",
                               "Please select one or more probes/data loggers from the list."),
                      LangText("Sonde/Datenlogger zuweisen", "Assign probe/data logger"), true, true);
            save(&d, out + "/select" + sfx);
        }
        // The demo rows are given up, not saved, before the module goes out of scope.
        db.APDataSet->Discard();
        db.DEVDataSet->Discard();
    }
    return rendercheck::Finish();
}
