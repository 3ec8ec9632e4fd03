/*
 * Base dialog code that sends a generated pattern to be started, saved to a file or framed. Start
 * and Save go through Run, which asks the subclass's Generate for shapes and bounds and passes
 * both to RunTestPattern, while Frame passes on the bounds alone. A subclass builds with
 * NewSetting and AddShape, which add to lists this class owns, so its Generate must call Clear
 * first or the former pattern stays in the run.
 */
#include "camera/tools/TestPatternDialog.h"

#include "camera/wizards/JobRunScope.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>

TestPatternDialog::TestPatternDialog(QWidget* parent, bool patternOnly)
    : QDialog(parent), m_patternOnly(patternOnly)
{
}

TestPatternDialog::~TestPatternDialog()
{
    Clear();
}

QPushButton* TestPatternDialog::ActionButton(const QString& text, const char* icon, const char* name)
{
    auto* button = new QPushButton(QIcon(QString::fromLatin1(icon)), text, this);
    button->setObjectName(QLatin1StringView(name));
    return button;
}

void TestPatternDialog::ConnectButtons(QDialogButtonBox* buttons, QPushButton* frame, QPushButton* start,
                                       QPushButton* save)
{
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(start, &QPushButton::clicked, this, &TestPatternDialog::on_pbStart_clicked);
    connect(save, &QPushButton::clicked, this, &TestPatternDialog::on_pbSave_clicked);
    connect(frame, &QPushButton::clicked, this, &TestPatternDialog::on_pbFrame_clicked);
}

bool TestPatternDialog::FirstShow()
{
    if (!m_firstShow)
        return false;
    m_firstShow = false;
    return true;
}

float TestPatternDialog::DisplayFactor(KeptUnit unit)
{
    const Units& units = GetAppGlobals().units;
    switch (unit)
    {
    case KeptUnit::Length:
        return units.lengthFactor;
    case KeptUnit::Speed:
        return units.speedFactor;
    case KeptUnit::Plain:
        break;
    }
    return 1.0f;
}

void TestPatternDialog::LoadKept(const QList<KeptBox>& boxes)
{
    for (const KeptBox& kept : boxes)
    {
        // Stays as it is when there is no device, so the boxes still show their defaults.
        float value = kept.fallback;
        if (device)
            device->GetSettingFloat(kept.key, value);
        kept.box->setValue(double(value * DisplayFactor(kept.unit)));
    }
}

void TestPatternDialog::StoreKept(const QList<KeptBox>& boxes)
{
    if (device == nullptr)
        return;
    // Dividing undoes the multiplication in LoadKept: with a factor of 0.5, a stored 10 shows as 5
    // and goes back as 10.
    for (const KeptBox& kept : boxes)
        device->SetSettingFloat(kept.key, float(kept.box->value()) / DisplayFactor(kept.unit));
}

void TestPatternDialog::Clear()
{
    // qDeleteAll frees the objects but leaves their pointers in the list, so each clear has to
    // follow.
    qDeleteAll(m_shapes);
    m_shapes.clear();
    qDeleteAll(m_settings);
    m_settings.clear();
}

CutSetting* TestPatternDialog::NewSetting(int layerIndex, int priority, const CutSetting* copyOf)
{
    auto* setting = copyOf ? new CutSetting(*copyOf) : new CutSetting;
    // A copy gets a fresh record too, so its index can differ from that of copyOf.
    auto* record = new LayerRecord;
    record->index = layerIndex;
    record->owned = true;
    setting->SetLayer(record);
    setting->priority = priority;
    m_settings.append(setting);
    return setting;
}

void TestPatternDialog::AddShape(Shape* shape, Rect2& bounds)
{
    const Rect2& box = shape->GetBounds();
    // The first shape replaces whatever the caller's rectangle held; uniting with it could stretch
    // the bounds to an area without shapes.
    if (m_shapes.isEmpty())
        bounds = box;
    else
        bounds.Unite(box);
    m_shapes.append(shape);
}

void TestPatternDialog::Run(JobAction action)
{
    const Rect2 bounds = Generate();
    RunTestPattern(m_shapes, bounds, action, m_patternOnly);
}

void TestPatternDialog::on_pbStart_clicked()
{
    Run(JobAction::Start);
}

void TestPatternDialog::on_pbSave_clicked()
{
    Run(JobAction::SaveFile);
}

void TestPatternDialog::on_pbFrame_clicked()
{
    FrameTestPattern(Generate());
}
