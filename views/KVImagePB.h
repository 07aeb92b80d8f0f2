#pragma once
// Picture of a probe or Plexa device composed of module bitmaps, one paint
// box per module, with type and name labels beside them. The standard
// layout draws probes with 24-pixel wide modules, the PDL layout the
// devices of the Plexa line with 125-pixel wide ones. Every element gets a
// fixed object name ("PAINTBOX_TOP", "PAINTBOX_SEN_<i>", "NAME_SEN_<i>",
// "TYPE_SEN_<i>", ...); an element whose name already exists on the panel
// is skipped and the picture goes on with the next.

#include <QString>
#include <QWidget>

class TKVTarget;

// Draws the module bitmap named What at (0, 0).
class TKVPaintBoxPB : public QWidget {
public:
    explicit TKVPaintBoxPB(QWidget *parent = nullptr);
    QString What;

protected:
    void paintEvent(QPaintEvent *e) override;
};

namespace KVImagePB {

// The module bitmap of a name at its size (width by layout, the height
// given); a null pixmap for an unknown name.
QPixmap ModuleBitmap(const QString &aName, int aHeight);
QStringList ModuleBitmapNames();

// Builds the picture with its origin at (x0, y0): the PDL layout for Plexa
// devices, else the standard one. aTypeLabels shows the modules' type
// labels (the PDL layout shows them only then). Returns the tops of the
// battery, the data logger and the first sensor.
void BuildDeviceImage(QWidget *aPanel, const TKVTarget &aTarget, int x0, int y0, bool aTypeLabels, bool aShowVersion,
                      int &aBatteryTop, int &aLoggerTop, int &aSensorTop);

} // namespace KVImagePB
