// Renders the base library's dialogs and widgets in German and English to
// PNG files, for a person to look at. Usage: render_base [output folder]
// (default: render_base_out in the current folder).

#include "base/KVAbout.h"
#include "base/KVAboutBox.h"
#include "base/KVColorPickerButton.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVEditComp.h"
#include "base/KVEditRELBox.h"
#include "base/KVEditTOCBox.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVPrinter.h"
#include "base/KVWarnOverwriteDlg.h"
#include "base/KVWarnSystimeDlg.h"
#include "base/KVWarnTOCBox.h"
#include "tests/tools/RenderCheck.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Set once in main before the first render call. It holds no closing slash, so save and
// renderPrintout each add the "/" themselves.
QString outDir;

// The order matters: CutTexts compares each text with the width its widget has at that moment, so
// the window is shown and its events are processed, which runs the layout, before Check measures
// it.
void save(QWidget *w, const QString &name) {
    w->show();
    QApplication::processEvents();
    rendercheck::Check(w, name);
    // By now the findings are stored in the shared state of rendercheck, so a check run can leave
    // without a picture.
    if (rendercheck::CheckOnly()) {
        w->hide();
        return;
    }
    const QString path = outDir + "/" + name + ".png";
    // A failed write is only reported. The exit status does not change, because Finish looks at
    // nothing but the findings.
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
    // The caller may change the same widget and save it again, as renderColorPicker does with its
    // popup, so each save ends with it hidden.
    w->hide();
}

// Asked anew at each call, so the English pass of main writes beside the German files and not over
// them.
QString suffix() { return IsLangEnglish() ? QStringLiteral("_en") : QStringLiteral("_de"); }

void renderMessageBoxes() {
    // The array must not become static: LangText picks the language while the array is built, and
    // a static one would keep the German texts in the English pass.
    const struct {
        const char *name;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        QString text;
    } boxes[] = {
        {"msgbox_confirmation",
         mtConfirmation,
         {mbYes, mbNo},
         LangText("Sollen die neuen Daten jetzt von der Sonde gelesen werden?",
                  "Read the new data from the probe now?")},
        {"msgbox_warning",
         mtWarning,
         {mbOK, mbCancel},
         LangText("Die Verbindung zur Sonde wurde unterbrochen. Bitte prüfen Sie das Kabel und die "
                  "Schnittstelle und wiederholen Sie den Vorgang.",
                  "The connection to the probe was lost. Please check the cable and the port and "
                  "try again.")},
        {"msgbox_error",
         mtError,
         {mbAbort, mbRetry, mbIgnore},
         LangText("Datei kann nicht geschrieben werden:\r\n/home/user/Kelvara/Data/P001/DATA.KDL",
                  "File cannot be written:\r\n/home/user/Kelvara/Data/P001/DATA.KDL")},
        {"msgbox_information", mtInformation, {mbOK}, LangText("Vorgang beendet.", "Operation finished.")},
        {"msgbox_custom",
         mtCustom,
         {mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel},
         LangText("Datei überschreiben?", "Overwrite the file?")},
    };
    for (const auto &b : boxes) {
        // The caller owns the created form; the unique_ptr deletes it before the next box is
        // built.
        std::unique_ptr<TMessageForm> f(CreateMsgDialog(b.text, b.type, b.buttons));
        save(f.get(), QString::fromLatin1(b.name) + suffix());
    }
}

void renderEdits() {
    QWidget w;
    w.setWindowTitle("TKVEdit");
    auto *form = new QFormLayout(&w);
    // addRow puts the field under w, which deletes it with the window, so the returned pointer is
    // good only as long as w lives. The label that addRow makes gets the field as its buddy.
    auto add = [&](const QString &label, TEditTypes t, const QString &text, TEditAlign a = etAlignNone) {
        auto *e = new TKVEdit;
        e->SetEditType(t);
        e->SetColorOnNotFocus(QColor(192, 192, 192));
        e->SetEditAlign(a);
        e->setText(text);
        form->addRow(label, e);
        return e;
    };
    add(LangText("Ganzzahl", "Integer"), etInteger, "-1250", etAlignRight);
    add(LangText("Zahl", "Number"), etFloat, "999.80", etAlignRight);
    add(LangText("Datum", "Date"), etDate, "21.12.2026");
    add(LangText("Zeit", "Time"), etTime, "14:05");
    add(LangText("Text", "Text"), etString, LangText("Messstelle Nord", "Measurement point north"));
    auto *focused = add(LangText("Mit Fokus", "Focused"), etFloat, "12.5", etAlignRight);
    // The width is fixed, and the height is what the rows ask for.
    w.resize(320, w.sizeHint().height());
    // Shown here already so that the focus goes to a field of a visible window; the show in save
    // then finds nothing left to do.
    w.show();
    focused->setFocus();
    save(&w, "edit_fields" + suffix());
}

