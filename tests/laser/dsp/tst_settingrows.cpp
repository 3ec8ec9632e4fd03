#include "CoreGui/laser/MachineSetting.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"

#include <QtTest>

namespace
{
const MachineSetting* Row(const MachineSettingList& table, const QString& label)
{
    for (const MachineSetting& row : table)
        if (row.label == label)
            return &row;
    return nullptr;
}

using Choices = QList<QPair<qint32, QString>>;

Choices ChoicesOf(const MachineSetting& row)
{
    Choices out;
    for (const MachineSettingOption& o : row.options)
        out.append({o.value, o.text});
    return out;
}
} // namespace

class TestSettingRows : public QObject
{
    Q_OBJECT

private slots:
    void plainFormHasNoRangeOrChoices_data()
    {
        QTest::addColumn<qint32>("kind");
        QTest::newRow("on/off") << qint32(MachineSetting_Bool);
        QTest::newRow("heading") << qint32(MachineSetting_Group);
        QTest::newRow("choice kind") << qint32(MachineSetting_Choice);
    }
    void plainFormHasNoRangeOrChoices()
    {
        QFETCH(qint32, kind);
        const MachineSetting row(-2, QStringLiteral("Vendor Settings"), MachineSettingKind(kind));
        QCOMPARE(row.id, -2);
        QCOMPARE(row.label, QStringLiteral("Vendor Settings"));
        QCOMPARE(qint32(row.kind), kind);
        QCOMPARE(row.decimals, 0);
        QVERIFY(row.options.isEmpty());
    }

    void rowsKeepTheChoicesTheyWereMadeWith()
    {
        MachineSettingOptions list;
        list.Add(0, QStringLiteral("On/off with laser"));
        const MachineSetting first(0x100, QStringLiteral("Air Assist Mode"), list);
        list.Add(1, QStringLiteral("On/off by layer"));
        const MachineSetting second(0x101, QStringLiteral("Other"), list);
        QCOMPARE(ChoicesOf(first), (Choices{{0, "On/off with laser"}}));
        QCOMPARE(ChoicesOf(second), (Choices{{0, "On/off with laser"}, {1, "On/off by layer"}}));
        QCOMPARE(first.kind, MachineSetting_Choice);
    }

    // The Ruida tube rows are made from one list the table builder lets go
    // of; both keep its choices in order.
    void tubeRowsShareOneList()
    {
        Protocol_Ruida ruida;
        MachineSettingList table;
        ruida.GetMachineSettingsTable(table);
        const MachineSetting* tube = Row(table, QStringLiteral("Tube Type"));
        const MachineSetting* tube2 = Row(table, QStringLiteral("Tube 2 Type"));
        QVERIFY(tube && tube2);
        const Choices expected{{0, "Glass Tube"}, {1, "RF (no pre-ignition)"}, {2, "RF (with pre-ignition)"}};
        QCOMPARE(ChoicesOf(*tube), expected);
        QCOMPARE(ChoicesOf(*tube2), expected);
        QCOMPARE(tube->kind, MachineSetting_Choice);
    }

    void choiceValuesNeedNotFollowOneAnother()
    {
        Protocol_Topwisdom topwisdom;
        MachineSettingList table;
        topwisdom.GetMachineSettingsTable(table);
        const MachineSetting* tube = Row(table, QStringLiteral("Tube Type"));
        QVERIFY(tube);
        QCOMPARE(ChoicesOf(*tube), (Choices{{0, "Glass Tube"}, {8, "Coherent"}, {16, "RF"}}));
        // A value between two choices shows the first one.
        QCOMPARE(tube->OptionIndexFor(4), qsizetype(0));
        QCOMPARE(tube->OptionIndexFor(16), qsizetype(2));
    }
};

QTEST_MAIN(TestSettingRows)
#include "tst_settingrows.moc"
