#pragma once
// The probe page of a device of the Plexa line: a narrower picture column
// of 96 x 24 modules, the status labels beside the logger, and per sensor
// two value panels, the unit, the mode and settings buttons and the alarm
// button, each row 48 pixels below the last.

#include <QString>
#include <cstdint>

class QWidget;
class TKVTarget;
class TSensor;

namespace Probe {

// Plexa page geometry.
inline constexpr int kPlexaPanelWidth = 258;
inline constexpr int kPlexaFirstRowTop = 82;
inline constexpr int kPlexaValueLeft = 258;
inline constexpr int kPlexaBevelLeft = 144;
inline constexpr int kPlexaBevelWidth = 660;

// Value mode of a row's second panel: the datum (2) for an analog input
// shown as depth to water, else normalized (1).
uint8_t PlexaSecondMode(const TSensor &aSensor);
// Caption above panel aPanel (0 or 1) of a row.
QString PlexaModeCaption(const TSensor &aSensor, int aPanel);

// Creates the value area on aTab (the picture column goes on the page's
// picture panel through LayoutPlexaColumn).
void BuildPlexaValueArea(QWidget *aTab, const TKVTarget &aTarget, int aColorGroup, const QString &aFontFamily);

} // namespace Probe
