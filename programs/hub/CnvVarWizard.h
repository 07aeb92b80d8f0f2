#pragma once
// The step dialog both variable wizards of the conversion format editor are
// built on: page 1 lists the variables, Next opens the page of the chosen
// one (text, value, date, time, datum texts or separator), OK builds the
// element from the page's controls. Each wizard brings its own table of
// variables; the codes it writes are the element types the user-format
// converter reads.

#include "base/KVCnvElem.h"
#include "base/KVDialogForm.h"

#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace ManagerNG {

enum class TCnvVarPage { Text = 1, Value, Date, Time, Datum, Separator };

// Unit lists of the value page: a sensor's unit group, the time units, or none.
inline constexpr int kNoUnits = 0;
inline constexpr int kTimeUnits = -1;

// One variable of a wizard's list.
struct TCnvVarDef {
    int Code;
    const char *German, *English; // list item
    TCnvVarPage Page;
    const char *OutGerman, *OutEnglish;   // display text; "%s" takes the unit symbol
    const char *HeadGerman, *HeadEnglish; // heading of the value page; "": the display text without its unit
    int UnitGroup = kNoUnits;
    bool Sensor = false, Prec = false, AltText = false;
    // Defaults put into the controls when the variable is chosen anew.
    bool HasDefaults = false;
    const char *DefAltGerman = "", *DefAltEnglish = "";
    int DefSensor = 0, DefUnitPos = 0, DefLen = 0, DefPrec = 0;
    int FixedUnit = -1;    // stored as iUnit whatever the controls show
    bool NoSensor = false; // iSensor := 0
};

// A typed width never exceeds what the converters fill.
int CnvMaxWidth();
inline constexpr int kMaxFillLength = 16;
inline constexpr int kMaxPrecision = 10;

class TCnvVarWizard : public TKVDialogForm {
public:
    TCnvVarWizard(const std::vector<TCnvVarDef> &aVars, bool aIsList, QWidget *aOwner);

    // The element the wizard edits; kept between uses.
    TCnvElem CnvData;
    int EditIndex = -1;

    // Page 1 with the variable of CnvData (the first for an unknown code),
    // the controls filled from CnvData.
    void Fill();
    // Next (or a double click): the chosen variable's page.
    void Next();
    void Back();
    // OK: CnvData from the controls.
    void Build();
    const std::vector<TCnvVarDef> &Vars() const { return vars_; }
    int IndexOfCode(int aCode) const;
    void SetTexts();

    QStackedWidget *Pages;
    QListWidget *ListVars;
    QLabel *LabelSelect, *LabelHeading, *LabelTextCount, *LabelDateNote, *LabelTimeNote;
    QLineEdit *EditText, *EditFill, *EditAltText, *EditDate, *EditTime, *EditDateAlt, *EditTimeAlt, *EditDatumYes,
        *EditDatumNo, *EditOther;
    QSpinBox *SpinLen, *SpinPrec;
    QComboBox *ComboUnit, *ComboSensor;
    QRadioButton *RadioLeft, *RadioRight;
    QButtonGroup *GroupSeparator;
    std::vector<QRadioButton *> RadioSeparators; // the ten characters, then "other"
    QPushButton *BtnBack, *BtnNext, *BtnOK, *BtnCancel;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void done(int aResult) override;

private:
    QWidget *valuePage();
    void showValueControls(const TCnvVarDef &aDef);
    void fillUnits(const TCnvVarDef &aDef);
    void putDefaults(const TCnvVarDef &aDef);
    int unitId(const TCnvVarDef &aDef) const;
    QString outputText(const TCnvVarDef &aDef, int aUnitId) const;

    std::vector<TCnvVarDef> vars_;
    bool isList_;
    QLabel *labelLen_, *labelPrec_, *labelFill_, *labelAlt_, *labelUnit_, *labelSensor_, *labelAlign_;
    QLabel *labelText_, *labelDate_, *labelTime_, *labelDateAlt_, *labelTimeAlt_, *labelDatumYes_, *labelDatumNo_,
        *labelSeparator_;
};

} // namespace ManagerNG
