#pragma once
// Controls of level, probe sensor and input values that the logger-data
// option dialogs share (the text conversion, the Excel conversion and the
// viewer's table options).

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <cstdint>

class QTabWidget;

// PrsMode of an "Ausgabe als" entry and back (entry 0 for any other mode).
int32_t PrsModeToIndex(int32_t AMode);
int32_t IndexToPrsMode(int32_t AIndex);

// The probe page (level output mode, unit, length and decimals per sensor
// kind) and the input page (analog length and decimals, digital value
// switch and length, optionally the digital conversion switch). Set and Get
// work on any record with the fields of that name.
class TKVValuePagesMDL {
public:
    // Adds the two pages to aPages; aLengths adds the length and decimals
    // columns, aWithDI the "&Konvertierung durchführen" switch.
    void Build(QTabWidget *aPages, bool aLengths, bool aWithDI);

    QButtonGroup *PrsMode = nullptr;
    QComboBox *BoxPrsUnit = nullptr, *BoxTmpUnit = nullptr, *BoxCndUnit = nullptr, *BoxPhvUnit = nullptr,
              *BoxRdxUnit = nullptr;
    QSpinBox *EditPrsLen = nullptr, *EditPrsPrec = nullptr, *EditTmpLen = nullptr, *EditTmpPrec = nullptr,
             *EditCndLen = nullptr, *EditCndPrec = nullptr, *EditPhvLen = nullptr, *EditPhvPrec = nullptr,
             *EditRdxLen = nullptr, *EditRdxPrec = nullptr, *EditAILen = nullptr, *EditAIPrec = nullptr,
             *EditDILen = nullptr;
    QCheckBox *CheckDIVal = nullptr, *CheckDI = nullptr;

    template <class R> void Set(const R &r) const;
    template <class R> void Get(R &r) const;

private:
    QWidget *ModeBox();
    void SetUnit(QComboBox *b, int32_t aSensorID, int32_t aUnit) const;
    int32_t GetUnit(const QComboBox *b, int32_t aSensorID) const;
    void SetMode(int32_t aMode) const;
    int32_t Mode() const;
};

// ---- template members ----------------------------------------------------

template <class R> void TKVValuePagesMDL::Set(const R &r) const {
    SetMode(r.PrsMode);
    SetUnit(BoxPrsUnit, 16, r.PrsUnit);
    SetUnit(BoxTmpUnit, 48, r.TmpUnit);
    SetUnit(BoxCndUnit, 64, r.CndUnit);
    SetUnit(BoxPhvUnit, 80, r.PhvUnit);
    SetUnit(BoxRdxUnit, 96, r.RdxUnit);
    if (EditPrsLen) {
        EditPrsLen->setValue(r.PrsLen);
        EditPrsPrec->setValue(r.PrsPrec);
        EditTmpLen->setValue(r.TmpLen);
        EditTmpPrec->setValue(r.TmpPrec);
        EditCndLen->setValue(r.CndLen);
        EditCndPrec->setValue(r.CndPrec);
        EditPhvLen->setValue(r.PhvLen);
        EditPhvPrec->setValue(r.PhvPrec);
        EditRdxLen->setValue(r.RdxLen);
        EditRdxPrec->setValue(r.RdxPrec);
        EditAILen->setValue(r.AILen);
        EditAIPrec->setValue(r.AIPrec);
        EditDILen->setValue(r.DILen);
        CheckDIVal->setChecked(r.DIVal);
    }
    if constexpr (requires { r.DI; }) {
        if (CheckDI)
            CheckDI->setChecked(r.DI);
    }
}

template <class R> void TKVValuePagesMDL::Get(R &r) const {
    r.PrsMode = Mode();
    r.PrsUnit = GetUnit(BoxPrsUnit, 16);
    r.TmpUnit = GetUnit(BoxTmpUnit, 48);
    r.CndUnit = GetUnit(BoxCndUnit, 64);
    r.PhvUnit = GetUnit(BoxPhvUnit, 80);
    r.RdxUnit = GetUnit(BoxRdxUnit, 96);
    if (EditPrsLen) {
        r.PrsLen = EditPrsLen->value();
        r.PrsPrec = EditPrsPrec->value();
        r.TmpLen = EditTmpLen->value();
        r.TmpPrec = EditTmpPrec->value();
        r.CndLen = EditCndLen->value();
        r.CndPrec = EditCndPrec->value();
        r.PhvLen = EditPhvLen->value();
        r.PhvPrec = EditPhvPrec->value();
        r.RdxLen = EditRdxLen->value();
        r.RdxPrec = EditRdxPrec->value();
        r.AILen = EditAILen->value();
        r.AIPrec = EditAIPrec->value();
        r.DILen = EditDILen->value();
        r.DIVal = CheckDIVal->isChecked();
    }
    if constexpr (requires { r.DI; }) {
        if (CheckDI)
            r.DI = CheckDI->isChecked();
    }
}
