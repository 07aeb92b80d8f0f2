/*
 * Supplies the texts, unit and lower limit for entering a ground surface height; layout, checking
 * on OK and closing come from TKVEditValueDlgForm.
 */
#include "base/EditGOKDlg.h"

#include "base/KVLocalization.h"

namespace {
const TKVTextPairs kPairs{
    {"Gelände-Oberkante", "Ground surface"},
    {"Bitte geben Sie die Höhe der Gelände- Oberkante über Normal-Null ein",
     "Please enter the height of the ground surface above mean sea level"},
};
} // namespace

TEditGOKDlgForm::TEditGOKDlgForm(QWidget *owner)
    : TKVEditValueDlgForm(owner, QStringLiteral("EditGOKDlgForm"), QStringLiteral("Gelände-Oberkante"),
                          QStringLiteral("Bitte geben Sie die Höhe der Gelände- Oberkante über Normal-Null ein"),
                          QStringLiteral("m"), QStringLiteral("EditGOK")),
      EditGOK(Edit) {}

// Zero passes. A NaN compares false and is refused like a negative height.
bool TEditGOKDlgForm::Accepts(double aValue) const { return aValue >= 0; }
