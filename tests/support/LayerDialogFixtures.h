#pragma once

// What the layer settings dialog tests share: drivers that answer the
// capability questions as a test sets them (gantry, galvo, the "Corvane Pro"
// and "Ruida" names), message boxes that answer from a script, the
// document, preferences, device record and display units a dialog reads,
// and small readers of the dialog's controls.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "support/DocumentFixture.h"
#include "support/RecordingProtocol.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonObject>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

// A driver whose capability answers are fields.
class FakeLayerDriver : public RecordingProtocol
{
public:
    enum Kind
    {
        Gantry,
        Galvo,
        CorvanePro,
        Ruida,
    };

    explicit FakeLayerDriver(Kind kind = Gantry, int controllerModel = -1) : model(controllerModel)
    {
        switch (kind)
        {
        case Gantry:
            name = QStringLiteral("GRBL");
            z = true;
            overscanSupported = true;
            constantPower = true;
            cutThrough = true;
            break;
        case Galvo:
            name = QStringLiteral("JCZFiber");
            galvo = true;
            frequency = true;
            qPulse = true;
            break;
        case CorvanePro:
            name = QStringLiteral("Corvane Pro");
            airPower = true;
            break;
        case Ruida:
            name = QStringLiteral("Ruida");
            z = true;
            minPower = true;
            frequency = true;
            defaultSpeed = true;
            defaultPower = true;
            cutThrough = true;
            dotMode = true;
            lasers = 2;
            mask = 3;
            break;
        }
    }

    bool galvo = false;
    int lasers = 1;
    int mask = 1;
    bool z = false;
    bool axisU = false;
    bool constantPower = false;
    bool cutThrough = false;
    bool startEndPause = false;
    bool dotMode = false;
    bool overscanSupported = false;
    bool minPower = false;
    bool frequency = false;
    bool ppi = false;
    bool airPower = false;
    bool autoAir = false;
    bool defaultSpeed = false;
    bool defaultPower = false;
    bool floodFill = true;
    bool maxPower = true;
    bool qPulse = false;
    bool finePulse = false;
    bool secondSource = false;
    bool secondSourceOn = false;
    int model = -1;

    bool IsGalvo() override { return galvo; }
    qint32 GetLaserCount() override { return lasers; }
    qint32 GetLaserMask() override { return mask; }
    bool SupportsZ() override { return z; }
    bool SupportsAxisU() override { return axisU; }
    bool SupportsConstantPower() override { return constantPower; }
    bool SupportsCutThrough() override { return cutThrough; }
    bool SupportsStartEndPause() override { return startEndPause; }
    bool SupportsDotMode() override { return dotMode; }
    bool SupportsOverscan() override { return overscanSupported; }
    bool SupportsMinPower() override { return minPower; }
    bool SupportsFrequencyOverride() override { return frequency; }
    bool SupportsPPI() override { return ppi; }
    bool SupportsAirAssistPower() override { return airPower; }
    bool SupportsAutoAirAssist() override { return autoAir; }
    bool SupportsDefaultSpeed() override { return defaultSpeed; }
    bool SupportsDefaultPower() override { return defaultPower; }
    bool SupportsFloodFill() override { return floodFill; }
    bool SupportsMaxPower() override { return maxPower; }
    bool SupportsQPulseWidth() override { return qPulse; }
    bool UsesFinePulseWidth() override { return finePulse; }
    bool HasSecondSource() override { return secondSource; }
    bool SecondSourceEnabled() override { return secondSourceOn; }
    qint32 GetControllerModel() override { return model; }
};

// Message boxes answered from a queue (No once it is empty), each recorded
// as "title | text".
class AnsweringBoxes : public MessageBoxSink
{
public:
    AnsweringBoxes() { SetMessageBoxSink(this); }
    ~AnsweringBoxes() override { SetMessageBoxSink(nullptr); }
    AnsweringBoxes(const AnsweringBoxes&) = delete;
    AnsweringBoxes& operator=(const AnsweringBoxes&) = delete;