void renderDialogs() {
    {
        // Each dialog has its own block, so it is destroyed before the next one is built, and each
        // language pass constructs it anew.
        TAboutBox box;
        box.LabelProductMain->setText("Limnoro NG");
        box.LabelProduct->setText("Probe");
        box.LabelVersion->setText("Version 1.0.0 (Build 1)");
        box.setWindowTitle(TextAboutPrefix() + "Limnoro NG Probe");
        save(&box, "about_box" + suffix());
    }
    {
        TKVWarnTOCBoxForm f;
        save(&f, "warn_toc" + suffix());
    }
    {
        TKVEditTOCBoxForm f;
        save(&f, "edit_toc" + suffix());
    }
    {
        TKVEditRELBoxForm f;
        f.EditREL->SetFloat(0.125);
        f.LabelUnit->setText(UnitIDToSymbol(1));
        f.setWindowTitle(SensorIDToName(1));
        save(&f, "edit_rel" + suffix());
    }
    {
        TKVWarnSystimeDlgForm f;
        save(&f, "warn_systime" + suffix());
    }
    {
        TKVWarnOverwriteDlgForm f;
        f.SetPath("/home/user/Kelvara/Export/P001_2026-12-21.txt");
        save(&f, "warn_overwrite" + suffix());
    }
}

void renderColorPicker() {
    QWidget w;
    auto *lay = new QFormLayout(&w);
    auto *curve = new TKVColorPickerButton;
    curve->SetSelectionColor(RGBToColor(0, 0, 255));
    auto *panel = new TKVColorPickerButton;
    panel->SetSelectionColor(RGBToColor(255, 153, 0));
    panel->SetFlat(true);
    auto *captioned = new TKVColorPickerButton;
    captioned->SetCaption(LangText("&Farbe", "&Color"));
    captioned->setFixedSize(70, 26);
    captioned->SetSelectionColor(RGBToColor(0, 128, 0));
    curve->setFixedSize(45, 22);
    panel->setFixedSize(45, 22);
    // From here on w owns the three buttons, which were created without a parent.
    lay->addRow(LangText("Kurvenfarbe", "Curve colour"), curve);
    lay->addRow(LangText("Flach", "Flat"), panel);
    lay->addRow(LangText("Mit Text", "With caption"), captioned);
    save(&w, "color_buttons" + suffix());

    // This button is never shown. Its popup is saved directly, so the selected colour and the size
    // are set by hand below.
    TKVColorPickerButton b;
    b.SetCustomText(LangText("weitere Farben", "More colors"));
    b.SetDefaultText(LangText("Standardfarben", "Default colors"));
    b.SetSelectionColor(RGBToColor(51, 102, 255));
    TColorPopup *p = b.Popup();
    p->SetSelectedColor(b.SelectionColor());
    p->resize(p->WindowRect().size());
    save(p, "color_popup" + suffix());
    p->SetSelectedColor(RGBToColor(210, 210, 210)); // a gray of the custom panel
    // Size is asked for again after the colour has changed, and the height now comes from
    // PopupHeight instead of WindowRect.
    p->resize(p->WindowRect().width(), p->PopupHeight());
    save(p, "color_popup_custom" + suffix());
    TKVColorPickerButton s;
    s.SetShowSystemColors(true);
    // This colour is an index combined with clSystemColor, not a value made by RGBToColor as for
    // the other popups.
    s.Popup()->SetSelectedColor(clSystemColor | 15);
    s.Popup()->resize(s.Popup()->WindowRect().size());
    save(s.Popup(), "color_popup_system" + suffix());
}

