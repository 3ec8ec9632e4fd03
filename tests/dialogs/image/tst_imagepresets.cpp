// Image presets: the built-in file, the preset list of the adjust image
// dialog, applying, saving, deleting, importing and exporting presets, and
// the two small dialogs the preset row opens. Files written by the dialog
// are read back with Python's json module.

#include "dialogs/image/AdjustImageDialog.h"
#include "dialogs/image/PresetExportChooserDialog.h"
#include "dialogs/image/SaveImagePresetDialog.h"

#include "CoreGui/services/CoreServices.h"
#include "widgets/FileDialog.h"

#include "support/ImageDialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <functional>

#include <unistd.h>

namespace
{
// Runs a script with the path as sys.argv[1] and returns what it prints, without the line end. A
// failure comes back as text too, so the comparison in the test shows Python's error message.
QString Python(const QString& script, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Creates missing parent folders first. The file is closed on return, so the bytes are on disk
// before the dialog reads them. A failed QVERIFY leaves only this helper: the test is marked as
// failed but runs on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Entries(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// False if no entry has exactly this text, case included. Setting the index does not emit
// `activated`, which Qt keeps for the user's choice, so nothing is applied yet.
bool Select(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    return true;
}

struct Rig
{
    Rig()
        : layer(MakeImageLayer(DitherMode_Threshold)),
          bitmap(MakeBitmap(GradientImage(), 0.1f, Point2(), layer.get()))
    {
        // Keeps file requests on the path that the runner set by ChooseFile answers.
        scope.prefs.UseExternalFileDialog = false;
    }
    // The runner is global and holds a pointer to this object, so it is removed before the members
    // go.
    ~Rig() { SetQtFileDialogRunner(nullptr); }
    void Open()
    {
        dialog = std::make_unique<AdjustImageDialog>();
        dialog->SetBitmap(bitmap.get());
        // A fixed time, since imported presets whose name is taken get the time added: this one
        // reads "Mar 4, 09:05:07".
        dialog->clock = [] { return QDateTime(QDate(2027, 3, 4), QTime(9, 5, 7)); };
    }
    // Selects the entry and then calls the slot by hand, which together stand for a user picking
    // it from the list.
    void Apply(const QString& name)
    {
        QVERIFY(Select(dialog->cmbPreset, name));
        dialog->on_cmbPreset_activated(dialog->cmbPreset->currentIndex());
    }
    // The next file dialog answers `file` (none: cancelled).
    void ChooseFile(const QString& file)
    {
        // `file` is captured by value because the runner is called long after this method has
        // returned. It stays in place for later requests until it is replaced or the Rig ends.
        SetQtFileDialogRunner(
            [this, file](const FileDialogRequest& request, QStringList& chosen, int&)
            {
                lastFilters = request.filters;
                lastCaption = request.caption;
                if (file.isEmpty())
                    return false;
                chosen = {file};
                return true;
            });
    }

    ImageDialogScope scope;
    std::unique_ptr<CutSetting> layer;
    std::unique_ptr<BitmapShape> bitmap;
    std::unique_ptr<AdjustImageDialog> dialog;
    QStringList lastFilters;
    QString lastCaption;
};
} // namespace

class TestImagePresets : public QObject
{
    Q_OBJECT

private slots:
    void builtInFileHoldsTheTable()
    {
        // The path starting with ":/" can be opened only after the resources have been registered.
        RegisterBuiltInResources();
        const QByteArray bytes = ReadFile(QStringLiteral(":/res/misc/ImagePresets.kwimg"));
        QCOMPARE(bytes.size(), 551);
        QTemporaryDir dir;
        // Python cannot read Qt's resources, so it gets a copy on disk.
        const QString copy = dir.filePath(QStringLiteral("builtin.kwimg"));
        WriteFile(copy, bytes);
        // Prints one line for each preset, sorted by name, ending with the number of its fields.
        // repr shows every digit of the interval, which makes visible that a float was widened to
        // a double: 0.07987421 appears as 0.07987421005964279.
        const QString script = QStringLiteral(
            "import json,sys\n"
            "d=json.load(open(sys.argv[1]))\n"
            "for k in sorted(d):\n"
            "  r=d[k]\n"
            "  print(k,'|',r['Brightness'],r['Contrast'],r['EnhanceAmount'],r['EnhanceRadius'],r['Gamma'],"
            "repr(r['ImgInterval']),r['ImgMode'],r['Negative'],len(r))\n");
        QCOMPARE(
            Python(script, copy),
            QStringLiteral("Basic | -0.05 0.05 2.5 4 0.7 0.07987421005964279 Stucki False 8\n"
                           "Black Paint on White | -0.05 0.05 2.5 4 1.5 0.07987421005964279 Stucki True 8"));
    }

