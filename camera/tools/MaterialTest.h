#pragma once

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/Units.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class CutSetting;
class GroupShape;
class Protocol;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QDialogButtonBox;
class QWidget;
class JsonFile;

// One row of a test parameter table; limits and defaults in internal units
// (mm/s, mm, %, passes, kHz, ns).
struct MaterialTestParam
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    qint32 decimals = 0;
    float defaultMinimum = 0.0f;
    float defaultMaximum = 0.0f;
    qint32 unit = 5;
    QString name;
};

// Unit kinds of a parameter: which suffix its boxes, labels and titles carry.
enum TestParamUnit : qint32
{
    TestParamUnit_Speed = 0,
    TestParamUnit_Length = 1,
    TestParamUnit_Frequency = 2,
    TestParamUnit_Percent = 3,
    TestParamUnit_PulseWidth = 4,
    TestParamUnit_None = 5,
};

// Parameter id to (translated) name, filled once.
const QMap<qint32, QString>& TestParamNames();
// The row index is the parameter id; the gantry table has no Q-Pulse row.
std::array<MaterialTestParam, 6>& GalvoTestParams();
std::array<MaterialTestParam, 5>& GantryTestParams();

// The three layer settings the test is cut with (material, text, border).
// They live for the whole run of the program, outside any dialog.
struct MaterialTestSettings
{
    std::unique_ptr<CutSetting> material;
    std::unique_ptr<CutSetting> text;
    std::unique_ptr<CutSetting> border;
    bool Exist() const { return material && text && border; }
};
MaterialTestSettings& GetMaterialTestSettings();

// Everything a grid build reads, so that the layout needs no widgets.
struct MaterialTestInput
{
    qint32 rows = 10;
    qint32 columns = 10;
    float cellWidth = 5.0f;
    float cellHeight = 5.0f;
    qint32 paramY = 0;
    qint32 paramX = 1;
    float centerX = 50.0f;
    float centerY = 50.0f;
    float yMin = 0.0f;
    float yMax = 0.0f;
    float xMin = 0.0f;
    float xMax = 0.0f;
    QString title;
    // The device and what its driver answers.
    bool galvo = false;
    bool uvSource = false;
    bool supportsFrequency = false;
    bool supportsQPulse = false;
    Units units;
    // -1 on a mirrored axis, else 1.
    float mirrorX = 1.0f;
    float mirrorY = 1.0f;
    const CutSetting* material = nullptr;
    const CutSetting* text = nullptr;
    const CutSetting* border = nullptr;
    // The suffix of each TestParamUnit kind.
    std::array<QString, 6> suffixes;
};

// What a build makes: the group (owning its shapes) and the settings the
// shapes point to, none of them in the document.
struct MaterialTestGrid
{
    MaterialTestGrid() = default;
    MaterialTestGrid(const MaterialTestGrid&) = delete;
    MaterialTestGrid& operator=(const MaterialTestGrid&) = delete;
    ~MaterialTestGrid() { Clear(); }
    void Clear();

    GroupShape* group = nullptr;
    QList<CutSetting*> settings;
    // The centred content (the border rectangle when the border is on).
    Rect2 outputBounds;
    QString outputSizeText;
};

// Builds the grid of `in` into `out` (cleared first).
void BuildMaterialTestGrid(const MaterialTestInput& in, MaterialTestGrid& out);
// The cell ordering key; a non-finite key counts as +infinity.
float MaterialTestSortKey(const CutSetting& setting);
// Decimals of an axis's value labels.
qint32 MaterialTestValueDecimals(const MaterialTestParam& row, const Units& units, float minimum, float maximum);

// Creates the missing ones from the given layers (defaults without) and
// clears the library link of all three.
void EnsureMaterialTestSettings(const CutSetting* layer0, const CutSetting* layer1, const CutSetting* layer2);

// The modal "Material Test Generator": rows and columns vary two laser
// parameters over cells cut with the test's own layer settings; the grid
// goes straight to the window's job road, never into the document.
class MaterialTest : public QDialog
{
    Q_OBJECT

public:
    explicit MaterialTest(QWidget* parent = nullptr);
    ~MaterialTest() override;

    void SetDriver(Protocol* driver) { m_driver = driver; }
    Protocol* Driver() const { return m_driver; }

    // --- the grid
    void GenerateGrid();
    void ClearGrid();
    // Value in display units of the current units (or of `units`).
    static void ApplyTestValue(CutSetting* setting, qint32 param, float value);
    static void ApplyTestValue(CutSetting* setting, qint32 param, float value, const Units& units);
    static qint32 CurrentParam(const QComboBox* combo);
    void SetParamRange(const MaterialTestParam& row, QDoubleSpinBox* minBox, QDoubleSpinBox* maxBox);
    // The record a build reads, from the form.
    MaterialTestInput ReadInput() const;
    const MaterialTestGrid& Grid() const { return m_grid; }

    // --- job road
    void RunTestJob(const Rect2& bounds, JobAction action);
    void RegenerateAndRun(JobAction action);
    void EditLayerSetting(CutSetting* setting, bool materialMode);
    static void RemoveParamItem(QComboBox* combo, qint32 param);

