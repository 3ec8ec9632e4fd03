#pragma once

#include <QDialog>
#include <QJsonDocument>
#include <QModelIndex>

#include <memory>

namespace Ui
{
class HelpData;
}
class JsonTreeModel;

// Shows the support data of another installation as a key/value tree, copies
// values or the whole document, and starts a second instance on the
// preferences the data holds. The clipboard's text is loaded when the
// dialog is first shown.
class HelpData : public QDialog
{
    Q_OBJECT

public:
    explicit HelpData(QWidget* parent = nullptr);
    ~HelpData() override;

    // The decoded document; empty (the parser's text in the debug log) when
    // the text does not decode.
    static QJsonDocument SupportJson(const QString& text);

public slots:
    void on_pbLoad_clicked();
    void on_pbExportJson_clicked();
    void on_pbLaunchWithPrefs_clicked();
    void onCopy();
    void on_treeView_doubleClicked(const QModelIndex& index);
    void ApplyFromClipboard();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::HelpData> ui;
    JsonTreeModel* model = nullptr;
    bool firstShow = true;
};
