/*
 * Takes encoded support data from a text field and turns it into a tree model, JSON text on the
 * clipboard, or a preferences folder for a new instance. The tree is built by
 * LoadSupportDataModel, while export and launch decode the field afresh through SupportJson, so
 * they use the text as it stands now, even if it was edited after the last load. The on_... slots
 * are connected by name in setupUi, so renaming one or its widget breaks the connection.
 */
#include "widgets/HelpData.h"

#include "ui_HelpData.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/services/JsonTreeModel.h"
#include "CoreGui/services/Profiles.h"
#include "CoreGui/services/SupportData.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonObject>
#include <QShortcut>
#include <QTemporaryDir>

HelpData::HelpData(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::HelpData>())
{
    ui->setupUi(this);
    auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &HelpData::onCopy);
}

// Defined here because the unique_ptr needs the complete Ui::HelpData, which the header only
// declares.
HelpData::~HelpData() = default;

void HelpData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow)
        return;
    // Later shows keep the text in the field instead of replacing it with whatever the clipboard
    // holds by then.
    firstShow = false;
    ApplyFromClipboard();
}

void HelpData::ApplyFromClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    ui->textInput->setPlainText(text.trimmed());
    // Goes through the button, so the load takes the same path as a user's click.
    ui->pbLoad->click();
}

void HelpData::on_pbLoad_clicked()
{
    JsonTreeModel* loaded = LoadSupportDataModel(ui->textInput->toPlainText());
    loaded->setParent(this);
    // setModel gives the view a new selection model but does not delete the old one. It is fetched
    // before the switch and deleted after it, and the old tree model goes last, when the view no
    // longer uses it. On the first load both are null and the deletes do nothing.
    QItemSelectionModel* oldSelection = ui->treeView->selectionModel();
    ui->treeView->setModel(loaded);
    delete oldSelection;
    delete model;
    model = loaded;
    // Widens a narrow key column only; a column of 200 or more keeps its width.
    if (ui->treeView->columnWidth(0) < 200)
        ui->treeView->setColumnWidth(0, 200);
}

QJsonDocument HelpData::SupportJson(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(DecodeSupportData(text), &error);
    if (error.error != QJsonParseError::NoError)
    {
        qDebug() << error.errorString();
        return QJsonDocument();
    }
    return document;
}

void HelpData::on_pbExportJson_clicked()
{
    const QJsonDocument document = SupportJson(ui->textInput->toPlainText());
    QGuiApplication::clipboard()->setText(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

void HelpData::on_pbLaunchWithPrefs_clicked()
{
    // Text that does not decode gives an empty object, so both lookups below miss and nothing is
    // started.
    const QJsonObject root = SupportJson(ui->textInput->toPlainText()).object();
    if (root.contains(QLatin1String("build")))
    {
        const QString version = root.value(QLatin1String("build")).toObject().value(QLatin1String("version")).toString();
        // A different version only warns; the launch goes on afterwards.
        if (version != AppVersionText())
            ShowWarningMessage(tr("Support Data Instance"),
                               tr("Support data is from v%1 which does not match the version of this install.\n"
                                  "This may not work as intended!")
                                   .arg(version),
                               false, false, this);
    }
    if (!root.contains(QLatin1String("prefs")))
        return;
    // A private folder that outlives the dialog: the new instance runs in it.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/Kerfwerks-support-XXXXXX"));
    if (!folder.isValid())
        return;
    folder.setAutoRemove(false);
    qDebug() << folder.path();
    ReplacingFile file(folder.path() + QStringLiteral("/prefs.ini"));
    // The preferences are written as JSON, although the file name ends in .ini.
    const QByteArray prefs = QJsonDocument(root.value(QLatin1String("prefs")).toObject()).toJson(QJsonDocument::Indented);
    // The new instance starts only after the open, a complete write and the commit have all
    // succeeded.
    if (!file.open(QIODevice::WriteOnly) || file.write(prefs) != prefs.size() || !file.commit())
        return;
    LaunchNewInstance(folder.path(), false, QString());
}

void HelpData::onCopy()
{
    // The view has no selection model until the first load.
    const QModelIndexList selected = ui->treeView->selectionModel() ? ui->treeView->selectionModel()->selectedIndexes()
                                                                     : QModelIndexList();
    if (selected.isEmpty())
        return;
    const QModelIndex first = selected.first();
    // Reads columns 0 and 1 of the first selected cell's row, so either cell gives the same "key:
    // value" text.
    const QString key = first.sibling(first.row(), 0).data().toString();
    const QString value = first.sibling(first.row(), 1).data().toString();
    const QString text = key + QStringLiteral(": ") + value;
    QGuiApplication::clipboard()->setText(text);
    qDebug() << text;
}

void HelpData::on_treeView_doubleClicked(const QModelIndex& index)
{
    // Unlike onCopy, this takes just the clicked cell, without its key.
    const QString text = index.data().toString();
    QGuiApplication::clipboard()->setText(text);
    qDebug() << text;
}
