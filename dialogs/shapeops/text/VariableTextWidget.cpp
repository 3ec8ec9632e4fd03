/*
 * Builds the dock's controls in code and keeps them in step with the object that
 * GetVariableTextSettings returns, which holds the counter, the CSV file name and the auto-advance
 * choice. An edit goes from its value slot into the settings, while the step, reset and browse
 * buttons change the settings first and then read them back into the controls. While m_updating is
 * set the value slots return at once, so filling the controls writes nothing back. Slots are found
 * by object name, so a control's name and its slot have to change together. Test and Bake go
 * further and act on the current project's shapes.
 */
#include "dialogs/shapeops/text/VariableTextWidget.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "widgets/FileDialog.h"
#include "widgets/SwitchStyle.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace
{
// The object name is functional: connectSlotsByName pairs "pbPrev" with on_pbPrev_clicked. A
// renamed button still compiles and shows, but its slot no longer runs.
QPushButton* IconButton(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(16, 16));
    return button;
}

QSpinBox* Counter(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    return box;
}
} // namespace

VariableTextWidget::VariableTextWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("VariableTextWidget"));
    resize(367, 170);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("dockWidgetContents"));
    auto* grid = new QGridLayout(body);

    // The array index fixes each label's role, and Retranslate relies on it: 0 is Current, 1
    // Start, 2 End, 3 Advance by. The object names do not follow that order.
    const char* labelNames[4] = {"label_4", "label", "label_2", "label_3"};
    for (int i = 0; i < 4; ++i)
    {
        m_labels[i] = new QLabel(body);
        m_labels[i]->setObjectName(QString::fromLatin1(labelNames[i]));
        m_labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The top value leaves room for a step in a 32-bit int: 2000000000 plus the largest increment,
    // 10000000, is 2010000000, still below 2147483647.
    m_current = Counter(body, "sbCurrent", 0, 2000000000);
    m_start = Counter(body, "sbStart", 0, 2000000000);
    m_end = Counter(body, "sbEnd", 0, 2000000000);
    // The minimum of 1 means that a step entered here can be neither zero nor negative.
    m_increment = Counter(body, "sbIncrement", 1, 10000000);
    m_prev = IconButton(body, "pbPrev", ":/res/icons/arrow-88-left-128.png");
    m_next = IconButton(body, "pbNext", ":/res/icons/arrow-24-right-128.png");
    m_test = IconButton(body, "pbTest", ":/res/icons/desktop-2-128.png");
    m_reset = IconButton(body, "pbReset", ":/res/icons/ccw-2-128.png");
    m_bake = IconButton(body, "pbBake", ":/res/icons/letter-a-128.png");
    m_autoAdvance = new QCheckBox(body);
    m_autoAdvance->setObjectName(QStringLiteral("cbAutoAdvance"));
    m_autoAdvance->setChecked(true);
    ApplySwitchStyle(m_autoAdvance);

    // Row numbers only set the order from top to bottom; unused ones such as 1 and 3 hold nothing.
    grid->addWidget(m_labels[0], 0, 0);
    grid->addWidget(m_current, 0, 1);
    grid->addWidget(m_prev, 0, 2);
    grid->addWidget(m_next, 0, 3);
    grid->addWidget(m_labels[1], 2, 0);
    grid->addWidget(m_start, 2, 1);
    grid->addWidget(m_test, 2, 2, 1, 2);
    grid->addWidget(m_labels[2], 5, 0);
    grid->addWidget(m_end, 5, 1);
    grid->addWidget(m_reset, 5, 2);
    grid->addWidget(m_bake, 5, 3);
    grid->addWidget(m_labels[3], 7, 0);
    grid->addWidget(m_increment, 7, 1);
    grid->addWidget(m_autoAdvance, 7, 2, 1, 2);
    auto* line = new QFrame(body);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 8, 0, 1, 4);

    m_csvGroup = new QGroupBox(body);
    m_csvGroup->setObjectName(QStringLiteral("groupBox"));
    auto* csv = new QGridLayout(m_csvGroup);
    m_fileName = new QLabel(m_csvGroup);
    m_fileName->setObjectName(QStringLiteral("lblFilename"));
    m_browse = new QPushButton(m_csvGroup);
    m_browse->setObjectName(QStringLiteral("pbBrowse"));
    m_clear = new QPushButton(m_csvGroup);
    m_clear->setObjectName(QStringLiteral("pbClear"));
    csv->addWidget(m_fileName, 0, 0, 1, 2);
    csv->addWidget(m_browse, 0, 2);
    csv->addWidget(m_clear, 0, 3);
    csv->setColumnStretch(0, 2);
    csv->setColumnStretch(1, 1);
    csv->setColumnStretch(2, 1);
    csv->setColumnStretch(3, 1);
    grid->addWidget(m_csvGroup, 9, 0, 1, 4);
    setWidget(body);

    // Each pair starts with the widget that ended the pair before. setTabOrder only puts its
    // second widget behind its first, so the pairs have to be given in this sequence to form one
    // chain.
    for (auto [from, to] : std::initializer_list<std::pair<QWidget*, QWidget*>>{
             {m_current, m_start}, {m_start, m_end}, {m_end, m_increment}, {m_increment, m_prev}, {m_prev, m_next},
             {m_next, m_test}, {m_test, m_reset}, {m_reset, m_autoAdvance}, {m_autoAdvance, m_browse},
             {m_browse, m_clear}})
        setTabOrder(from, to);

    // Retranslate uses every label and button without a null check, so it can run only once all of
    // them have been created.
    Retranslate();
    // Set here and not in Retranslate, so that a language change leaves the name of a loaded file
    // on show.
    m_fileName->setText(tr("(None)"));
    // Connecting comes last: the children must already exist with their names, and the start
    // values set above reach no slot.
    QMetaObject::connectSlotsByName(this);
    m_updating = false;
}

