/*
 * Lets the user enter or change one device's type, serial number and two texts, and decides on
 * closing whether the input may be taken over. SetData has to run before the dialog is shown,
 * because it fills the controls and records the baseline that the closing check compares against.
 * Both buttons go through done, which asks FormCloseQuery to check the serial, look for changes
 * and put the question to the user. GetData is meant for the time after an accepted OK, when the
 * serial text is known to be in range.
 */
#include "devicedb/KVDbsEditDevDlgUnit.h"

#include "devicedb/KVDbsDlgParts.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "devicedb/KVDbsDevTypes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Wider than the original design so that every device type reads in full.
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 271;
constexpr int kMaxTextLength = 64;
// Also the largest value a uint16_t holds, so a serial that passed the check survives the cast in
// GetData unchanged.
constexpr int kSerialMax = 65535;
constexpr int kSerialMaxLogger = 4095;
constexpr uint8_t kTypeMDL00 = 58;
constexpr uint8_t kTypeMDL01 = 59;

} // namespace

int MaxSerialOfType(uint8_t aTypeID) {
    return aTypeID == kTypeMDL00 || aTypeID == kTypeMDL01 ? kSerialMaxLogger : kSerialMax;
}

bool IsValidSerial(uint8_t aTypeID, const QString &aText) {
    bool ok = false;
    // The text is parsed as an int and compared before any narrowing: 70000 fails here, whereas a
    // uint16_t would have turned it into 4464. Empty or non-numeric text leaves ok false. "4096"
    // is refused for types 58 and 59 and accepted for the others.
    const int v = aText.toInt(&ok, 10);
    return ok && v >= 1 && v <= MaxSerialOfType(aTypeID);
}

