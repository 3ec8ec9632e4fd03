#pragma once

#include <QFrame>
#include <QString>

#include <memory>

class QNumEdit;

namespace Ui
{
class QNumEdit;
}

// Told of every committed change of a QNumEdit.
class QNumEditChange
{
public:
    virtual ~QNumEditChange() = default;
    virtual void Changed(QNumEdit* edit, float value) = 0;
};

// A labelled number box that reports a commit whose text differs from the
// text of the value last set by its owner. GUI thread.
class QNumEdit : public QFrame
{
    Q_OBJECT

public:
    explicit QNumEdit(QWidget* parent = nullptr, QNumEditChange* listener = nullptr);
    ~QNumEdit() override;

    void setListener(QNumEditChange* listener) { m_listener = listener; }
    void setDecimals(int count);
    void setRange(float minimum, float maximum);
    void setLabel(const QString& text);
    // Nothing when the box shows the value already.
    void setValue(float value);
    float value() const;
    QString RememberedText() const { return m_text; }

public slots:
    void on_sbValue_valueChanged(double value);
    void on_sbValue_editingFinished();

private:
    std::unique_ptr<Ui::QNumEdit> ui;
    QNumEditChange* m_listener = nullptr;
    QString m_text;
    bool m_updating = false;
};
