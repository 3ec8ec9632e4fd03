#pragma once

#include <QDialog>

#include <memory>

class QDialogButtonBox;
class QTextEdit;
class TextShape;

// Edits one text shape in a window of its own; every keystroke shows on the
// canvas at once. The window's close callback turns an accepted edit into
// one undo step and puts the shape back from the backup otherwise.
// Stand-in until the text dialogs are built: the text box and OK / Cancel,
// without the text options bar or the delayed relayout.
class EditTextDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditTextDialog(QWidget* parent = nullptr);
    ~EditTextDialog() override;

    // Keeps the shape, makes the backup copy and shows the text.
    void SetShape(TextShape* shape);
    TextShape* Shape() const { return m_shape; }
    // The shape as it was when it was set.
    const TextShape* Backup() const { return m_backup.get(); }
    QTextEdit* TextBox() const { return m_textEdit; }

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_textEdit_textChanged();

private:
    QTextEdit* m_textEdit = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    TextShape* m_shape = nullptr;
    std::unique_ptr<TextShape> m_backup;
    QString m_textBefore;
};