    void aFreshListShowsTheBuiltInPresets()
    {
        Rig rig;
        rig.Open();
        QCOMPARE(Entries(rig.dialog->cmbPreset),
                 (QStringList{QString(), "-----Built-In Presets-----", "Basic", "Black Paint on White",
                              "-------User Presets-------"}));
        // The entry's data tells the kinds apart: none for the blank entry, false for a heading,
        // true for a built-in preset, and the preset's own name for one of the user's.
        QVERIFY(!rig.dialog->cmbPreset->itemData(0).isValid());
        QCOMPARE(rig.dialog->cmbPreset->itemData(1), QVariant(false));
        QCOMPARE(rig.dialog->cmbPreset->itemData(2), QVariant(true));
        // There is no user file in this fresh home folder.
        QVERIFY(!rig.dialog->LoadPresets());
    }

    // A linked layer takes its mode, negative flag and interval from the library, so a preset may
    // change only the image's values and these three stay as they were.
    void applyingAPreset_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<float>("interval");
        QTest::newRow("unlinked: everything") << false << int(DitherMode_Stucki) << true << 0.07987421f;
        QTest::newRow("linked: only the image") << true << int(DitherMode_Threshold) << false << 0.1f;
    }

    void applyingAPreset()
    {
        QFETCH(bool, linked);
        QFETCH(int, mode);
        QFETCH(bool, negative);
        QFETCH(float, interval);
        Rig rig;
        OneEntryLibrary library;
        if (linked)
            rig.layer->LinkPath = library.entry.Key();
        rig.Open();
        rig.Apply(QStringLiteral("Black Paint on White"));
        QCOMPARE(int(rig.layer->ditherMode), mode);
        QCOMPARE(rig.layer->negative, negative);
        QCOMPARE(rig.layer->SubLayersConst().at(0).interval, interval);
        QCOMPARE(rig.bitmap->Gamma, 1.5f);
        QCOMPARE(rig.bitmap->Contrast, 0.05f);
        QCOMPARE(rig.bitmap->Brightness, -0.05f);
        QCOMPARE(rig.bitmap->EnhanceRadius, 4);
        QCOMPARE(rig.bitmap->EnhanceAmount, 2.5f);
        // Gamma 1.5 lies on the upper scale of the slider: 40 + 0.5 * 20 = 50. The factor 2.5 is
        // shown as 250 percent.
        QCOMPARE(rig.dialog->hsGamma->value(), 50);
        QCOMPARE(rig.dialog->sbEnhanceAmount->value(), 250);
        // The preset's interval gives 25.4 / 0.07987421 = 318. A linked layer keeps its own
        // interval, so this holds only for the other row.
        if (!linked)
            QCOMPARE(rig.dialog->sbImgDPI->value(), 318.0);
    }

    void headingsAndTheBlankEntryDoNothing()
    {
        Rig rig;
        rig.Open();
        // Without user presets the list has five entries: 0 is blank, 1 and 4 are the headings.
        for (int i : {0, 1, 4})
        {
            rig.dialog->cmbPreset->setCurrentIndex(i);
            rig.dialog->on_cmbPreset_activated(i);
        }
        // Gamma 1.0 and mode 0 are what the image and the layer started with.
        QCOMPARE(rig.bitmap->Gamma, 1.0f);
        QCOMPARE(int(rig.layer->ditherMode), 0);
    }

