// The driver settings rows as widgets (offscreen): what each kind shows,
// typing filters, dependencies, and what saving writes.

#include "CoreGui/laser/ProtocolSettingsUI.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/ClickAreas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using ProtocolSettings::ProtocolSettingsUI;
using ProtocolSettings::SettingDef;

namespace
{
// Fills only what every row needs; a test sets the rest on the result. The key is repeated in the
// tooltip, so "CommentChars" gives "Tip of CommentChars" and a test can tell whose tip a control
// shows. Rows that leave variant alone rely on its default being one that Page displays.
SettingDef Row(const char* key, qint32 kind, const QString& title = QStringLiteral("Title"))
{
    SettingDef d;
    d.key = key;
    d.kind = kind;
    d.title = title;
    d.tooltip = QStringLiteral("Tip of ") + QLatin1StringView(key);
    return d;
}

// Hands out the definitions of the test in place of a driver's own. Page fills the list before it
// constructs the ui, so the rows are there whenever the ui asks for them.
class RowsDriver : public Protocol_Dummy
{
public:
    void GetCustomSettingsRows(QList<ProtocolSettingRow>& rows) override { rows = definitions; }
    QList<SettingDef> definitions;
};

// Answers one key with a recognisable sheet and the others with an empty string, so
// groupsHoldTheirRows() can tell that the group box asked for its own key.
class FixedStyle : public ProtocolSettings::StyleSource
{
public:
    QString StyleSheet(const QString& key) const override
    {
        return key == QLatin1StringView("SettingsGrpBox") ? QStringLiteral("QGroupBox { color: red; }")
                                                          : QString();
    }
};

// A page with the rows of the driver, built the way a settings page does.
struct Page
{
    // The order matters: settings and definitions are in place before the ui is built, and the
    // theme is set before any row is created.
    explicit Page(QList<SettingDef> definitions, const QJsonObject& settings = QJsonObject())
    {
        device.settings = settings;
        driver.definitions = std::move(definitions);
        ui = std::make_unique<ProtocolSettingsUI>(&driver, &device);
        ui->SetTheme(&style);
        auto* layout = new QVBoxLayout(&widget);
        // Rows of another variant never reach CreateSettingRow(). A null result is allowed and
        // leaves no entry in rows, so the size of rows counts what was added to the page's own
        // layout.
        for (const SettingDef& d : ui->Definitions())
            if (d.variant == 255 || d.variant == 1)
                if (QWidget* row = ui->CreateSettingRow(d, &widget))
                {
                    layout->addWidget(row);
                    rows.append(row);
                }
        // Called once after the loop, when all controls exist, so a row can depend on one that
        // stands later in the list.
        ui->UpdateEnabledRows();
        widget.show();
    }
    // Gives null both when no control is registered for the key and when it is of another class,
    // so tests check the result before use.
    template <typename T> T* Control(const char* key) { return qobject_cast<T*>(ui->FindWidget(key)); }

    // Members are destroyed in reverse order. The ui holds pointers to the driver, device and
    // style, so it is declared after them and goes first. The pointers in rows do not own
    // anything; the parent widget deletes the rows.
    RowsDriver driver;
    DeviceRecord device;
    FixedStyle style;
    QWidget widget;
    std::unique_ptr<ProtocolSettingsUI> ui;
    QList<QWidget*> rows;
};
} // namespace

