#pragma once
// The picture column of a probe: 48-pixel module pictures one below the
// other (cable, head, battery, data logger, the sensor modules, the end),
// with the type, name and version labels beside them. The probe program's
// probe page, the probe data viewer's recording page and the logger
// program's probe pages draw it; they differ only in a few names and label
// sizes (TKVColumnStyle).

#include <QString>
#include <array>
#include <vector>

class QWidget;
class TKVTarget;

inline constexpr int kColumnStep = 48;

struct TKVColumnImage {
    QString Name;  // object name of the picture
    QString Image; // module picture (KVModulePictures)
    int Left = 0;
    int Top = 0;
};

struct TKVColumnLabel {
    QString Name;
    QString Text;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Grey = false; // the version text
};

enum class TKVColumnStyle {
    // Probe program: "IMAGE_TOP_1", "IMAGE_TOP1" (bus) or "IMAGE_TOP_2";
    // round end "MOD_TAIL_ROUND_WC_UPDATE"; labels 32 high, sensor names
    // in 48-pixel rows whatever pictures the sensors have.
    ProbePage,
    // Data viewer and logger program: "IMAGE_TOP1", "IMAGE_TOP2"; round end
    // "MOD_TAIL_ROUND_UPDATE"; labels 28 high, 2 pixels below their
    // picture; loggers of type 8 and 9 drawn with banded modules.
    Viewer,
};

struct TKVProbeColumn {
    std::vector<TKVColumnImage> Images;
    std::vector<TKVColumnLabel> Labels;
    int BatteryTop = 0;
    int LoggerTop = 0;
    int SensorTop = 0;
    // Top of each sensor's picture (-1 for a sensor that has none).
    std::array<int, 8> SensorImageTop{-1, -1, -1, -1, -1, -1, -1, -1};
    int Bottom = 0; // below the last picture
};

// Lays the column out for the target with its origin at (x0, y0):
// pictures at x0 + 40, type labels at x0, names at x0 + 96.
TKVProbeColumn LayoutProbeColumn(const TKVTarget &aTarget, int x0, int y0, TKVColumnStyle aStyle, bool aShowVersion);

// The column of a device of the Plexa line, origin (x0, y0): 96 x 24
// pictures (module, logger, module, then two per analog input, one sensor
// every 48 pixels) at x0 + 40, the type at (x0, y0) and the names at
// x0 + 144.
TKVProbeColumn LayoutPlexaColumn(const TKVTarget &aTarget, int x0, int y0);

// Creates the pictures and labels on aParent (QLabels with those object
// names; an element whose name already exists there is skipped). Labels
// use aFontFamily at aPointSize on silver.
void PlaceProbeColumn(QWidget *aParent, const TKVProbeColumn &aColumn, const QString &aFontFamily, int aPointSize);