    bool Message(const QString& title, const QString& text, AlertPicture, bool question, bool,
                 QWidget*) override
    {
        boxes.append(title + QStringLiteral(" | ") + text);
        if (!question)
            return true;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    bool Action(const QString& title, const QString& text, const QString&, AlertPicture, bool, QWidget*) override
    {
        boxes.append(title + QStringLiteral(" | ") + text);
        return true;
    }
    int Choice(const QString& title, const QString& text, const QString&, const QString&, const QString&, int,
               AlertPicture, QWidget*) override
    {
        boxes.append(title + QStringLiteral(" | ") + text);
        return 2;
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (const QString& box : boxes)
            titles.append(box.section(QStringLiteral(" | "), 0, 0));
        return titles;
    }

    QList<bool> answers;
    QStringList boxes;
};

// The document, preferences, device record and display units a dialog run
// reads, reset to the defaults, and the answering boxes.
struct LayerDialogScope
{
    LayerDialogScope()
    {
        RegisterBuiltInResources();
        SetAppPrefs(&prefs);
        SetCurrentDevice(&device);
        GetAppGlobals().units.SetUnits(0);
    }
    ~LayerDialogScope()
    {
        SetCurrentProtocol(nullptr);
        GetAppGlobals().units.SetUnits(0);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
    }
    LayerDialogScope(const LayerDialogScope&) = delete;
    LayerDialogScope& operator=(const LayerDialogScope&) = delete;

    DocumentFixture doc;
    AppPrefs prefs;
    DeviceRecord device;
    AnsweringBoxes boxes;
};

// A layer of its own (a private record with this index and colour).
inline std::unique_ptr<CutSetting> MakeLayer(int index, CutType type = CutType_Line,
                                             const QColor& colour = QColor(200, 40, 40))
{
    auto setting = std::make_unique<CutSetting>();
    auto* record = new LayerRecord;
    record->index = index;
    record->color = colour;
    record->kind = LayerRecord::Kind_Color;
    record->owned = true;
    setting->SetLayer(record);
    setting->name = QString::asprintf("C%02d", index);
    setting->SubLayers().first().type = type;
    // Counts the boxes can show, so that an untouched layer stores back equal.
    setting->tabCount = 1;
    setting->tabCountMax = 1;
    return setting;
}

// A closed square shape on `layer`, added to the document.
inline PathShape* AddSquareOn(DocumentFixture& doc, CutSetting* layer, float x)
{
    PathShape* square = doc.Add(MakeSquare(x, 0, 10));
    square->layer = layer;
    return square;
}

template <typename T> T* Child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s in the dialog", name);
    return widget;
}

// Not hidden by the dialog (pages not shown count as shown).
inline bool NotHidden(const QWidget* widget)
{
    return !(widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden));
}

inline void PressOk(QWidget* dialog)
{
    Child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// The first visible control of `dialog` that is cut off: one that reaches
// past the dialog's edge or its parent's, or a text control narrower or
// lower than its text needs. Controls inside a spin box, combo box or tab
// bar are those widgets' own parts. Empty when every control is whole.
inline QString FirstClippedControl(QWidget* dialog)
{
    const QRect inside = dialog->rect();
    const auto widgets = dialog->findChildren<QWidget*>();
    for (QWidget* w : widgets)
    {
        if (!w->isVisibleTo(dialog) || w->isWindow())
            continue;
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const QRect box(w->mapTo(dialog, QPoint(0, 0)), w->size());
        if (!inside.contains(box))
            return QStringLiteral("%1 at %2,%3 %4x%5 outside the dialog %6x%7")
                .arg(name).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                .arg(inside.width()).arg(inside.height());
        if (QWidget* parent = w->parentWidget(); parent && parent != dialog && !parent->rect().contains(w->geometry()))
            return QStringLiteral("%1 reaches past its parent %2").arg(name, parent->objectName());
        const bool texty = w->inherits("QAbstractButton") || w->inherits("QLabel") || w->inherits("QAbstractSpinBox") ||
                           w->inherits("QComboBox");
        const QSize need = w->minimumSizeHint();
        if (texty && (w->width() < need.width() || w->height() < need.height()) &&
            w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
            return QStringLiteral("%1 is %2x%3, its text needs %4x%5")
                .arg(name).arg(w->width()).arg(w->height()).arg(need.width()).arg(need.height());
    }
    return {};
}

