#pragma once
// The editor of one user-defined conversion format (".LFW" in the setup
// folder): its header lines, each a sequence of elements, and the data line
// written once per record, with a preview of what the format makes of a
// built-in sample recording.

#include "base/KVCnvIniFile.h"
#include "base/KVDialogForm.h"
#include "base/KVTime.h"

#include <functional>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ManagerNG {

class TCnvEditHeaderDlgForm;
class TCnvEditListDlgForm;
class TCnvVarWizard;

// The text one element gives in the preview's data line aLine (0-4), or in
// a header line; aNow is the time of the last sample record.
QString CnvPreviewText(const TCnvElem &aElem, int aLine, int32_t aComma, TDateTime aNow);
// The preview: one line per header line, five data lines when the data
// line has elements, then "...".
QStringList CnvPreviewLines(const TCnvRowList &aRows, const TCnvElemList &aList, int32_t aComma, TDateTime aNow);
// The file a new format goes to: the chosen one, with ".LFW" when it has no
// extension; empty when nothing was chosen or, after the error box, when the
// file exists (a new format never overwrites one).
QString CnvNewFormatFile(const QString &aChosen);
// The current local time as a day count.
TDateTime CnvNow();

class TCnvEditDlgForm : public TKVDialogForm {
public:
    explicit TCnvEditDlgForm(QWidget *aOwner = nullptr);

    TCnvRowList ListOfRows;
    TCnvElemList ListOfListItems;
    QString FileName; // full path; empty until the format has a file
    QString Name;     // the name saved last
    QString Path;     // folder offered for the first save
    bool IsRead = false;
    bool IsChanged = false;

    TCnvEditHeaderDlgForm *HeaderDlg;
    TCnvEditListDlgForm *ListDlg;

    QLineEdit *EditName;
    QTabWidget *Tabs;
    QListWidget *ListLines, *ListContent, *ListColumns;
    QPushButton *BtnLineNew, *BtnLineDel, *BtnLineUp, *BtnLineDown;
    QPushButton *BtnElemNew, *BtnElemEdit, *BtnElemDel, *BtnElemUp, *BtnElemDown;
    QPushButton *BtnColNew, *BtnColEdit, *BtnColDel, *BtnColUp, *BtnColDown;
    QRadioButton *RadioComma[2], *RadioPeriod[2];
    QPlainTextEdit *MemoPreview;
    QPushButton *BtnCancel, *BtnSave, *BtnOK;

    // Asks for the file of a new format, starting in the folder; empty when
    // cancelled. A save dialog unless replaced (tests).
    std::function<QString(const QString &aFolder)> OnSaveFileName;
    // The time of the preview's last sample; now unless replaced (tests).
    std::function<TDateTime()> OnNow;

    // Reads a format file; errors go to the error box.
    bool ReadFromFile(const QString &APath);
    // A new format: no file, nothing in it.
    void NewFormat();
    // Writes the format (asking for a file the first time); true when written.
    bool SaveToFile();
    int32_t Comma() const;
    // What showing does: lists, buttons and preview from the format.
    void Prepare();
    void DrawPreview();
    void SetTexts();

    void reject() override;
    void done(int aResult) override;

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void changed(bool aPreview = true);
    void showLine(int aLine);
    void drawColumns(int aSelect);
    void enableLineButtons();
    void enableElemButtons();
    void enableColButtons();
    bool runWizard(TCnvVarWizard *aWizard, TCnvElem &aElem, bool aNew);
    void newElem(bool aList);
    void editElem(bool aList);
    void deleteElem(bool aList);
    void moveElem(bool aList, int aBy);
    void moveLine(int aBy);
    void okClicked();

    QButtonGroup *commaGroups_[2];
};

} // namespace ManagerNG