TKVDbsEditDevDlgForm::TKVDbsEditDevDlgForm(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TKVDbsEditDevDlgForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    LabelHeader = MakeHeaderLabel(
        LangText(QStringLiteral("Bitte geben Sie mindestens die Seriennumer und den Gerätetyp an. Beide "
                                "Informationen sind auf den Geräten aufgedruckt."),
                 QStringLiteral("Please enter at least the serial number and the device type. Both are "
                                "printed on the devices.")),
        8, this);
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));

    EditSerialID = new TKVDbsDigitsEdit(5, this);
    EditSerialID->setObjectName(QStringLiteral("EditSerialID"));
    // The range given to the control is the same for every type; the lower limit of 4095 for types
    // 58 and 59 is checked in FormCloseQuery.
    EditSerialID->SetRange(1, kSerialMax);
    EditSerialID->setFixedWidth(100);
    ComboBoxTypeID = new QComboBox(this);
    ComboBoxTypeID->setObjectName(QStringLiteral("ComboBoxTypeID"));
    EditDescription = new QLineEdit(this);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    // The device file keeps 32 characters; the field takes no more, so
    // nothing is cut behind the user's back.
    EditDescription->setMaxLength(kMaxDeviceDescription);
    EditInformation = new QLineEdit(this);
    EditInformation->setObjectName(QStringLiteral("EditInformation"));
    EditInformation->setMaxLength(kMaxTextLength);

    auto *serialLabel = new QLabel(LangText(QStringLiteral("&Seriennummer"), QStringLiteral("&Serial number")), this);
    serialLabel->setBuddy(EditSerialID->Edit());
    auto *typeLabel = new QLabel(LangText(QStringLiteral("&Gerätetyp"), QStringLiteral("&Device type")), this);
    typeLabel->setBuddy(ComboBoxTypeID);
    // The English caption takes "e" as its shortcut letter because "D" already belongs to "Device
    // type".
    auto *descLabel = new QLabel(LangText(QStringLiteral("&Beschreibung (max. 32 Zeichen)"),
                                          QStringLiteral("D&escription (max. 32 characters)")),
                                 this);
    descLabel->setBuddy(EditDescription);
    descLabel->setToolTip(LangText(QStringLiteral("z.B. Zusammensetzung, Messbereiche, usw."),
                                   QStringLiteral("e.g. composition, measuring ranges, etc.")));
    EditDescription->setToolTip(descLabel->toolTip());
    auto *infoLabel = new QLabel(LangText(QStringLiteral("Gruppe / &Verwendung (max. 64 Zeichen)"),
                                          QStringLiteral("Group / &usage (max. 64 characters)")),
                                 this);
    infoLabel->setBuddy(EditInformation);

    auto *form = new QFormLayout;
    form->addRow(serialLabel, EditSerialID);
    form->addRow(typeLabel, ComboBoxTypeID);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(descLabel);
    texts->addWidget(EditDescription);
    texts->addSpacing(6);
    texts->addWidget(infoLabel);
    texts->addWidget(EditInformation);

    // The two button members have no value until this call, so it must come before the layout and
    // connect lines that use them.
    MakeOkCancelButtons(this, BtnOK, BtnCancel, 90);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnOK);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 0);
    body->addLayout(form);
    body->addSpacing(6);
    body->addLayout(texts);
    auto *lay = new QVBoxLayout(this);
    // No side margins here, so the header spans the full width; the body and the button row bring
    // their own 10 pixels.
    lay->setContentsMargins(0, 0, 0, 10);
    lay->addWidget(LabelHeader);
    lay->addLayout(body);
    lay->addStretch(1);
    auto *bw = new QHBoxLayout;
    bw->setContentsMargins(10, 0, 10, 0);
    bw->addLayout(buttons);
    lay->addLayout(bw);

    // Calls the override below, so OK closes the dialog only if FormCloseQuery agrees.
    connect(BtnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Runs after the layouts are complete so that the size hint counts all controls. Each
    // dimension takes the larger value: a hint of 420 x 250 gives 420 x 271.
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

// Fills the controls first and then takes the baseline for the change check. aNew only selects the
// window title; the starting values of a new device come from the caller.
void TKVDbsEditDevDlgForm::SetData(bool aNew, uint8_t aTypeID, uint16_t aSerialID, const QString &aDescription,
                                   const QString &aInformation) {
    QStringList types;
    FillDeviceTypeList(types);
    // Emptied first so that a second call does not list the types twice.
    ComboBoxTypeID->clear();
    ComboBoxTypeID->addItems(types);
    ComboBoxTypeID->setCurrentIndex(TypeIDToTypeListIndex(aTypeID));
    // Kept because the list index alone can lose the type. Suppose stored type 200 is unknown and
    // shown as an entry that stands for type 12: GetData returns 200 while that entry stays
    // selected, and the picked type once the user changes it.
    storedTypeID_ = aTypeID;
    EditSerialID->setText(QString::number(aSerialID));
    EditDescription->setText(aDescription.left(kMaxDeviceDescription));
    EditInformation->setText(aInformation);
    iBakSerialID = aSerialID;
    iBakTypeID = ComboBoxTypeID->currentIndex();
    // Read back from the controls, not from the arguments: a description of 40 characters is cut
    // to 32 on filling, and that cut must not count as a change by the user.
    sBakDesc = EditDescription->text();
    sBakInfo = EditInformation->text();
    setWindowTitle(
        aNew ? LangText(QStringLiteral("Neues Gerät anlegen"), QStringLiteral("Create new device"))
             : LangText(QStringLiteral("Gerätedaten ansehen/bearbeiten"), QStringLiteral("View/edit device data")));
}

void TKVDbsEditDevDlgForm::GetData(uint8_t &aTypeID, uint16_t &aSerialID, QString &aDesc, QString &aInfo) const {
    aTypeID = TypeListIndexToTypeID(ComboBoxTypeID->currentIndex());
    // A stored type the list does not know stays as it was unless the user
    // picked another entry.
    if (ComboBoxTypeID->currentIndex() == iBakTypeID && storedTypeID_ != 0 &&
        TypeListIndexToTypeID(iBakTypeID) != storedTypeID_)
        aTypeID = storedTypeID_;
    // Relies on FormCloseQuery having accepted the text. Unchecked, an empty field would give 0
    // and 70000 would wrap to 4464.
    aSerialID = uint16_t(EditSerialID->text().toUInt());
    aDesc = EditDescription->text();
    aInfo = EditInformation->text();
}

// Returning true lets the dialog close, but with *closeResult, which can differ from the result
// asked for: an OK answered with No becomes mrCancel.
bool TKVDbsEditDevDlgForm::FormCloseQuery(int modalResult, int *closeResult) {
    *closeResult = modalResult;
    // Leaving without OK needs neither valid input nor a question; whatever was typed is dropped.
    if (modalResult != mrOk)
        return true;
    // The limit follows the entry selected now, so a serial of 5000 becomes invalid when the user
    // switches to type 58.
    const uint8_t type = TypeListIndexToTypeID(ComboBoxTypeID->currentIndex());
    if (!IsValidSerial(type, EditSerialID->text())) {
        // There are just two limits, so comparing with the lower one picks the message. A third
        // limit would need its own text here.
        ShowMsgDlg(
            MaxSerialOfType(type) == kSerialMaxLogger
                ? LangText(QStringLiteral("Eingabe ungültig !\r\nGeben Sie einen Werte zwischen 1 und 4095 ein."),
                           QStringLiteral("Invalid input!\r\nEnter a value between 1 and 4095."))
                : LangText(QStringLiteral("Eingabe ungültig !\r\nGeben Sie einen Werte zwischen 1 und 65535 ein."),
                           QStringLiteral("Invalid input!\r\nEnter a value between 1 and 65535.")),
            mtError, {mbOK});
        EditSerialID->setFocus();
        return false;
    }
    // Unchanged data closes with mrOk and no question. For a new device Execute passes serial 0 as
    // the baseline, so a valid serial differs from it and the question is put.
    if (EditSerialID->text().toInt() == iBakSerialID && ComboBoxTypeID->currentIndex() == iBakTypeID &&
        EditDescription->text() == sBakDesc && EditInformation->text() == sBakInfo)
        return true;
    // Yes closes with mrOk, No closes with mrCancel and discards the input, and Cancel or any
    // other answer returns to the dialog.
    switch (ShowMsgDlg(LangText(QStringLiteral("Die Daten wurden geändert !\r\nWollen Sie die Änderungen in die "
                                               "Datenbank übernehmen ?"),
                                QStringLiteral("The data was changed!\r\nDo you want to apply the changes to the "
                                               "database?")),
                       mtConfirmation, {mbYes, mbNo, mbCancel})) {
    case mrYes: return true;
    case mrNo: *closeResult = mrCancel; return true;
    default: return false;
    }
}

// The base class is called only after FormCloseQuery agrees, and with the result it chose;
// otherwise the dialog simply stays open.
void TKVDbsEditDevDlgForm::done(int r) {
    int result = r;
    if (FormCloseQuery(r, &result))
        QDialog::done(result);
}

// Escape and the window's close button arrive here. The base done is called directly, which skips
// FormCloseQuery and makes exec return mrCancel instead of Qt's own Rejected code.
void TKVDbsEditDevDlgForm::reject() { QDialog::done(mrCancel); }
