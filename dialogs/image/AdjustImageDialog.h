#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/settings/JsonFile.h"

class BitmapInteractionWidget;
class BitmapShape;
class CutSetting;
class Protocol;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

// The values the dialog edits: the layer's image fields and the bitmap's
// adjustments, the latter as the bitmap's property values (contrast,
// brightness and amount in hundredths).
struct AdjustImageValues
{
    float interval = 0.1f; // first sub-layer, mm
    float dpi = 254.0f;
    float halftoneAngle = 0.0f;
    float cellsPerInch = 50.0f;
    int imageMode = 0;
    bool negative = false;
    float contrast = 0.0f;
    float brightness = 0.0f;
    float gamma = 1.0f;
    int enhanceRadius = 0;
    float enhanceAmount = 0.0f;
    QString linkPath;
};

// Slider positions 0..80 to gamma 0..3 and back: the first half is linear
// to 1.0, the second half twice as steep.
float GammaFromSlider(int v);
int SliderFromGamma(float g);

// Keeps of a preset record what the dialog could have produced itself:
// values of the wrong JSON type are dropped, numbers clamped to the ranges
// of the controls. Unknown keys are kept (they are ignored when applied).
QVariantMap SanitizeImagePreset(const QVariantMap& record);

// The adjust image dialog: two linked views (the source as it lies on the
// canvas, and the output the job would engrave), the layer's image fields,
// the bitmap's adjustments and the preset row. Every change is applied live
// to the layer setting and the bitmap; when the dialog finishes, the values
// at opening are put back and `values` holds the final ones, which the
// opener records as one undo group. Modal; GUI thread.
class AdjustImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AdjustImageDialog(QWidget* parent = nullptr);
    ~AdjustImageDialog() override;

    // Binds the dialog; the opener stores `device` first.
    void SetBitmap(BitmapShape* bitmap);
    void UpdateViews(bool source, bool processed, bool refit);
    void SourceTransform(QTransform& out, float& width, float& height);
    void LoadControls();
    void RestoreOriginals();
    void UpdateLinkState(bool enable);

    // --- presets ---
    bool LoadPresets();
    void RefreshPresetList();
    // False, with the user document's error text, when the file could not
    // be written.
    bool SaveUserPresets();

    BitmapShape* shape = nullptr;  // not owned
    CutSetting* setting = nullptr; // not owned
    Protocol* device = nullptr;    // not owned
    AdjustImageValues values;
    bool linkKept = false;
    bool loading = false;
    bool firstShow = true;
    QList<QWidget*> linkedWidgets;

    JsonFile builtInDocument;
    JsonFile userDocument;
    QVariantMap builtInPresets;
    QVariantMap userPresets;
    // The built-in presets' file; a test may point it elsewhere.
    QString builtInPresetsPath = QStringLiteral(":/res/misc/ImagePresets.kwimg");
    // The time of the import suffix.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // Runs the preset dialogs (exec); tests answer them.
    std::function<int(QDialog*)> runSubDialog = [](QDialog* dialog) { return dialog->exec(); };

    // --- the form ---
    BitmapInteractionWidget* bmMapOriginal = nullptr;
    BitmapInteractionWidget* bmMapProcessed = nullptr;
    QLabel* lblInputSize = nullptr;
    QLabel* lblOutputSize = nullptr;
    QCheckBox* cbInvertDisplay = nullptr;
    QPushButton* pbReset = nullptr;
    QLabel* lblPreset = nullptr;
    QComboBox* cmbPreset = nullptr;
    QToolButton* pbSavePreset = nullptr;
    QToolButton* pbDeletePreset = nullptr;
    QToolButton* pbExport = nullptr;
    QToolButton* pbImport = nullptr;
    QPushButton* pbUnlink = nullptr;
    QLabel* lblLinkPath = nullptr;
    QGroupBox* groupBox = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QComboBox* cbImgMode = nullptr;
    QCheckBox* cbNegative = nullptr;
    QDoubleSpinBox* sbHalftoneCells = nullptr;
    QDoubleSpinBox* sbImgInterval = nullptr;
    QDoubleSpinBox* sbHalftoneAngle = nullptr;
    QDoubleSpinBox* sbImgDPI = nullptr;
    QSlider* hsContrast = nullptr;
    QSpinBox* sbContrast = nullptr;
    QSlider* hsBrightness = nullptr;
    QSpinBox* sbBrightness = nullptr;
    QSlider* hsGamma = nullptr;
    QDoubleSpinBox* sbGamma = nullptr;
    QSlider* hsEnhanceRadius = nullptr;
    QSpinBox* sbEnhanceRadius = nullptr;
    QSlider* hsEnhanceAmount = nullptr;
    QSpinBox* sbEnhanceAmount = nullptr;
    QDoubleSpinBox* sbMinLevel = nullptr;
    QDoubleSpinBox* sbMaxLevel = nullptr;
    QList<QWidget*> levelControls;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void DoFirstUpdate();
    void on_cbImgMode_currentIndexChanged(int index);
    void on_sbHalftoneCells_valueChanged(double arg);
    void on_sbHalftoneAngle_valueChanged(double arg);
    void on_cbNegative_stateChanged(int arg);
    void on_sbImgInterval_valueChanged(double arg);
    void on_sbImgDPI_valueChanged(double arg);
    void on_hsContrast_valueChanged(int value);
    void on_sbContrast_valueChanged(int arg1);
    void on_sbContrast_editingFinished();
    void on_hsBrightness_valueChanged(int value);
    void on_sbBrightness_valueChanged(int arg1);
    void on_hsGamma_valueChanged(int value);
    void on_sbGamma_valueChanged(double arg1);
    void on_hsEnhanceRadius_valueChanged(int value);
    void on_sbEnhanceRadius_valueChanged(int value);
    void on_hsEnhanceAmount_valueChanged(int value);
    void on_sbEnhanceAmount_valueChanged(int value);
    void orig_viewCenterChanged(Point2 newCenter);
    void orig_viewScaleChanged(float newScale);
    void orig_viewCenterAndScaleChanged(Point2 newCenter, float newScale);
    void proc_viewCenterChanged(Point2 newCenter);
    void proc_viewScaleChanged(float newScale);
    void proc_viewCenterAndScaleChanged(Point2 newCenter, float newScale);
    void on_AdjustImageDialog_finished(int result);
    void on_pbSavePreset_clicked();
    void on_pbDeletePreset_clicked();
    void on_cmbPreset_activated(int index);
    void on_pbReset_clicked();
    void on_pbExport_clicked();
    void on_pbImport_clicked();
    void on_cbInvertDisplay_stateChanged(int arg1);
    void on_pbUnlink_clicked();
    void on_sbMinLevel_editingFinished();
    void on_sbMaxLevel_editingFinished();

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    bool IsGalvoDevice() const;
    float FirstInterval() const;
    void SetFirstInterval(float interval);
    void RestartTimer(int& id);
    void CopyView(BitmapInteractionWidget* to, const Point2* centre, const float* zoom);
    // Applies a preset record (already sanitized) to the setting and image.
    void ApplyPreset(const QVariantMap& record);
    QString CurrentUserPresetName() const;

    int contrastTimer = 0;
    int brightnessTimer = 0;
    int gammaTimer = 0;
    int radiusTimer = 0;
    int amountTimer = 0;
};
