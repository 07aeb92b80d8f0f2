#pragma once
// "Sensor auswählen": the wizard that picks the channel of a new element of
// a sensor page and how it is shown. Pages: the channel group, then per
// group a list page and an options page. The main window sets the six
// colours and the title in Fields, shows the wizard and reads Fields after
// OK (group, index, sub index, colours, title, mode, unit, decimals).

#include "base/KVDialogForm.h"
#include "programs/multilogger/SensorDlgFields.h"

class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TKVTarget_MDLV2;

namespace MultiV2 {

class TSenOptionsPanel;

class TSelectSensorDlgForm : public TKVDialogForm {
public:
    explicit TSelectSensorDlgForm(TKVTarget_MDLV2 &aTarget, QWidget *owner = nullptr);

    // The serial-probe pages are kept in the order of the wizard, but no
    // group leads to them.
    enum TPage {
        pgGroup = 0,
        pgAIList,
        pgAIOptions,
        pgDIList,
        pgDIOptions,
        pgPBList,
        pgPBOptions,
        pgSerialList,
        pgSerialOptions
    };

    TSensorDlgFields Fields;

    QStackedWidget *Pages;
    QRadioButton *RadioAI, *RadioDI, *RadioPB;
    QListWidget *ListAI, *ListDI, *ListPB, *ListSen;
    TSenOptionsPanel *OptionsAI, *OptionsDI, *OptionsPB;
    QPushButton *BtnBack, *BtnNext, *BtnOK, *BtnCancel;

    // What showing does: the lists from the logger image, the group page.
    void FormShow();
    void Next();
    void Back();
    // Choosing a slot: its sensors, the first one chosen.
    void SelectSlot(int aSlot);
    // Choosing a sensor of the chosen slot.
    void SelectSensor(int aSensor);

    // OK takes effect on an options page only.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ShowListPage(int aPage, bool aCanGoOn);
    void ShowOptionsPage(int aPage);
    TSenOptionsPanel *OptionsOfGroup() const;

    TKVTarget_MDLV2 &fTarget;
    bool fFilling = false;
};

} // namespace MultiV2
