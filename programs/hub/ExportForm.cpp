/*
 * Copies the files of a list of recordings into a target folder or packs them into one ZIP
 * archive. SetData() hands over the recordings, each show resets the targets to the defaults, and
 * BtnExportClick() runs the export in the GUI thread. Both ways go through ExportRecordingFiles();
 * the archive way points it at a temporary folder and then packs that folder. Recordings without a
 * device file do not stop the export; they are gathered in TExportResult and named in the closing
 * message.
 */
#include "programs/hub/ExportForm.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "conversion/KVInsNewFiles.h"
#include "platform/KVDurableFiles.h"
#include "platform/KVZip.h"
#include "programs/hub/TransferParts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cerrno>

namespace ManagerNG {

namespace {

constexpr const char *kDefaultArchive = "export.zip";

// The literals are UTF-8 because of the umlauts. Both texts go to LangText() at each call, so
// translate() has to run again for the captions to follow a changed language.
QString L(const char *aGerman, const char *aEnglish) {
    return LangText(QString::fromUtf8(aGerman), QString::fromUtf8(aEnglish));
}

} // namespace

// Carries on past missing files, so one bad entry does not cost the rest. Example: the device file
// of a recording is gone but its ".KDL" and ".LOG" files exist; its name goes into MissingDevFiles
// and Copied still grows by 2.
TExportResult ExportRecordingFiles(const QString &aProject, const QStringList &aDevNames, const QString &aFolder,
                                   const std::function<void(int)> &aProgress) {
    TExportResult result;
    QString folder = aFolder;
    IncludeBackslash(folder);
    for (int i = 0; i < aDevNames.size(); ++i) {
        const QString &name = aDevNames[i];
        if (!TKVInsNewFiles::IsImportDevName(name)) {
            result.MissingDevFiles << name;
        } else {
            const QString dev = ResolvePathNoCase(DevPathOfFileName(aProject, name));
            if (!QFileInfo(dev).isFile())
                result.MissingDevFiles << name;
            QStringList files;
            if (QFileInfo(dev).isFile())
                files << dev;
            for (const QString &rec : {ToKDLFileName(name), ToMDLFileName(name), ToLOGFileName(name)})
                files << ResolvePathNoCase(RecPathOfFileName(aProject, rec));
            for (const QString &f : files) {
                if (!QFileInfo(f).isFile())
                    continue;
                // A file already there is replaced whole or stays as it was.
                CopyFileReplace(f, folder + QFileInfo(f).fileName());
                ++result.Copied;
            }
        }
        // Called for refused names too, so the index runs from 0 to size - 1 without gaps.
        if (aProgress)
            aProgress(i);
    }
    return result;
}

// The division cuts down and the result is capped: position 50 of 200 gives 25, 199 of 200 gives
// 99, and 300 of 200 would be 150 but returns 100.
int EntryPercent(int64_t aPosition, int64_t aSize) {
    if (aSize <= 0)
        return 100;
    return int(std::min<int64_t>(100, aPosition * 100 / aSize));
}

// Builds the widgets, then wires them; translate() comes last because it sets texts on widgets
// that must exist by then.
TExportForm::TExportForm(TKVEnv &aEnv, QWidget *aParent) : TKVDialogForm(aParent), env_(aEnv) {
    setObjectName(QStringLiteral("ExportForm"));
    auto *outer = new QVBoxLayout(this);
    const TPathChoice folder = AddPathChoice(this, outer, QStringLiteral("RadioExportToDir"),
                                             QStringLiteral("MemoPathDST"), QStringLiteral("BtnDstPath"));
    RadioExportToDir = folder.Radio;
    MemoPathDST = folder.Memo;
    BtnDstPath = folder.Button;
    const TPathChoice zip = AddPathChoice(this, outer, QStringLiteral("RadioExportToZIP"),
                                          QStringLiteral("MemoFileDst"), QStringLiteral("BtnDstFile"));
    RadioExportToZIP = zip.Radio;
    MemoFileDst = zip.Memo;
    BtnDstFile = zip.Button;
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    outer->addSpacing(6);
    outer->addWidget(ProgressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnExport = new QPushButton(this);
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    BtnCancel = AddResultButton(QString(), mrCancel, QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnExport);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);

    // Each browse button follows its own radio button. The signal comes on a change alone, so
    // ResetForShow() sets both states itself.
    connect(RadioExportToDir, &QRadioButton::toggled, BtnDstPath, &QWidget::setEnabled);
    connect(RadioExportToZIP, &QRadioButton::toggled, BtnDstFile, &QWidget::setEnabled);
    connect(BtnDstPath, &QPushButton::clicked, this, [this] {
        const QString title =
            L("Zielverzeichnis für exportierte Messdaten", "Target directory for exported measurement data");
        const QString chosen = OnChooseFolder ? OnChooseFolder(title, env_.sPathExport)
                                              : QFileDialog::getExistingDirectory(this, title, env_.sPathExport);
        if (chosen.isEmpty())
            return;
        TargetFolder = chosen;
        IncludeBackslash(TargetFolder);
        MemoPathDST->setPlainText(QDir::toNativeSeparators(TargetFolder));
    });
    connect(BtnDstFile, &QPushButton::clicked, this, [this] {
        QString chosen;
        if (OnChooseFile) {
            chosen = OnChooseFile(env_.sPathExport);
        } else {
            QFileDialog dlg(this, L("Messdaten Export in ZIP Datei", "Export measurement data to ZIP file"),
                            env_.sPathExport, L("ZIP Dateien", "ZIP files") + QStringLiteral(" (*.zip)"));
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setDefaultSuffix(QStringLiteral("zip"));
            dlg.setLabelText(QFileDialog::Accept, L("&Übernehmen", "&Apply"));
            dlg.selectFile(env_.sPathExport + QLatin1String(kDefaultArchive));
            if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
                chosen = dlg.selectedFiles().first();
        }
        if (chosen.isEmpty())
            return;
        // ResetForShow() puts TargetArchive back to the default but leaves ExportPath, which so
        // keeps the last choice across shows.
        TargetArchive = ExportPath = chosen;
        MemoFileDst->setPlainText(QDir::toNativeSeparators(chosen));
    });
    connect(BtnExport, &QPushButton::clicked, this, &TExportForm::BtnExportClick);
    translate();
}

void TExportForm::translate() {
    RadioExportToDir->setText(L("&Dateien in Zielverzeichnis exportieren", "&Export files to target directory"));
    RadioExportToZIP->setText(L("Export in &ZIP Datei", "Export to &ZIP file"));
    BtnDstPath->setToolTip(L("Zielverzeichnis neu einstellen", "Set target directory"));
    // "&Export" would share Alt+E with the folder choice.
    BtnExport->setText(L("&Exportieren", "E&xport"));
    BtnCancel->setText(L("Abbruch", "Cancel"));
}

// Takes a copy of the list. ResetForShow() leaves list and title alone, so the data can be set
// before the dialog is shown.
void TExportForm::SetData(const std::vector<TRecordingItem> &aList) {
    ExportList = aList;
    translate();
    setWindowTitle((ExportList.size() == 1 ? L("Export von %1 Aufzeichnung", "Export of %1 recording")
                                           : L("Export von %1 Aufzeichnungen", "Export of %1 recordings"))
                       .arg(ExportList.size()));
}

// Brings back the start state: folder export, default targets, empty bar. The buttons are set by
// hand because setChecked(true) on a radio button that is checked already emits no toggled signal.
void TExportForm::ResetForShow() {
    translate();
    RadioExportToDir->setChecked(true);
    BtnDstPath->setEnabled(true);
    BtnDstFile->setEnabled(false);
    TargetFolder = env_.sPathExport;
    MemoPathDST->setPlainText(QDir::toNativeSeparators(TargetFolder));
    TargetArchive = env_.sPathExport + QLatin1String(kDefaultArchive);
    MemoFileDst->setPlainText(QDir::toNativeSeparators(TargetArchive));
    PreviousFilename.clear();
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
}

void TExportForm::showEvent(QShowEvent *aEvent) {
    ResetForShow();
    TKVDialogForm::showEvent(aEvent);
    KeepOnScreen(this);
}

void TExportForm::message(const QString &aText, TMsgDlgType aType) {
    if (OnMessage)
        OnMessage(aText, aType);
    else
        ShowMsgDlg(aText, aType, {mbOK});
}

QStringList TExportForm::devNames() const {
    QStringList names;
    for (const TRecordingItem &it : ExportList)
        names << it.FileName;
    return names;
}

void TExportForm::reportDone(const TExportResult &aResult) {
    if (aResult.MissingDevFiles.isEmpty()) {
        message(L("Export erfolgreich abgeschlossen.", "Export completed successfully."), mtInformation);
        return;
    }
    message(L("Export abgeschlossen. Die Gerätedatei dieser Aufzeichnungen fehlt, sie wurden nicht vollständig "
              "exportiert:",
              "Export completed. The device file of these recordings is missing; they were not exported "
              "completely:") +
                QStringLiteral("\r\n") + aResult.MissingDevFiles.join(QStringLiteral("\r\n")),
            mtWarning);
}

// For an archive the bar runs in two phases, first over the recordings while copying and then once
// per entry while packing.
void TExportForm::BtnExportClick() {
    const QStringList names = devNames();
    // The bar counts item indexes: five recordings give 0 to 4, and index 4 fills it. One
    // recording or none gives 0 to 0, which Qt shows as a busy indicator.
    ProgressBar->setRange(0, std::max<int>(0, int(names.size()) - 1));
    ProgressBar->setValue(0);
    const auto progress = [this](int i) {
        ProgressBar->setValue(i);
        QApplication::processEvents();
    };
    const QString project = env_.ActiveProject.sPath;
    try {
        if (RadioExportToZIP->isChecked()) {
            // A folder of its own for every archive export, removed in every
            // outcome; those of exports that were killed go with the next one.
            kvplatform::TKVWorkFolder temp;
            if (!temp.Create(env_.sPathTemp, QStringLiteral("tmpexport.")))
                throw EInOutError(kIOPathNotFound, env_.sPathTemp, temp.ErrorString());
            // The work folder lives as long as temp, so ExportTempPath is valid just inside this
            // block and is cleared on each way out, in the handlers as well.
            ExportTempPath = temp.Path() + QLatin1Char('/');
            const TExportResult result = ExportRecordingFiles(project, names, ExportTempPath, progress);
            QDir().mkpath(QFileInfo(TargetArchive).path());
            // Declared after temp and so destroyed before it: the writer is gone before the folder
            // it packs is removed.
            kvplatform::TKVZipWriter zip(TargetArchive);
            zip.OnProgress = [this](const QString &aName, int64_t aPos, int64_t aSize) {
                // The first call for an entry sets the bar to 0 of 100, which also replaces the
                // range of the copy phase; later calls for the same name show its percentage.
                if (aName != PreviousFilename) {
                    PreviousFilename = aName;
                    ProgressBar->setRange(0, 100);
                    ProgressBar->setValue(0);
                } else {
                    ProgressBar->setValue(EntryPercent(aPos, aSize));
                }
                QApplication::processEvents();
            };
            zip.AddFolder(ExportTempPath);
            zip.Close();
            ExportTempPath.clear();
            reportDone(result);
        } else {
            // A target folder that cannot be made ends the dialog at once; nothing has been copied
            // by then.
            if (!QDir().mkpath(TargetFolder)) {
                message(L("Fehler beim Export.", "Error during export."), mtError);
                done(mrOk);
                return;
            }
            reportDone(ExportRecordingFiles(project, names, TargetFolder, progress));
        }
    } catch (const EKVFileError &e) {
        // A failed copy: the dialog stays open.
        ExportTempPath.clear();
        message(e.Message, mtError);
        return;
    } catch (const std::exception &e) {
        // Unlike the handler above, this one goes on to done(mrOk), so the dialog closes after the
        // message.
        ExportTempPath.clear();
        message(QString::fromUtf8(e.what()), mtError);
    }
    done(mrOk);
}

} // namespace ManagerNG