class TestProtocolSettingsUI : public QObject
{
    Q_OBJECT

private slots:
    // Of the typed "a;b(" the letters are not in allowedChars and are dropped, which leaves ";(".
    // That is also exactly the maximum length of 2.
    void textRowKeepsOnlyAllowedCharacters()
    {
        SettingDef text = Row("CommentChars", SettingDef::Kind_Text);
        text.allowedChars = QStringLiteral(";()!@#%^&");
        text.maxLength = 2;
        Page page({text});
        auto* edit = page.Control<QLineEdit>("CommentChars");
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), 2);
        QCOMPARE(edit->toolTip(), QStringLiteral("Tip of CommentChars"));
        QSignalSpy changed(page.ui.get(), &ProtocolSettingsUI::SettingChanged);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("a;b("));
        QCOMPARE(edit->text(), QStringLiteral(";("));
        // Four keys give four signals, although two of the characters did not stay.
        QCOMPARE(changed.size(), 4);
        // The first argument of the signal is the key of the row that changed.
        QCOMPARE(changed.constLast().constFirst().toString(), QStringLiteral("CommentChars"));
        // Nothing reaches the record before saving.
        QString stored;
        QVERIFY(!page.device.GetSettingString(QLatin1StringView("CommentChars"), stored));
        page.ui->SaveSettings();
        QVERIFY(page.device.GetSettingString(QLatin1StringView("CommentChars"), stored));
        QCOMPARE(stored, QStringLiteral(";("));
    }

    // index is the position of the stored value in optionValues, so true gives 1. An invalid
    // QVariant stands for a key that is absent from the record.
    void comboRows_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("index"); // -1: no match
        QTest::newRow("first") << QVariant(false) << 0;
        QTest::newRow("second") << QVariant(true) << 1;
        QTest::newRow("absent reads false") << QVariant() << 0;
        QTest::newRow("wrong type") << QVariant(QStringLiteral("yes")) << 0; // not a boolean: the default
    }

    // Labels and values are parallel lists: the box shows optionLabels[i] and saving writes
    // optionValues[i]. Choosing index 1 therefore stores true, whatever the row started with.
    void comboRows()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, index);
        SettingDef combo = Row("DwellIsMilliseconds", SettingDef::Kind_Combo, QStringLiteral("Dwell Units"));
        combo.optionLabels = QStringList{"seconds", "milliseconds"};
        combo.optionValues = QVariantList{false, true};
        combo.valueType = SettingDef::Value_Bool;
        QJsonObject settings;
        // An absent value must leave the key out altogether, which is a different case from
        // storing a null under it.
        if (stored.isValid())
            settings.insert("DwellIsMilliseconds", QJsonValue::fromVariant(stored));
        Page page({combo}, settings);
        auto* box = page.Control<QComboBox>("DwellIsMilliseconds");
        QVERIFY(box);
        QCOMPARE(box->currentIndex(), index);
        QCOMPARE(box->itemText(1), QStringLiteral("milliseconds"));

        box->setCurrentIndex(1);
        page.ui->SaveSettings();
        bool ms = false;
        QVERIFY(page.device.GetSettingBool(QLatin1StringView("DwellIsMilliseconds"), ms));
        QVERIFY(ms);
    }

    // The stored 7 equals neither 1 nor 2. The row then has its label but no box, and no control
    // is registered for the key.
    void unmatchedComboShowsOnlyItsLabel()
    {
        SettingDef combo = Row("Speed", SettingDef::Kind_Combo, QStringLiteral("Speed Mode"));
        combo.optionLabels = QStringList{"slow", "fast"};
        combo.optionValues = QVariantList{1, 2};
        combo.valueType = SettingDef::Value_Int;
        Page empty({combo}, QJsonObject{{"Speed", 7}});
        QCOMPARE(empty.rows.size(), 1);
        QWidget* row = empty.rows.constFirst();
        QVERIFY(!empty.ui->FindWidget("Speed"));
        QVERIFY(row->findChildren<QComboBox*>().isEmpty());
        const QList<QLabel*> labels = row->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.constFirst()->text(), QStringLiteral("Speed Mode"));
        // With no control to read from, saving must leave the 7 as it was and not replace it with
        // one of the options.
        empty.ui->SaveSettings();
        int speed = 0;
        QVERIFY(empty.device.GetSettingInt(QLatin1StringView("Speed"), speed));
        QCOMPARE(speed, 7);

        // Labels and values of different lengths build nothing.
        SettingDef broken = combo;
        // Two labels now stand against one value, so the pairs no longer match up and the result
        // is null.
        broken.optionValues = QVariantList{1};
        QVERIFY(!empty.ui->CreateSettingRow(broken, &empty.widget));
    }

    // The record starts empty, so "HasVacuum" reads as false and its dependent begins disabled.
    // Each click must update the dependent at once, without a save, while the row that names no
    // dependency stays enabled throughout.
    void checkBoxesEnableTheirDependents()
    {
        SettingDef vacuum = Row("HasVacuum", SettingDef::Kind_Check, QStringLiteral("Has Vacuum"));
        SettingDef stop = Row("AbortVacOff", SettingDef::Kind_Check, QStringLiteral("Stop Vacuum"));
        stop.dependencies = QStringList{"HasVacuum"};
        SettingDef free = Row("VerboseOutput", SettingDef::Kind_Check);
        Page page({vacuum, stop, free});
        auto* has = page.Control<QCheckBox>("HasVacuum");
        auto* dependent = page.Control<QCheckBox>("AbortVacOff");
        auto* other = page.Control<QCheckBox>("VerboseOutput");
        QVERIFY(has && dependent && other);
        QCOMPARE(has->text(), QStringLiteral("Has Vacuum"));
        // This direction puts the box to the right of its text.
        QCOMPARE(has->layoutDirection(), Qt::RightToLeft);
        // Unticked (absent) at first: the dependent row is off.
        QVERIFY(!dependent->isEnabled());
        QVERIFY(other->isEnabled());
        ClickInside(has);
        QVERIFY(has->isChecked());
        QVERIFY(dependent->isEnabled());
        ClickInside(has);
        QVERIFY(!dependent->isEnabled());
        QVERIFY(other->isEnabled());

        page.ui->SaveSettings();
        // Starts as true so that the false below can only come from the record. After two clicks
        // the box is unticked, and saving writes that false explicitly, although the key was
        // absent before.
        bool value = true;
        QVERIFY(page.device.GetSettingBool(QLatin1StringView("HasVacuum"), value));
        QVERIFY(!value);
    }

    // The group widget carries the selected index in its "radIdx" property. The stored "b" is
    // optionValues[1], so it starts at 1; clicking the third button moves it to 2, and saving
    // writes optionValues[2], "c".
    void radioGroup()
    {
        SettingDef radio = Row("Mode", SettingDef::Kind_Radio, QStringLiteral("Mode"));
        radio.optionLabels = QStringList{"one", "two", "three"};
        radio.optionValues = QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        radio.valueType = SettingDef::Value_String;
        Page page({radio}, QJsonObject{{"Mode", "b"}});
        QWidget* group = page.ui->FindWidget("Mode");
        QVERIFY(group);
        QCOMPARE(group->property("radIdx").toInt(), 1);
        // findChildren() lists the buttons in the order they were created, which is the order of
        // the options. The size check protects the indexing below it.
        const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>();
        QCOMPARE(buttons.size(), 3);
        QVERIFY(buttons[1]->isChecked());
        buttons[2]->click();
        QCOMPARE(group->property("radIdx").toInt(), 2);
        page.ui->SaveSettings();
        QString stored;
        QVERIFY(page.device.GetSettingString(QLatin1StringView("Mode"), stored));
        QCOMPARE(stored, QStringLiteral("c"));
    }

    // The record holds millimetres even when the row shows inches: 76.2 / 25.4 = 3.0. Units of 2
    // show the number without suffix or conversion. The last row has nothing stored and falls back
    // to the minimum of 2.0 set in numberRows().
    void numberRows_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QVariant>("stored"); // millimetres
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("shown");
        QTest::newRow("millimetres") << 0 << QVariant(12.5) << "mm" << 12.5;
        QTest::newRow("inches") << 1 << QVariant(76.2) << "in" << 3.0;
        QTest::newRow("plain") << 2 << QVariant(3.0) << "" << 3.0;
        QTest::newRow("absent shows the minimum") << 0 << QVariant() << "mm" << 2.0;
    }

    void numberRows()
    {
        QFETCH(int, units);
        QFETCH(QVariant, stored);
        QFETCH(QString, suffix);
        QFETCH(double, shown);
        SettingDef number = Row("Offset", SettingDef::Kind_Number);
        number.units = units;
        number.minimum = 2.0f;
        number.maximum = 500.0f;
        number.decimals = 3;
        QJsonObject settings;
        if (stored.isValid())
            settings.insert("Offset", stored.toDouble());
        Page page({number}, settings);
        auto* entry = page.Control<QDoubleSpinBox>("Offset");
        QVERIFY(entry);
        QCOMPARE(entry->suffix(), suffix);
        QCOMPARE(entry->value(), shown);
        QCOMPARE(entry->decimals(), 3);
        entry->setValue(4.0);
        page.ui->SaveSettings();
        float saved = 0.0f;
        QVERIFY(page.device.GetSettingFloat(QLatin1StringView("Offset"), saved));
        // Saving converts back: 4.0 typed as inches is stored as 101.6, while the other units
        // store 4.0 unchanged.
        QCOMPARE(saved, units == 1 ? 4.0f * 25.4f : 4.0f);
    }

    // Five definitions go in, of which the page must show the group, with its member inside it.
    // The one naming a missing group, the one of an unknown kind and the one of another variant
    // must not register a control.
    void groupsHoldTheirRows()
    {
        SettingDef group = Row("AccessoryGroup", SettingDef::Kind_Group, QStringLiteral("Accessories"));
        SettingDef inside = Row("HasCoolant", SettingDef::Kind_Check, QStringLiteral("Has Coolant"));
        // Membership goes by key: parentKey repeats the key of the group, which stands earlier in
        // the list.
        inside.parentKey = "AccessoryGroup";
        SettingDef orphan = Row("Lost", SettingDef::Kind_Check);
        orphan.parentKey = "NoSuchGroup";
        SettingDef unknown = Row("Weird", 9);
        SettingDef other = Row("Other", SettingDef::Kind_Check);
        other.variant = 2; // the sibling product's row: not on this page
        Page page({group, inside, orphan, unknown, other});
        auto* box = page.Control<QGroupBox>("AccessoryGroup");
        QVERIFY(box);
        // The box adds a trailing space to the title from the definition.
        QCOMPARE(box->title(), QStringLiteral("Accessories "));
        QCOMPARE(box->styleSheet(), QStringLiteral("QGroupBox { color: red; }"));
        auto* coolant = page.Control<QCheckBox>("HasCoolant");
        QVERIFY(coolant);
        // The box must be the direct parent. Adding the check box to the page's layout would have
        // moved it to the page widget, so this also shows that it was not added there.
        QCOMPARE(coolant->parentWidget(), box);
        QVERIFY(!page.ui->FindWidget("Lost"));
        QVERIFY(!page.ui->FindWidget("Weird"));
        QVERIFY(!page.ui->FindWidget("Other"));
        QCOMPARE(page.rows.size(), 2);
    }
};

// Widgets can only be created once a QApplication exists, and the generated main() sets one up
// before the first test runs.
QTEST_MAIN(TestProtocolSettingsUI)
#include "tst_protocolsettingsui.moc"