// Qt's own file dialog, whose texts come from Qt's translation: German in a
// German session.
void renderFileDialog() {
    // A folder of its own gives the dialog a known content on every machine. It is declared before
    // the dialog, so it is removed only after the dialog is gone.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Data/P001");
    // Opening for writing creates an empty file, and the unnamed QFile closes it at the end of the
    // statement.
    QFile(dir.path() + "/Data/P001/DL00C801.KDL").open(QIODevice::WriteOnly);
    QFileDialog d(nullptr, LangText("Datei öffnen", "Open file"), dir.path() + "/Data/P001");
    // A native dialog would be drawn by the platform, so neither Qt's translated texts nor a
    // usable grab could be expected.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setNameFilters({LangText("Messdaten (*.KDL)", "Measured data (*.KDL)"), TranslateText("Alle Dateien (*.*)")});
    d.resize(640, 400);
    save(&d, "file_dialog" + suffix());
}

// A page in physical units: frame at the margins, a title, a vertical axis
// label and a ruler in centimetres, printed to PDF and rendered to PNG.
void renderPrintout() {
    // A printed page has no widgets to check, and a check run writes no files.
    if (rendercheck::CheckOnly())
        return;
    const QString pdf = outDir + "/printout" + suffix() + ".pdf";
    TKVPrint p;
    // Lengths count in 0.1 mm from here on: a margin of 127 is 12.7 mm, and 100 units are 1 cm.
    p.SetScaling(pscMetric10);
    p.SetMarginLeft(127);
    p.SetMarginTop(127);
    p.SetMarginRight(127);
    p.SetMarginBottom(127);
    p.SetOutputFileName(pdf);
    p.SetTitle("Limnoro NG");
    QFont f("DejaVu Sans Mono");
    f.setPointSize(10);
    p.SetFont(f);
    // When the document cannot be started, the page is left out without a message and the run goes
    // on.
    if (!p.BeginDoc())
        return;
    QPainter *c = p.Canvas();
    c->setPen(QPen(Qt::black, 3));
    // The origin is the inner corner of the margins, so a rectangle from (0, 0) over the whole
    // print size is the frame.
    c->drawRect(0, 0, p.PrintWidth(), p.PrintHeight());
    p.SetFontSize(14);
    c->drawText(QRect(0, 40, p.PrintWidth(), 80), Qt::AlignHCenter,
                LangText("Messstelle Nord - Wasserstand", "Measurement point north - water level"));
    p.SetFontSize(10);
    // Sixteen ticks from x = 150 to x = 1650, the ends of the line drawn below. Every fifth is
    // longer and numbered: cm 5 stands at 650 and reaches down to 360, cm 7 at 850 and only to
    // 330.
    for (int cm = 0; cm <= 15; ++cm) {
        const int x = 150 + cm * 100;
        c->drawLine(x, 300, x, cm % 5 ? 330 : 360);
        if (cm % 5 == 0)
            c->drawText(x - 20, 400, QString::number(cm));
    }
    c->drawLine(150, 300, 1650, 300);
    c->drawText(150, 460, LangText("Lineal in cm (gedruckt in 0,1 mm)", "Ruler in cm (printed in 0.1 mm units)"));
    p.DCTextOut(60, 1400, 90, 9, LangText("Abstich [m]", "Datum [m]"));
    c->drawRect(150, 600, 1500, 800);
    // The PDF is complete only after this call, so it must come before the conversion to PNG.
    p.EndDoc();
    std::printf("%s\n", qPrintable(pdf));
    // The PNG is an extra: without pdftoppm in the search path only the PDF remains. The tool adds
    // ".png" to the given name itself.
    if (!QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QProcess::execute("pdftoppm", {"-r", "60", "-png", "-singlefile", pdf, outDir + "/printout" + suffix()});
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before QApplication is constructed, which loads the platform plugin. A value
    // from the environment wins, so the windows can also be watched on a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removes the flag from argv, so that argv[1] below is the output folder even when the flag
    // came first.
    rendercheck::TakeCheckFlag(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Limnoro NG");
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/render_base_out";
    QDir().mkpath(outDir);
    for (int lang : {kLangGerman, kLangEnglish}) {
        // The language and the translator come before the render calls, because the windows pick
        // their texts while they are built.
        CachedLanguage = lang;
        InstallQtTranslator();
        renderMessageBoxes();
        renderEdits();
        renderDialogs();
        renderColorPicker();
        renderFileDialog();
        renderPrintout();
    }
    // Without the flag, findings are still printed to stderr but the status stays 0.
    return rendercheck::Finish();
}
