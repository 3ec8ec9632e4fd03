#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the name of a user image preset and the fields it holds, and
// checks the name against the built-in and the user presets before Save is
// allowed. Stores nothing itself: the caller reads `chosenName` and
// `chosenFields` after acceptance.
class SaveImagePresetDialog : public QDialog
{
    Q_OBJECT

public:
    // The preset record's fields; their keys are the record's JSON keys.
    enum ImagePresetField
    {
        ImgMode = 0,
        Negative = 1,
        HalftoneCells = 2,
        HalftoneAngle = 3,
        ImgInterval = 4,
        Contrast = 5,
        EnhanceRadius = 6,
        Brightness = 7,
        EnhanceAmount = 8,
        Gamma = 9,
    };
    Q_ENUM(ImagePresetField)

    explicit SaveImagePresetDialog(QWidget* parent = nullptr);

    static QList<ImagePresetField> AllFields();
    // The JSON key of a field; empty outside the enumeration.
    static QString FieldKey(int field);
    // The field of a key, -1 for none.
    static int FieldOfKey(const QString& key);

    void Clear();
    void Init(const QString& name, const QList<ImagePresetField>& fields, const QStringList& builtInNames,
              const QStringList& userNames);
    void Validate();

    QString chosenName;
    QList<ImagePresetField> chosenFields;
    QStringList builtInNames;
    QStringList userNames;

    QLineEdit* txtName = nullptr;
    QLabel* txtWarning = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QMap<ImagePresetField, QCheckBox*> boxes;
    QMap<QCheckBox*, ImagePresetField> fieldOfBox;

    QPushButton* SaveButton() const;

public slots:
    void on_checkbox_toggled(bool checked);
    void on_SaveImagePresetDialog_accepted();
    void on_txtName_textChanged(const QString& text);
    void on_pbAll_clicked();
    void on_pbNone_clicked();
    void on_pbInvert_clicked();

private:
    bool initialising = false;
};