    // --- presets
    void LoadPresets();
    void FillPresetList();
    // False when the file could not be written (a message was shown).
    bool SaveUserPresets();
    QString UserPresetsPath() const;
    const QVariantMap& BuiltInPresets() const { return m_builtIn; }
    const QVariantMap& UserPresets() const { return m_user; }

    // Seams: the preset name prompt (false: cancelled), the clock of the
    // import time stamp, the layer editor's run (accept or reject) and the
    // preset chooser (false: cancelled; the checked names in `names`).
    std::function<bool(const QString& proposal, QString& answer)> askPresetName;
    std::function<QDateTime()> clock;
    std::function<int(QDialog* editor)> runEditor;
    std::function<bool(const QString& title, bool exportMode, const QStringList& all, QStringList& names)>
        choosePresets;

    // The form.
    QLabel* lblPreset = nullptr;
    QComboBox* cmbPreset = nullptr;
    QToolButton* pbSavePreset = nullptr;
    QToolButton* pbDeletePreset = nullptr;
    QToolButton* pbExport = nullptr;
    QToolButton* pbImport = nullptr;
    QLabel* lbTitle = nullptr;
    QLineEdit* leTitle = nullptr;
    QSpinBox* sbYCount = nullptr;
    QComboBox* cbYParam = nullptr;
    QDoubleSpinBox* sbYMin = nullptr;
    QDoubleSpinBox* sbYMax = nullptr;
    QDoubleSpinBox* sbYSize = nullptr;
    QLabel* lblYCenter = nullptr;
    QDoubleSpinBox* sbYCenter = nullptr;
    QSpinBox* sbXCount = nullptr;
    QComboBox* cbXParam = nullptr;
    QDoubleSpinBox* sbXMin = nullptr;
    QDoubleSpinBox* sbXMax = nullptr;
    QDoubleSpinBox* sbXSize = nullptr;
    QLabel* lblXCenter = nullptr;
    QDoubleSpinBox* sbXCenter = nullptr;
    QPushButton* pbPreview = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbPause = nullptr;
    QPushButton* pbStop = nullptr;
    QPushButton* pbSave = nullptr;
    QPushButton* pbSendFile = nullptr;
    QLabel* lblSupportHeight = nullptr;
    QDoubleSpinBox* sbSupportHeight = nullptr;
    QLabel* lblMaterialHeight = nullptr;
    QDoubleSpinBox* sbMaterialHeight = nullptr;
    QLabel* lblOutputSize = nullptr;
    QPushButton* pbEditMat = nullptr;
    QPushButton* pbEditTextMat = nullptr;
    QPushButton* pbEditBorderMat = nullptr;
    QCheckBox* cbEnableText = nullptr;
    QCheckBox* cbEnableBorder = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Control id (Count, Param, Min, Max, Size, Center) to (Y, X) control.
    QMap<qint32, std::pair<QWidget*, QWidget*>> MaterialTestControlTable;

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void on_cbYParam_currentIndexChanged(int index);
    void on_cbXParam_currentIndexChanged(int index);
    void on_sbYSize_valueChanged(double arg1);
    void on_sbXSize_valueChanged(double arg1);
    void on_sbYCount_valueChanged(int arg1);
    void on_sbXCount_valueChanged(int arg1);
    void on_sbYMin_valueChanged(double arg1);
    void on_sbYMax_valueChanged(double arg1);
    void on_sbXMin_valueChanged(double arg1);
    void on_sbXMax_valueChanged(double arg1);
    void on_sbSupportHeight_valueChanged(double arg1);
    void on_sbMaterialHeight_valueChanged(double arg1);
    void on_pbPreview_clicked();
    void on_pbFrame_clicked();
    void on_pbStart_clicked();
    void on_pbSendFile_clicked();
    void on_pbSave_clicked();
    void on_pbPause_clicked();
    void on_pbStop_clicked();
    void on_pbEditMat_clicked();
    void on_pbEditTextMat_clicked();
    void on_pbEditBorderMat_clicked();
    void on_cbEnableText_stateChanged(int arg1);
    void on_cbEnableBorder_stateChanged(int arg1);
    void on_cmbPreset_activated(int index);
    void on_pbSavePreset_clicked();
    void on_pbDeletePreset_clicked();
    void on_pbExport_clicked();
    void on_pbImport_clicked();

private:
    void BuildForm();
    void ParamChanged(QComboBox* changed, QComboBox* other, QDoubleSpinBox* minBox, QDoubleSpinBox* maxBox);
    void RebuildUnlessSuppressed();
    const MaterialTestParam* ParamRow(qint32 param) const;
    float DisplayFactor(qint32 param) const;
    QString PresetFilter() const;
    QString PresetStartFolder() const;

    Protocol* m_driver = nullptr; // not owned
    bool m_galvo = true;
    bool m_firstShow = true;
    bool m_suppress = false;
    std::array<QString, 6> m_suffixes;
    MaterialTestGrid m_grid;
    std::unique_ptr<JsonFile> m_builtInFile;
    std::unique_ptr<JsonFile> m_userFile;
    QVariantMap m_builtIn;
    QVariantMap m_user;
};
