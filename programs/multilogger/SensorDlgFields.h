#pragma once
// What the main window and the sensor-page dialogs exchange about one
// display element: its six colours, title, the sensor it shows and how the
// value is shown. The main window fills it from the desktop element before
// a dialog runs and writes it back after OK.

#include <QString>
#include <array>
#include <cstdint>

class TSenMDL;

namespace MultiV2 {

struct TSensorDlgFields {
    // BG sensor/data, FG sensor/data, BG measured value, FG measured value,
    // BG title, FG title ($00BBGGRR, as the desktop stores them).
    uint32_t SelectedCol1 = 0x0080FF;
    uint32_t SelectedCol2 = 0x000000;
    uint32_t SelectedCol3 = 0xFFFFFF;
    uint32_t SelectedCol4 = 0x000000;
    uint32_t SelectedCol5 = 0xFF0000;
    uint32_t SelectedCol6 = 0xFFFFFF;
    QString SelectedTitle;      // at most 12 characters
    int32_t SelectedGroup = 0;  // 1 analog input, 2 digital input, 4 probe-bus sensor
    int32_t SelectedIdx = 0;    // input index, or probe-bus slot
    int32_t SelectedSubIdx = 0; // sensor index in the slot
    int32_t SelectedMode = 0;   // 0, 2, 3 or 4 (probe sensors)
    int32_t SelectedUnitID = 0; // probe sensors
    int32_t SelectedPrec = 0;   // analog inputs and probe sensors
    TSenMDL *Sensor = nullptr;  // the element's sensor (edit dialogs); not owned
};

// The page manager's entries: text and check mark (page shown) per page.
struct TPageManagerFields {
    std::array<QString, 8> Texts;
    std::array<bool, 8> Shown{};
};

} // namespace MultiV2