void VariableTextWidget::Retranslate()
{
    setWindowTitle(tr("Variable Text"));
    m_labels[0]->setText(tr("Current:"));
    m_labels[1]->setText(tr("Start:"));
    m_labels[2]->setText(tr("End:"));
    m_labels[3]->setText(tr("Advance by:"));
    m_prev->setText(tr("Previous"));
    m_prev->setToolTip(tr("Go to the previous page of entries"));
    m_next->setText(tr("Next"));
    m_next->setToolTip(tr("Go to the next page of entries"));
    m_test->setText(tr("Test"));
    m_test->setToolTip(tr("Briefly show what the evaluated text will look like"));
    m_reset->setText(tr("Reset"));
    m_reset->setToolTip(tr("Reset back to the start of the sequence"));
    m_bake->setText(tr("Bake"));
    m_bake->setToolTip(tr("Convert all Variable Text into normal text objects"));
    m_increment->setToolTip(tr("How far in the sequence to jump when clicking the Next / Previous buttons"));
    m_autoAdvance->setText(tr("Auto-Advance"));
    m_autoAdvance->setToolTip(tr("Automatically advance the serial text after a job is sent with Start or Send"));
    m_csvGroup->setTitle(tr("CSV File"));
    m_browse->setText(tr("Browse"));
    m_browse->setToolTip(tr("Open a new CSV file for CSV/Merge text fields"));
    m_clear->setText(tr("Clear"));
    m_clear->setToolTip(tr("Unload the current CSV file"));
}

// The label shows the bare file name and the tooltip the full path: data/names.csv appears as
// names.csv. An empty path leaves both empty.
void VariableTextWidget::ShowFile()
{
    const QString path = GetVariableTextSettings().fileName;
    m_fileName->setText(QFileInfo(path).fileName());
    m_fileName->setToolTip(path);
}

void VariableTextWidget::UpdateFromState()
{
    // Without the guard each setValue would run its slot, write to the settings and send an event.
    // The former flag is put back instead of false, so a call made while another update is running
    // does not end that update's guard.
    const bool was = std::exchange(m_updating, true);
    const VariableTextSettings& settings = GetVariableTextSettings();
    m_current->setValue(settings.Current);
    m_start->setValue(settings.Start);
    m_end->setValue(settings.End);
    m_increment->setValue(settings.Increment);
    m_autoAdvance->setChecked(settings.AutoAdvance);
    ShowFile();
    m_updating = was;
}

