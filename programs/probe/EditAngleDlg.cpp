/*
 * Asks for a borehole's inclination in degrees through the shared value dialog, supplying its
 * texts, its range check and the message for a refused value.
 */
#include "programs/probe/EditAngleDlg.h"

#include "base/KVLocalization.h"

namespace Probe {

namespace {
// Degrees; a level is divided by the cosine of the angle.
constexpr double kAngleLimitDeg = 89.0;

// The German halves repeat the texts the constructor passes to the base class, which gets no
// English; edit both places together.
const TKVTextPairs kPairs{
    {"Schrägbohrung", "Inclined borehole"},
    {"Bitte geben Sie den Neigungswinkel zur Vertikalen an (in Grad). Der Normalwert ist 0.",
     "Please enter the angle of inclination from the vertical (in degrees). The normal value is 0."},
    {"Grad", "degrees"},
};
} // namespace

TEditAngleDlgForm::TEditAngleDlgForm(QWidget *owner)
    : TKVEditValueDlgForm(owner, QStringLiteral("EditAngleDlgForm"), QStringLiteral("Schrägbohrung"),
                          QStringLiteral("Bitte geben Sie den Neigungswinkel zur Vertikalen an (in Grad). Der "
                                         "Normalwert ist 0."),
                          QStringLiteral("Grad"), QStringLiteral("EditANGLE")),
      EditANGLE(Edit) {}

// NaN fails both comparisons and is refused. The upper limit keeps the cosine away from 0 at 90
// degrees; near 89 it is still about 0.0175.
bool TEditAngleDlgForm::Accepts(double aValue) const { return aValue >= 0 && aValue < kAngleLimitDeg; }

QString TEditAngleDlgForm::RefusalText() const {
    return LangText("Der Neigungswinkel muss zwischen 0.0 und 89.0 Grad betragen !",
                    "The inclination angle must be between 0.0 and 89.0 degrees!");
}

} // namespace Probe
