// The row model of both bundle dialogs: its tree under the model tester,
// refused duplicates, group order, icons, sizes, notes, disabled rows and
// the links between device and library rows.

#include "dialogs/bundle/ZipActionModel.h"

#include <QAbstractItemModelTester>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

namespace
{
ZipAction* Row(const QString& id, const QString& name)
{
    auto* row = new ZipAction;
    if (!id.isEmpty())
        row->values.insert("id", id);
    row->values.insert("name", name);
    row->values.insert("checkable", true);
    row->values.insert("checked", true);
    return row;
}

QStringList Names(ZipAction* node)
{
    QStringList names;
    for (ZipAction* child : node->children)
        names.append(child->Text("name"));
    return names;
}
} // namespace

class TestZipActionModel : public QObject
{
    Q_OBJECT

private slots:
    void treeUnderTheModelTester()
    {
        ZipActionModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.AddRowToGroup(Row("a", "Settings"), "Application").isValid());
        QVERIFY(model.AddRowToGroup(Row("b", "Laser"), "Devices").isValid());
        QVERIFY(model.AddRowToGroup(Row("c", "Hotkeys"), "Application").isValid());
        // A second row with the same id is refused; the first stays.
        QVERIFY(!model.AddRowToGroup(Row("a", "Other settings"), "Application").isValid());
        // Groups in the order of their first row, rows in insertion order.
        QCOMPARE(Names(&model.root), QStringList({"Application", "Devices"}));
        QCOMPARE(Names(model.root.children.at(0)), QStringList({"Settings", "Hotkeys"}));
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex application = model.index(0, 0);
        QCOMPARE(model.rowCount(application), 2);
        QCOMPARE(model.parent(model.index(1, 0, application)), application);
        QVERIFY(!model.hasChildren(model.index(0, 0, application)));
        QVERIFY(!model.hasChildren(model.index(0, 1)));
        model.ClearRows();
        QCOMPARE(model.rowCount(), 0);
    }

    void displayedCells()
    {
        ZipActionModel model;
        model.locale = QLocale::c();
        model.LoadIcons(16);
        ZipAction* big = Row("big", "Big library");
        big->values.insert("size", qint64(5) * 1024 * 1024 * 1024);
        model.AddRowToGroup(big, "Material Libraries");
        ZipAction* plain = Row("plain", "Plain");
        plain->values.insert("note", "a note");
        plain->values.insert("icon", "protocol:No such type");
        model.AddRowToGroup(plain, "Material Libraries");
        ZipAction* done = Row("done", "Done");
        done->values.insert("status", "done");
        done->values.insert("size", 10);
        model.AddRowToGroup(done, "Material Libraries");
        ZipAction* error = Row("error", "Broken");
        error->values.insert("status", "error");
        model.AddRowToGroup(error, "Material Libraries");
        const QModelIndex group = model.index(0, 0);
        QCOMPARE(model.data(model.index(0, 1, group), Qt::DisplayRole).toString(), QStringLiteral("5.00 GB"));
        // No size: the size cell shows the notes.
        QCOMPARE(model.data(model.index(1, 1, group), Qt::DisplayRole).toString(), QStringLiteral("a note"));
        QCOMPARE(model.data(model.index(1, 3, group), Qt::DisplayRole).toString(), QStringLiteral("a note"));
        QCOMPARE(model.data(model.index(2, 3, group), Qt::DisplayRole).toString(), QStringLiteral("already done"));
        QCOMPARE(model.data(model.index(3, 3, group), Qt::DisplayRole).toString(), QStringLiteral("error"));
        // The default icon for a row without "icon", none for an unknown
        // icon and for group rows.
        QVERIFY(!model.data(model.index(0, 0, group), Qt::DecorationRole).value<QPixmap>().isNull());
        QVERIFY(!model.data(model.index(1, 0, group), Qt::DecorationRole).isValid());
        QVERIFY(!model.data(group, Qt::DecorationRole).isValid());
        // A done row is disabled in columns 0 to 2, its notes follow the link.
        for (int column = 0; column < 3; ++column)
            QVERIFY(!(model.flags(model.index(2, column, group)) & Qt::ItemIsEnabled));
        QVERIFY(model.flags(model.index(1, 0, group)) & Qt::ItemIsEnabled);
        QVERIFY(!(model.flags(model.index(2, 3, group)) & Qt::ItemIsEnabled));
        done->values.insert("link-checked", true);
        QVERIFY(model.flags(model.index(2, 3, group)) & Qt::ItemIsEnabled);
        QVERIFY(model.flags(model.index(2, 0, group)) & Qt::ItemIsUserCheckable);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Notes"));
    }

    void checksAndLinks()
    {
        ZipActionModel model;
        ZipAction* library = Row("lib", "Wood");
        library->values.insert("filename", "Wood.ckw");
        library->values.insert("path", "/libs/Wood.ckw");
        model.AddRowToGroup(library, "Material Libraries");
        ZipAction* device = Row("dev", "Laser");
        device->values.insert("link-filename", "Wood.ckw");
        device->values.insert("link-path", "/libs/Wood.ckw");
        device->values.insert("link-name", "Wood");
        model.AddRowToGroup(device, "Devices");
        ZipAction* lost = Row("lost", "Other laser");
        lost->values.insert("link-filename", "Gone.ckw");
        lost->values.insert("link-checked", true);
        model.AddRowToGroup(lost, "Devices");
        library->values.insert("checked", false);
        UpdateLinkStatus(&model);
        QCOMPARE(device->Value("link-checked"), QVariant(false));
        QCOMPARE(lost->Value("link-checked"), QVariant(true));

        QSignalSpy checked(&model, &ZipActionModel::rowChecked);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex libraryIndex = model.IndexOf(library);
        QVERIFY(model.setData(libraryIndex, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(checked.size(), 1);
        QCOMPARE(changed.size(), 0);
        QVERIFY(library->Flag("checked"));
        UpdateLinksTo(&model, library, "link-path", "path");
        QCOMPARE(device->Value("link-checked"), QVariant(true));
        QCOMPARE(changed.size(), 1);
        // A row without an identity links nothing.
        ZipAction* data = Row("data:x", "X");
        model.AddRowToGroup(data, "Application");
        changed.clear();
        UpdateLinksTo(&model, data, "link-path", "path");
        QCOMPARE(changed.size(), 0);
        QVERIFY(!data->Has("link-checked"));
        QCOMPARE(model.data(model.IndexOf(device, 3), Qt::DisplayRole).toString(), QStringLiteral("Wood"));
    }

    void writerRowsFromDataAndFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("my.lib.ckw");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("12345");
        file.close();
        ZipWriterAction* fromFile = ZipWriterFileAction(path, "desc");
        QCOMPARE(fromFile->Text("id"), "file:" + path);
        QCOMPARE(fromFile->Text("name"), QStringLiteral("my"));
        QCOMPARE(fromFile->Text("filename"), QStringLiteral("my.lib.ckw"));
        QCOMPARE(fromFile->Value("size").toLongLong(), 5);
        ZipWriterAction* fromData = ZipWriterDataAction("Settings", "settings.kwprefs", "d", "abc");
        QCOMPARE(fromData->Text("id"), QStringLiteral("data:Settings"));
        QCOMPARE(fromData->Value("size").toLongLong(), 3);
        ZipActionModel model;
        model.AddRowToGroup(fromFile, "A");
        QVERIFY(!model.AddRowToGroup(ZipWriterFileAction(path, "again"), "A").isValid());
        delete fromData;
    }
};

QTEST_MAIN(TestZipActionModel)
#include "tst_zipactionmodel.moc"
