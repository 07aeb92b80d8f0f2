// Renders the hub's setup form (every page), the conversion format editor
// (its three tabs, on a format with header lines and a data line) and every
// page of both variable wizards in German and English to PNG files, for a
// person to look at.
// Usage: render_hub_setup [--check-mnemonics] [output folder]

#include "programs/hub/CnvEditDlg.h"
#include "programs/hub/CnvEditHeaderDlg.h"
#include "programs/hub/CnvEditListDlg.h"
#include "programs/hub/MainSetup.h"
#include "tests/tools/RenderCheck.h"

#include "base/KVCnvIniFile.h"
#include "base/KVLocalization.h"
#include "base/KVStyles.h"
#include "device/KVCtrl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace ManagerNG;

namespace {

// Prepares a complete small environment in a temporary folder, with projects, a style, a control
// table and a conversion format, and then shows the forms on top of it. The files are written
// once, before the language loop, and both passes read the same ones. Within a pass the setup
// form, the format editor and the wizards follow each other, each switched from page to page by
// code. Save calls Settle before every grab; it processes events several times because handling
// one event can post others.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The caller passes the complete path with language suffix and extension. The same text names the
// window in the check, and in check-only mode nothing is written.
void Save(QWidget *w, const QString &path) {
    Settle();
    rendercheck::Check(w, path);
    if (rendercheck::CheckOnly())
        return;
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// Builds one format element with a blank as fill character and precision 2. Only types 49 and 50
// get a format text: Elem(49, ...) carries "dd.mm.yyyy", Elem(50, ...) "hh:nn:ss", and any other
// type an empty one.
TCnvElem Elem(int aType, const char *aText, const char *aOutput, int aLen = 0) {
    TCnvElem e;
    e.iType = aType;
    e.sText = QString::fromUtf8(aText);
    e.sOutput = QString::fromUtf8(aOutput);
    e.iLen = aLen;
    e.sFill = QStringLiteral(" ");
    e.iPrec = 2;
    e.sFormat = aType == 49 ? QStringLiteral("dd.mm.yyyy") : aType == 50 ? QStringLiteral("hh:nn:ss") : QString();
    return e;
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTemporaryDir work;
    const QString root = work.path() + QStringLiteral("/");
    // Settings of a throw-away home: nothing of the user's is read or written.
    qputenv("HOME", work.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral(".config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral(".local/share")).toLocal8Bit());
    TKVEnv env;
    // Pairs each folder member with its name below root, so that the loop sets the path and
    // creates the folder from one entry: sPathSetup becomes root plus "Setup/". A new folder needs
    // just one more row.
    const struct {
        QString TKVEnv::*Field;
        const char *Name;
    } folders[] = {{&TKVEnv::sPathSetup, "Setup/"},
                   {&TKVEnv::sPathData, "Data/"},
                   {&TKVEnv::sPathTemp, "Temp/"},
                   {&TKVEnv::sPathAscii, "Text/"},
                   {&TKVEnv::sPathStyles, "Styles/"}};
    for (const auto &f : folders) {
        env.*f.Field = root + QString::fromLatin1(f.Name);
        QDir().mkpath(env.*f.Field);
    }
    // Unlike the folders above, these two do not lie below root, and nothing is created for them
    // here.
    env.sPathExeProbes = QStringLiteral("/usr/lib/limnoro/LimnoroNG.Probe");
    env.sPathExeTextEditor = QStringLiteral("xdg-open");
    env.ProjectList.Add(TKVEnvProjectListItem{QStringLiteral("default"), env.sPathData, QString()});
    env.ProjectList.Add(TKVEnvProjectListItem{QStringLiteral("Brunnen Nord"), root + QStringLiteral("Nord/"),
                                              QStringLiteral("Pumpversuch 2024")});
    // Must come after HOME and the XDG variables are redirected, so that the list is stored in the
    // temporary home.
    env.WriteProjectListToRegistry();
    {
        // The enclosing block ends the life of the file object, which flushes and closes the file
        // before TKVStyles is created below.
        QFile f(env.sPathStyles + QStringLiteral("slate.qss"));
        f.open(QIODevice::WriteOnly);
        f.write("/* Name: Slate\n   Author: Kelvara */\nQWidget { color: #223344; }\n");
    }
    TKVCtrlTable table;
    table.sName = QStringLiteral("Pumpversuch");
    table.sNameLong = QStringLiteral("Stufenpumpversuch");
    table.AddItem(TKVCtrlTableItem());
    table.WriteToJSONFile(env.sPathSetup + QStringLiteral("pumpversuch.kvxtab.json"));
    // Each inner list is one header line: the first joins a fixed text and an element of type 97,
    // the second is a single text.
    const TCnvRowList rows = {{Elem(32, "Messstelle: ", "Text \"Messstelle: \""), Elem(97, "", "Name der Messstelle")},
                              {Elem(32, "Datum;Zeit;Pegel", "Text \"Datum;Zeit;Pegel\"")}};
    // The data line alternates values and separators: date, semicolon, time, comma, level. Only
    // the level has a length, 8.
    const TCnvElemList list = {Elem(49, "", "Datum der Messung"), Elem(16, ";", "Trennzeichen ;"),
                               Elem(50, "", "Zeit der Messung"), Elem(16, ",", "Trennzeichen ,"),
                               Elem(64, "", "Pegelstand (Pegel über Sensor) [m]", 8)};
    const QString lfw = env.sPathSetup + QStringLiteral("PEGEL.LFW");
    // Must be written before the loop, as the editor reads this file in both passes.
    TKVCnvIniFile().SaveToFile(lfw, QStringLiteral("Pegel und Zeit"), 0, rows, list);

    TKVStyles styles;
    for (int lang : {kLangGerman, kLangEnglish}) {
        // The language is set twice, as stored setting and as cached value, before any form of
        // this pass is created.
        WriteLanguageSetting(lang == kLangEnglish ? 1 : 0);
        CachedLanguage = lang;
        InstallQtTranslator();
        const QString suffix = lang == kLangGerman ? QStringLiteral("_de") : QStringLiteral("_en");
        {
            TMainSetupForm f(env, styles);
            f.show();
            for (int page = 0; page < kNumOfSetupPages; ++page) {
                f.ShowPage(page);
                // arg works on the literal alone, before the folder is joined to it, so a percent
                // sign in the output folder's name stays untouched.
                Save(&f, out + QStringLiteral("/hub_setup_%1").arg(page) + suffix + QStringLiteral(".png"));
            }
        }
        {
            TCnvEditDlgForm e;
            e.ReadFromFile(lfw);
            e.FileName = lfw;
            e.setWindowTitle(LangText(QStringLiteral("Konvertierungsformat bearbeiten [PEGEL.LFW]"),
                                      QStringLiteral("Edit conversion format [PEGEL.LFW]")));
            e.show();
            // The number of tabs is fixed here, unlike the setup pages, which follow
            // kNumOfSetupPages; a new tab needs a change of this limit.
            for (int tab = 0; tab < 3; ++tab) {
                e.Tabs->setCurrentIndex(tab);
                Save(&e, out + QStringLiteral("/hub_cnvedit_%1").arg(tab) + suffix + QStringLiteral(".png"));
            }
        }
        // Each wizard: the variable list, then the page of every kind.
        TCnvEditHeaderDlgForm header;
        TCnvEditListDlgForm data;
        // Eight codes for each wizard, so with the list page each gives nine pictures per
        // language. The pointers refer to the two forms above, which live until the end of the
        // pass.
        const struct {
            TCnvVarWizard *Wizard;
            const char *Name;
            std::vector<int> Codes;
        } wizards[] = {{&header, "header", {32, 96, 99, 101, 104, 112, 114, 129}},
                       {&data, "list", {16, 32, 49, 50, 51, 64, 65, 80}}};
        for (const auto &w : wizards) {
            w.Wizard->CnvData = TCnvElem();
            w.Wizard->Fill();
            w.Wizard->show();
            Save(w.Wizard, out + QStringLiteral("/hub_wizard_%1_vars").arg(QString::fromLatin1(w.Name)) + suffix +
                               QStringLiteral(".png"));
            for (int code : w.Codes) {
                // Next has left the variable list for the page of the previous code, so each turn
                // fills the wizard again before it selects a row. For the header wizard and code
                // 96 the German result is hub_wizard_header_96_de.png.
                w.Wizard->Fill();
                w.Wizard->ListVars->setCurrentRow(w.Wizard->IndexOfCode(code));
                w.Wizard->Next();
                Save(w.Wizard, out + QStringLiteral("/hub_wizard_%1_%2").arg(QString::fromLatin1(w.Name)).arg(code) +
                                   suffix + QStringLiteral(".png"));
            }
            w.Wizard->hide();
        }
    }
    return rendercheck::Finish();
}
