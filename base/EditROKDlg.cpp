/*
 * Supplies the texts, unit and lower limit for entering a top of casing height, with EditROK as a
 * second name for the field the base constructor has already created.
 */
#include "base/EditROKDlg.h"

#include "base/KVLocalization.h"

namespace {
const TKVTextPairs kPairs{
    {"Rohr-Oberkante", "Top of casing"},
    {"Bitte geben Sie die Höhe der Rohr- Oberkante über Normal-Null ein",
     "Please enter the height of the top of casing above mean sea level"},
};
} // namespace

TEditROKDlgForm::TEditROKDlgForm(QWidget *owner)
    : TKVEditValueDlgForm(owner, QStringLiteral("EditROKDlgForm"), QStringLiteral("Rohr-Oberkante"),
                          QStringLiteral("Bitte geben Sie die Höhe der Rohr- Oberkante über Normal-Null ein"),
                          QStringLiteral("m"), QStringLiteral("EditROK")),
      EditROK(Edit) {}

// Sea level itself, 0, is accepted.
bool TEditROKDlgForm::Accepts(double aValue) const { return aValue >= 0; }