void VariableTextWidget::ShowCurrent()
{
    // The guard keeps setValue from sending its own event; the single event below then goes out
    // even if the number has not changed. A value outside the box's range shows clamped, and the
    // setting itself stays as it is.
    const bool was = std::exchange(m_updating, true);
    m_current->setValue(GetVariableTextSettings().Current);
    m_updating = was;
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_sbCurrent_valueChanged(int value)
{
    // True while the program fills the box; the value came from the settings then and needs no way
    // back.
    if (m_updating)
        return;
    GetVariableTextSettings().Current = value;
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_sbStart_valueChanged(int value)
{
    if (m_updating)
        return;
    GetVariableTextSettings().Start = value;
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_sbEnd_valueChanged(int value)
{
    if (m_updating)
        return;
    GetVariableTextSettings().End = value;
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_sbIncrement_valueChanged(int value)
{
    if (m_updating)
        return;
    GetVariableTextSettings().Increment = value;
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_pbPrev_clicked()
{
    // The step is taken on the settings, not on the number in the box, and ShowCurrent fetches the
    // result. The order matters: the other way round the box would show the old value.
    GetVariableTextSettings().Previous();
    ShowCurrent();
}

void VariableTextWidget::on_pbNext_clicked()
{
    GetVariableTextSettings().Advance();
    ShowCurrent();
}

void VariableTextWidget::on_pbReset_clicked()
{
    GetVariableTextSettings().ResetCounter();
    ShowCurrent();
}

void VariableTextWidget::on_pbClear_clicked()
{
    // The counter boxes are left alone, since just the file part changes on screen.
    GetVariableTextSettings().ClearCsv();
    m_fileName->clear();
    m_fileName->setToolTip(QString());
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_pbBrowse_clicked()
{
    AppPrefs* prefs = GetAppPrefs();
    const QStringList chosen = FileDialog::GetFileNameSingleFilter(
        this, tr("Open CSV file"), tr("CSV files (*.csv *.txt)"), prefs ? prefs->LastCSVPath : QString(), 0);
    // A cancelled dialog may come back as an empty list or as a list with an empty name; both
    // leave the settings and the remembered folder untouched.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString path = chosen.first();
    VariableTextSettings& settings = GetVariableTextSettings();
    const CsvLoadResult result = settings.OpenCsv(path);
    // The folder is remembered before the result is looked at, so after a failed load the next
    // dialog still opens there.
    if (prefs)
        prefs->LastCSVPath = QFileInfo(path).absolutePath();
    // Only a successful load refills the controls. The line number in the message is read from the
    // settings, where the load has left it, so it has to be read before another load.
    if (result == CsvFieldMismatch)
        ShowCriticalMessage(tr("Bad CSV formatting"),
                            tr("The CSV file had an error on line %1").arg(settings.errorLine), false, false, this);
    else if (result == CsvNotFound)
        ShowCriticalMessage(tr("CSV file not found"), tr("The CSV file was not found, or could not be opened"),
                            false, false, this);
    else if (result == CsvLoaded)
        UpdateFromState();
    // Sent for every result, failed loads included.
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_pbTest_pressed()
{
    // The CSV is loaded before the flag is set and the project refreshed, so an evaluation during
    // that refresh comes after the load.
    GetVariableTextSettings().LoadCsv(false);
    // A global switch that is on just while the button is held. Changing it alone does not refresh
    // the project's texts, hence the refresh both here and on release.
    EvaluateVariableText = true;
    if (Project* project = GetCurrentProject())
        project->RefreshVariableText();
    LaserEvent::Send(LaserEvent_Repaint);
}

void VariableTextWidget::on_pbTest_released()
{
    // Qt also emits released when the pointer is dragged off the held button, and pressed again
    // when it returns, so this pair can run several times in one hold.
    EvaluateVariableText = false;
    if (Project* project = GetCurrentProject())
        project->RefreshVariableText();
    LaserEvent::Send(LaserEvent_Repaint);
}

void VariableTextWidget::on_cbAutoAdvance_stateChanged(int state)
{
    if (m_updating)
        return;
    GetVariableTextSettings().AutoAdvance = state != Qt::Unchecked;
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void VariableTextWidget::on_pbBake_clicked()
{
    Project* project = GetCurrentProject();
    if (!project || !project->FirstShape())
        return;
    // The shapes are gathered first and handed over together, so nothing is changed while the
    // iterator walks and the whole bake is one undo step.
    QList<Shape*> collected;
    ShapeIterator it(project->FirstShape());
    while (it.Current())
    {
        Shape* shape = it.Current();
        // Text and bar codes alone are asked for their mode; those in Normal mode have nothing to
        // evaluate and are left out.
        if ((shape->GetType() == ShapeType_Text || shape->GetType() == ShapeType_BarCode) &&
            shape->VariableTextMode() != VariableText::Normal)
            collected.append(shape);
        if (!it.Next(true))
            break;
    }
    // With nothing to bake no step is pushed, so the undo history gains no entry without effect.
    if (!collected.isEmpty())
        GetUndoStack()->Push(new UndoBakeVariableText(collected));
}