    void fileValuesAreCheckedBeforeUse_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("contrast");
        QTest::addColumn<int>("radius");
        QTest::addColumn<float>("gamma");
        QTest::addColumn<bool>("negative");
        // In a preset file mode 3 is called "Dithered", although the list in the dialog says
        // "Dither". A name the file format does not know gives mode 0.
        QTest::newRow("Dither is no file name")
            << QByteArray(R"({"ImgMode": "Dither"})") << 0 << 0.0f << 0 << 1.0f << false;
        QTest::newRow("Dithered is mode 3")
            << QByteArray(R"({"ImgMode": "Dithered"})") << 3 << 0.0f << 0 << 1.0f << false;
        // Numbers outside the range move to its nearest end: contrast 5 to 1, radius 1000000 to
        // 50, gamma -2 to 0.
        QTest::newRow("clamped") << QByteArray(R"({"Contrast": 5, "EnhanceRadius": 1000000, "Gamma": -2})")
                                 << 5 << 1.0f << 50 << 0.0f << false;
        // A value of the wrong type is passed over and leaves the old setting, while the rest of
        // the record still counts: here only the gamma of 2.5 gets through.
        QTest::newRow("wrong types skipped")
            << QByteArray(
                   R"({"Contrast": "0.5", "Negative": 1, "ImgMode": 4, "Gamma": 2.5, "EnhanceRadius": true})")
            << 5 << 0.0f << 0 << 2.5f << false;
    }

    void fileValuesAreCheckedBeforeUse()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, mode);
        QFETCH(float, contrast);
        QFETCH(int, radius);
        QFETCH(float, gamma);
        QFETCH(bool, negative);
        Rig rig;
        // Jarvis is mode 5. Starting there separates a mode that was left alone, 5, from an
        // unknown name, 0.
        rig.layer->ditherMode = DitherMode_Jarvis;
        WriteFile(rig.scope.UserPresetsPath(), "{\"Mine\": " + record + "}");
        rig.Open();
        rig.Apply(QStringLiteral("Mine"));
        QCOMPARE(int(rig.layer->ditherMode), mode);
        QCOMPARE(rig.bitmap->Contrast, contrast);
        QCOMPARE(rig.bitmap->EnhanceRadius, radius);
        QCOMPARE(rig.bitmap->Gamma, gamma);
        QCOMPARE(rig.layer->negative, negative);
    }

    // The last column counts the ticked boxes: all ten without a selection, otherwise the fields
    // the selected preset contains. A built-in preset is proposed under a new name because its own
    // may not be used.
    void saveProposesNameAndFields_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("checked");
        QTest::newRow("blank") << QString() << QString() << 10;
        QTest::newRow("built-in") << "Basic"
                                  << "Basic (copy)" << 8;
        QTest::newRow("user") << "Mine"
                              << "Mine" << 2;
    }

    void saveProposesNameAndFields()
    {
        QFETCH(QString, selected);
        QFETCH(QString, name);
        QFETCH(int, checked);
        Rig rig;
        // "Other" is no known field, so this preset ticks two boxes and not three.
        WriteFile(rig.scope.UserPresetsPath(), R"({"Mine": {"Gamma": 1.2, "Negative": true, "Other": 1}})");
        rig.Open();
        if (selected.isEmpty())
            rig.dialog->cmbPreset->setCurrentIndex(0);
        else
            QVERIFY(Select(rig.dialog->cmbPreset, selected));
        QString shownName;
        // Still -1 at the end if the save dialog was never opened. The blank row needs this, since
        // its expected name is empty anyway.
        int shownChecked = -1;
        // Takes the place of running the dialog modally, which would wait for a user. It looks at
        // the finished dialog and rejects it, so nothing is saved.
        rig.dialog->runSubDialog = [&](QDialog* d)
        {
            auto* save = qobject_cast<SaveImagePresetDialog*>(d);
            if (!save)
                return int(QDialog::Rejected);
            shownName = save->txtName->text();
            shownChecked = 0;
            for (QCheckBox* box : std::as_const(save->boxes))
                shownChecked += box->isChecked();
            return int(QDialog::Rejected);
        };
        rig.dialog->on_pbSavePreset_clicked();
        QCOMPARE(shownName, name);
        QCOMPARE(shownChecked, checked);
    }

    void savedPresetsHoldTheChosenFields_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("expected");
        // Expected text: the preset's name, its sorted keys, then the values in the same order.
        // 0.08 has no exact float, so the saved number reads 0.07999999821186066.
        QTest::newRow("gamma only") << QStringList{"cbGamma"} << "G ['Gamma'] 1";
        QTest::newRow("interval as a float")
            << QStringList{"cbImgInterval"} << "G ['ImgInterval'] 0.07999999821186066";
        QTest::newRow("mode and radius")
            << QStringList{"cbEnhanceRadius", "cbImgMode"} << "G ['EnhanceRadius', 'ImgMode'] 7 Stucki";
    }

    void savedPresetsHoldTheChosenFields()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, expected);
        Rig rig;
        // Changed before Open, so the dialog starts with these values and saves them from there.
        rig.layer->SubLayers()[0].interval = 0.08f;
        rig.layer->ditherMode = DitherMode_Stucki;
        rig.bitmap->EnhanceRadius = 7;
        rig.Open();
        rig.dialog->runSubDialog = [&](QDialog* d)
        {
            auto* save = qobject_cast<SaveImagePresetDialog*>(d);
            save->txtName->setText(QStringLiteral("G"));
            // Clears the proposed ticks first, so that exactly the row's fields remain.
            save->on_pbNone_clicked();
            for (const QString& f : fields)
                save->findChild<QCheckBox*>(f)->setChecked(true);
            // accept collects the name and the ticked fields. Returning Accepted alone would leave
            // the dialog's results unset.
            save->accept();
            return int(QDialog::Accepted);
        };
        rig.dialog->on_pbSavePreset_clicked();
        const QString script = QStringLiteral(
            "import json,sys\n"
            "d=json.load(open(sys.argv[1]))\n"
            "r=d['G']\n"
            "print(' '.join(['G', repr(sorted(r))] + [repr(r[k]) if isinstance(r[k], float) else str(r[k]) "
            "for k in sorted(r)]))\n");
        QCOMPARE(Python(script, rig.scope.UserPresetsPath()), expected);
        // Listed and selected.
        QCOMPARE(rig.dialog->cmbPreset->currentText(), QStringLiteral("G"));
        // An entry of the user's carries its name as data, where a built-in one carries true.
        QCOMPARE(rig.dialog->cmbPreset->currentData(), QVariant(QStringLiteral("G")));
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void deletingAsksFirst()
    {
        QFETCH(bool, yes);
        Rig rig;
        // The name contains markup on purpose: the question shown to the user could take it for
        // formatting.
        WriteFile(rig.scope.UserPresetsPath(), R"({"<b>Mine</b>": {"Gamma": 1.2}, "Other": {"Gamma": 2}})");
        rig.Open();
        QVERIFY(Select(rig.dialog->cmbPreset, QStringLiteral("<b>Mine</b>")));
        // The prepared answer to the one question that is expected.
        rig.scope.boxes.answers = {yes};
        rig.dialog->on_pbDeletePreset_clicked();
        QCOMPARE(rig.scope.boxes.boxes.size(), 1);
        const QString box = rig.scope.boxes.boxes.first();
        QVERIFY2(box.startsWith(QStringLiteral("Delete Image Preset | ")), qPrintable(box));
        // The markup of the name is shown as text, not applied.
        QVERIFY2(box.contains(QStringLiteral("&lt;b&gt;Mine&lt;/b&gt;")), qPrintable(box));
        // The list and the file must agree: after yes the preset is gone from both, after no it is
        // still in both.
        QCOMPARE(rig.dialog->cmbPreset->findText(QStringLiteral("<b>Mine</b>")) >= 0, !yes);
        QCOMPARE(ReadFile(rig.scope.UserPresetsPath()).contains("Mine"), !yes);
        // Built-in presets cannot be deleted.
        QVERIFY(Select(rig.dialog->cmbPreset, QStringLiteral("Basic")));
        rig.dialog->on_pbDeletePreset_clicked();
        // Still the one box from before, so for a built-in preset the user is not even asked.
        QCOMPARE(rig.scope.boxes.boxes.size(), 1);
    }

    void aFailedSaveIsReportedAndKeepsTheOldFile()
    {
        Rig rig;
        WriteFile(rig.scope.UserPresetsPath(), R"({"Old": {"Gamma": 1.2}})");
        const QByteArray before = ReadFile(rig.scope.UserPresetsPath());
        rig.Open();
        // Protecting the folder prevents files from being created or renamed in it, but not
        // writing into a file that already exists. The save fails here because it needs a new file
        // beside the old one.
        const QString folder = QFileInfo(rig.scope.UserPresetsPath()).absolutePath();
        // A read-only folder stops a user; root writes into it anyway, and
        // only an immutable folder stops it.
        const bool root = ::geteuid() == 0;
        if (root)
        {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
                QSKIP("running as root on a file system without immutable folders");
        }
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // The protection must come off even when a check fails and returns early, or the temporary
        // home folder could not be cleared away.
        auto guard = qScopeGuard(
            [&]
            {
                if (root)
                    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
                else
                    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            });
        rig.dialog->runSubDialog = [&](QDialog* d)
        {
            auto* save = qobject_cast<SaveImagePresetDialog*>(d);
            save->txtName->setText(QStringLiteral("New"));
            save->accept();
            return int(QDialog::Accepted);
        };
        rig.dialog->on_pbSavePreset_clicked();
        QCOMPARE(rig.scope.boxes.Titles(), QStringList{QStringLiteral("Error saving presets")});
        // The message names the file that could not be written.
        QVERIFY2(rig.scope.boxes.boxes.first().contains(rig.scope.UserPresetsPath()),
                 qPrintable(rig.scope.boxes.boxes.first()));
        // Equal to the last byte: a failed save has neither emptied nor shortened the old presets.
        QCOMPARE(ReadFile(rig.scope.UserPresetsPath()), before);
        // The list does not show a preset that is missing from the file.
        QCOMPARE(rig.dialog->cmbPreset->findText(QStringLiteral("New")), -1);
    }

    void importAddsWithoutOverwriting()
    {
        Rig rig;
        // Both names in the import file are taken here, and "Basic" is a built-in name as well.
        WriteFile(rig.scope.UserPresetsPath(), R"({"Basic": {"Gamma": 1.2}, "Soft": {"Gamma": 0.5}})");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("in.kwimg"));
        WriteFile(file, R"({"Basic": {"Gamma": 2.0}, "Soft": {"Contrast": 9}})");
        rig.Open();
        QStringList offered;
        rig.dialog->runSubDialog = [&](QDialog* d)
        {
            auto* chooser = qobject_cast<PresetExportChooserDialog*>(d);
            offered = chooser->names;
            chooser->accept();
            return int(QDialog::Accepted);
        };
        // The clock stands still, so the second round finds the names with the time already in use
        // and has to add " 2". No round replaces a preset that is already there.
        for (int round = 0; round < 2; ++round)
        {
            rig.ChooseFile(file);
            rig.dialog->on_pbImport_clicked();
        }
        QCOMPARE(rig.lastFilters, QStringList{QStringLiteral("Kerfwerks Image Presets (*.kwimg)")});
        QCOMPARE(rig.lastCaption, QStringLiteral("Import Image Presets"));
        QCOMPARE(offered, (QStringList{"Basic", "Soft"}));
        // The folder of the chosen file is remembered, not the file itself.
        QCOMPARE(rig.scope.prefs.LastExportPath, dir.path());
        const QString script = QStringLiteral(
            "import json,sys\n"
            "d=json.load(open(sys.argv[1]))\n"
            "print('|'.join(k + '=' + json.dumps(d[k], sort_keys=True) for k in sorted(d)))\n");
        // Imported values pass through the same limits as others: a contrast of 9 is saved as 1.
        // Presets that were there before keep their values.
        QCOMPARE(Python(script, rig.scope.UserPresetsPath()),
                 QStringLiteral(
                     "Basic={\"Gamma\": 1.2}|Basic (Mar 4, 09:05:07)={\"Gamma\": 2}|"
                     "Basic (Mar 4, 09:05:07) 2={\"Gamma\": 2}|Soft={\"Gamma\": 0.5}|"
                     "Soft (Mar 4, 09:05:07)={\"Contrast\": 1}|Soft (Mar 4, 09:05:07) 2={\"Contrast\": 1}"));
        QVERIFY(rig.dialog->cmbPreset->findText(QStringLiteral("Soft (Mar 4, 09:05:07) 2")) >= 0);
        QVERIFY(rig.scope.boxes.boxes.isEmpty());
    }

    // Three ways to fail: valid JSON of the wrong kind, an object without presets, and text that
    // breaks off. For the last one the message may vary, so the empty string here means "any
    // text".
    void importErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::newRow("array") << QByteArray("[1, 2]") << "Image preset import data is invalid.";
        QTest::newRow("empty object") << QByteArray("{}") << "No data found in preset import file.";
        QTest::newRow("not json") << QByteArray("{\"a\": ") << QString();
    }

    void importErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        Rig rig;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bad.kwimg"));
        WriteFile(file, content);
        rig.Open();
        rig.ChooseFile(file);
        rig.dialog->on_pbImport_clicked();
        QCOMPARE(rig.scope.boxes.Titles(), QStringList{QStringLiteral("Error importing presets")});
        // A recorded box reads "title | text"; section 1 and onwards is the text without the
        // title.
        if (!text.isEmpty())
            QCOMPARE(rig.scope.boxes.boxes.first().section(QStringLiteral(" | "), 1), text);
        else
            QVERIFY(!rig.scope.boxes.boxes.first().section(QStringLiteral(" | "), 1).isEmpty());
        // A failed import must not leave a new user file behind, not even an empty one.
        QVERIFY(!QFile::exists(rig.scope.UserPresetsPath()));
    }

    void exportWritesTheChosenPresets()
    {
        Rig rig;
        WriteFile(rig.scope.UserPresetsPath(),
                  R"({"A": {"Gamma": 1.2}, "B": {"Gamma": 0.5}, "C": {"Contrast": 0.1}})");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.kwimg"));
        rig.Open();
        // The preset selected in the list is the one the chooser ticks beforehand.
        QVERIFY(Select(rig.dialog->cmbPreset, QStringLiteral("B")));
        QStringList preChecked;
        rig.dialog->runSubDialog = [&](QDialog* d)
        {
            auto* chooser = qobject_cast<PresetExportChooserDialog*>(d);
            for (int i = 0; i < chooser->listSelect->count(); ++i)
                if (chooser->listSelect->item(i)->checkState() == Qt::Checked)
                    preChecked.append(chooser->listSelect->item(i)->text());
            // Item 2 is "C". Ticking it in addition to "B" shows that the user's choice counts and
            // not just the proposal, while "A" stays out.
            chooser->listSelect->item(2)->setCheckState(Qt::Checked);
            chooser->accept();
            return int(QDialog::Accepted);
        };
        rig.ChooseFile(file);
        rig.dialog->on_pbExport_clicked();
        QCOMPARE(preChecked, QStringList{QStringLiteral("B")});
        QCOMPARE(rig.lastCaption, QStringLiteral("Export Image Presets"));
        const QString script =
            QStringLiteral("import json,sys\nprint(sorted(json.load(open(sys.argv[1]))))\n");
        // sorted on a dictionary gives its keys, so only the names in the exported file are
        // compared.
        QCOMPARE(Python(script, file), QStringLiteral("['B', 'C']"));
    }

    // --- the save dialog ---

    void saveDialogValidates_data()
    {
        // saveOn says whether the Save button is enabled, warningStyle which of two style sheets
        // the message has. Only messages that block saving use the warning style.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("anyField");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("saveOn");
        QTest::addColumn<bool>("warningStyle");
        QTest::newRow("empty name") << "" << true << "You must provide a preset name to save!" << false
                                    << true;
        QTest::newRow("built-in name")
            << "Basic" << true << "You cannot use the same name as a built-in preset!" << false << true;
        // Names are compared with their case, so "basic" is a different name from "Basic".
        QTest::newRow("built-in name, other case") << "basic" << true << "" << true << false;
        // Overwriting one of the user's own presets is allowed: the note informs but leaves the
        // button enabled.
        QTest::newRow("existing user name")
            << "Mine" << true
            << "Note: A preset with this name already exists. Saving will overwrite that preset." << true
            << false;
        QTest::newRow("no field") << "New" << false << "You must select at least one preset field to save!"
                                  << false << true;
        // With both mistakes present, the one about the name is shown first.
        QTest::newRow("no field and no name")
            << "" << false << "You must provide a preset name to save!" << false << true;
        QTest::newRow("spaces kept") << " New " << true << "" << true << false;
    }

    void saveDialogValidates()
    {
        QFETCH(QString, name);
        QFETCH(bool, anyField);
        QFETCH(QString, message);
        QFETCH(bool, saveOn);
        QFETCH(bool, warningStyle);
        ImageDialogScope scope;
        // Without a theme the lookups below could return nothing, and two empty style sheets would
        // compare equal; the check that the sheet is not empty covers the same case.
        GetCoreServices().styles.SetTheme(&GetCoreServices().theme);
        SaveImagePresetDialog dialog;
        // The arguments are the proposed name, the fields ticked at the start, the built-in names
        // and the user's names.
        dialog.Init(QString(), SaveImagePresetDialog::AllFields(), {"Basic"}, {"Mine"});
        dialog.txtName->setText(name);
        if (!anyField)
            dialog.on_pbNone_clicked();
        QCOMPARE(dialog.txtWarning->text(), message);
        QCOMPARE(dialog.SaveButton()->isEnabled(), saveOn);
        const QString sheet =
            GetCoreServices().styles.Lookup(warningStyle ? QStringLiteral("LabelImgPresetMsgWarning")
                                                         : QStringLiteral("LabelImgPresetMsgNormal"));
        QVERIFY(!sheet.isEmpty());
        QCOMPARE(dialog.txtWarning->styleSheet(), sheet);
        if (saveOn)
        {
            dialog.accept();
            // The name comes back as typed. " New " keeps its spaces.
            QCOMPARE(dialog.chosenName, name);
        }
    }

    void saveDialogReturnsFieldsInValueOrder()
    {
        ImageDialogScope scope;
        SaveImagePresetDialog dialog;
        dialog.Init(QStringLiteral("X"), {}, {}, {});
        // A name alone is not enough, at least one field has to be ticked.
        QVERIFY(!dialog.SaveButton()->isEnabled());
        // Ticked out of order on purpose. The result follows the order of the enumeration, not the
        // order of the clicks.
        for (const char* name : {"cbGamma", "cbImgMode", "cbBrightness", "cbNegative"})
            dialog.findChild<QCheckBox*>(QLatin1String(name))->setChecked(true);
        dialog.accept();
        using F = SaveImagePresetDialog;
        QCOMPARE(dialog.chosenFields,
                 (QList<F::ImagePresetField>{F::ImgMode, F::Negative, F::Brightness, F::Gamma}));
        dialog.on_pbAll_clicked();
        // Inverting after everything was ticked must clear each box.
        dialog.on_pbInvert_clicked();
        for (QCheckBox* box : std::as_const(dialog.boxes))
            QVERIFY(!box->isChecked());
        // Turns a key from a preset file into a field number. The spelling must match exactly, and
        // a number written as text is no key; both give -1.
        QCOMPARE(SaveImagePresetDialog::FieldOfKey(QStringLiteral("EnhanceAmount")), 8);
        QCOMPARE(SaveImagePresetDialog::FieldOfKey(QStringLiteral("gamma")), -1);
        QCOMPARE(SaveImagePresetDialog::FieldOfKey(QStringLiteral("3")), -1);
    }

    // --- the chooser ---

    void chooserEnablesItsButton()
    {
        // The arguments are the title, the names to offer, true for export or false for import,
        // and the names ticked at the start.
        PresetExportChooserDialog none(QStringLiteral("Export Image Presets"), {"b", "A", "c"}, true, {"a"});
        QCOMPARE(none.windowTitle(), QStringLiteral("Export Image Presets"));
        QCOMPARE(none.acceptButton->text(), QStringLiteral("Export"));
        // "a" is not "A".
        QVERIFY(!none.acceptButton->isEnabled());
        none.findChild<QPushButton*>(QStringLiteral("pbNone"))->click();
        QVERIFY(!none.acceptButton->isEnabled());
        // Nothing was ticked, so inverting ticks all three and the button comes on. Unticking item
        // 1, the "A", then leaves "b" and "c".
        none.findChild<QPushButton*>(QStringLiteral("pbInvert"))->click();
        QVERIFY(none.acceptButton->isEnabled());
        none.listSelect->item(1)->setCheckState(Qt::Unchecked);
        none.accept();
        QCOMPARE(none.chosenNames, (QStringList{"b", "c"}));

        PresetExportChooserDialog all(QStringLiteral("Import Image Presets"), {"x", "y"}, false, {"y", "x"});
        QCOMPARE(all.acceptButton->text(), QStringLiteral("Import"));
        QVERIFY(all.acceptButton->isEnabled());
        // Nothing counts as chosen before accept, even though both names are ticked already.
        QVERIFY(all.chosenNames.isEmpty());
        all.findChild<QPushButton*>(QStringLiteral("pbNone"))->click();
        // The second item is ticked before the first, yet the result keeps the order of the list.
        all.listSelect->item(1)->setCheckState(Qt::Checked);
        all.listSelect->item(0)->setCheckState(Qt::Checked);
        all.accept();
        QCOMPARE(all.chosenNames, (QStringList{"x", "y"}));
    }
};

QTEST_MAIN(TestImagePresets)
#include "tst_imagepresets.moc"
