/*
 * Shows what merging two cut libraries gives and writes the result to a file. The caller loads
 * both libraries into mergeData and starts the first DoMerge itself; after that a change of radio
 * button goes through UpdateMode, which runs DoMerge again with the new rule. DoMerge refills the
 * tree from mergeData.mergeMap, and Save writes mergeData.merged. The outcome is resultPath, which
 * goes in as the suggested file and comes back empty when nothing was saved.
 */
#include "dialogs/cutsettings/CutLibraryMergeWidget.h"

#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/CutLibrary.h"
#include "widgets/FileDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

CutLibraryMergeWidget::CutLibraryMergeWidget(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CutLibraryMergeWidget"));
    setWindowTitle(tr("Dialog"));
    resize(461, 595);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(3);
    auto* label = new QLabel(tr("Result:"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0);
    twLibrary = new QTreeWidget(this);
    twLibrary->setObjectName(QStringLiteral("twLibrary"));
    twLibrary->setColumnCount(1);
    twLibrary->setHeaderHidden(true);
    grid->addWidget(twLibrary, 1, 0, 1, 2);
    auto* group = new QGroupBox(tr("In case of identical names:"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* inner = new QGridLayout(group);
    inner->setObjectName(QStringLiteral("gridLayout_2"));
    inner->setVerticalSpacing(2);
    inner->setContentsMargins(3, 2, 3, 2);
    auto radio = [group](const char* name, const QString& text)
    {
        auto* r = new QRadioButton(text, group);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    rbKeepNew = radio("rbKeepNew", tr("Replace Mine With the New One"));
    // Matches the initial mergeMode, so UpdateMode sees no change until another rule is picked.
    // setChecked emits no clicked signal, so no merge starts here.
    rbKeepNew->setChecked(true);
    rbKeepOriginal = radio("rbKeepOriginal", tr("Keep the Original"));
    rbRenameNew = radio("rbRenameNew", tr("Rename the New One"));
    rbRenameOriginal = radio("rbRenameOriginal", tr("Rename the Original"));
    inner->addWidget(rbKeepNew, 0, 0);
    inner->addWidget(rbKeepOriginal, 0, 1);
    inner->addWidget(rbRenameNew, 1, 0);
    inner->addWidget(rbRenameOriginal, 1, 1);
    grid->addWidget(group, 2, 0, 1, 2);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 3, 1);
    // Tab goes down the left column, then down the right one: (0,0), (1,0), (0,1), (1,1).
    setTabOrder(twLibrary, rbKeepNew);
    setTabOrder(rbKeepNew, rbRenameNew);
    setTabOrder(rbRenameNew, rbKeepOriginal);
    setTabOrder(rbKeepOriginal, rbRenameOriginal);
    // These connections are made before connectSlotsByName adds on_buttonBox_accepted, so Save
    // hides the dialog first and asks for the file second. exec() still returns only after that
    // slot is done, since both run within one signal.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

CutLibraryMergeWidget::~CutLibraryMergeWidget() = default;

void CutLibraryMergeWidget::UpdateMode()
{
    int mode = mergeMode;
    if (rbKeepNew->isChecked())
        mode = CutLibraryPair::KeepNew;
    else if (rbRenameNew->isChecked())
        mode = CutLibraryPair::RenameNew;
    else if (rbKeepOriginal->isChecked())
        mode = CutLibraryPair::KeepOriginal;
    else if (rbRenameOriginal->isChecked())
        mode = CutLibraryPair::RenameOriginal;
    // A click on the button already checked must not cost another merge.
    if (mode == mergeMode)
        return;
    mergeMode = mode;
    DoMerge();
}

void CutLibraryMergeWidget::DoMerge()
{
    ++mergeRuns;
    mergeData.Merge(mergeMode);
    twLibrary->clear();
    for (auto it = mergeData.mergeMap.cbegin(); it != mergeData.mergeMap.cend(); ++it)
    {
        const quint8 origin = it.value();
        auto* item = new QTreeWidgetItem(QStringList{it.key()->DisplayTitle()});
        const bool fromNew = origin & CutLibraryPair::FromNew;
        const bool marked = origin & (CutLibraryPair::Conflict | CutLibraryPair::Renamed);
        // An entry of the new library that is renamed or in conflict turns red, one of the user's
        // own turns green. A new entry without either mark gets the paler green, and an unmarked
        // own entry keeps the plain background.
        if (marked)
            item->setBackground(0, fromNew ? QColor(255, 192, 192) : QColor(192, 255, 192));
        else if (fromNew)
            item->setBackground(0, QColor(224, 255, 224));
        item->setToolTip(0, fromNew ? tr("This is a material from the new library")
                                    : tr("This is a material from your library"));
        twLibrary->addTopLevelItem(item);
    }
    twLibrary->sortItems(0, Qt::AscendingOrder);
}

void CutLibraryMergeWidget::on_buttonBox_accepted()
{
    // Without a merge result there is nothing to write, and the empty path tells the caller so.
    if (!mergeData.merged)
    {
        resultPath.clear();
        return;
    }
    const QStringList picked = FileDialog::GetFileNameSingleFilter(
        this, tr("Save Merged Cut Library"), QStringLiteral("Kerfwerks Cut Libraries (*.ckw)"),
        QFileInfo(resultPath).absolutePath(), 1, QFileInfo(resultPath).completeBaseName(), QStringLiteral("ckw"));
    if (picked.isEmpty() || picked.first().isEmpty())
    {
        resultPath.clear();
        return;
    }
    resultPath = picked.first();
    if (!mergeData.merged->Save(resultPath))
    {
        // Whatever that file holds is not the merge: nothing is taken over.
        resultPath.clear();
        ShowCriticalMessage(tr("Library save failed"), tr("The library failed to save"), false, false, this);
    }
}
