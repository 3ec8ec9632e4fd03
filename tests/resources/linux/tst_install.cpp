// The install rules, run on this build into a folder of the test's own
// (cmake --install with DESTDIR, stripped as the package is): what lands
// where, that nothing installed names the folders it was built in (a check
// shown to find a library built without the build's mapping of them), the
// desktop files as the freedesktop.org and AppStream tools read them, the
// manual page as man shows it, the Debian package's own files against the
// project, and the installed
// program started as its desktop entry starts it, on the offscreen platform
// with a home of its own and a project as its last argument.

#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"
#include "support/iconengine/SvgGlyph.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QJsonObject>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace
{
constexpr int kStartTimeoutMs = 120000;
const QString kProjectType = QStringLiteral("application/x-kerfwerks-project");

// A project of two shapes on the first layer: a 24 x 14 mm rectangle about
// (40, 30) and a circle of 7.5 mm radius about (90, 60).
bool WriteProject(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<KerfwerksProject AppVersion=\"2.0.0\" DeviceName=\"\" FormatVersion=\"1\" "
                      "MaterialHeight=\"0\" MirrorX=\"False\" MirrorY=\"False\">\n"
                      "    <CutSetting type=\"Cut\">\n"
                      "        <index Value=\"1\"/>\n"
                      "        <name Value=\"C01\"/>\n"
                      "    </CutSetting>\n"
                      "    <Shape Type=\"Rect\" CutIndex=\"1\" W=\"24\" H=\"14\" Cr=\"0\">\n"
                      "        <XForm>1 0 0 1 40 30</XForm>\n"
                      "    </Shape>\n"
                      "    <Shape Type=\"Ellipse\" CutIndex=\"1\" Rx=\"7.5\" Ry=\"7.5\">\n"
                      "        <XForm>1 0 0 1 90 60</XForm>\n"
                      "    </Shape>\n"
                      "</KerfwerksProject>\n") > 0 &&
           file.flush();
}

// One top-level shape of a saved project: its type, attributes and the
// translation of its transform.
struct SavedShape
{
    QString type;
    QXmlStreamAttributes attributes;
    QPointF at;
};

// The root element's name and the top-level shapes of a project file, read
// with Qt's XML reader alone.
bool ReadSavedProject(const QString& path, QString& root, QList<SavedShape>& shapes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return false;
    root = xml.name().toString();
    while (xml.readNextStartElement())
    {
        if (xml.name() != u"Shape")
        {
            xml.skipCurrentElement();
            continue;
        }
        SavedShape shape;
        shape.attributes = xml.attributes();
        shape.type = shape.attributes.value(QStringLiteral("Type")).toString();
        while (xml.readNextStartElement())
        {
            if (xml.name() == u"XForm")
            {
                const QStringList m = xml.readElementText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (m.size() == 6)
                    shape.at = QPointF(m[4].toDouble(), m[5].toDouble());
            }
            else
                xml.skipCurrentElement();
        }
        shapes.append(shape);
    }
    return !xml.hasError();
}

bool HasShape(const QList<SavedShape>& shapes, const QString& type, const QList<QPair<QString, double>>& values,
              QPointF at)
{
    for (const SavedShape& shape : shapes)
    {
        if (shape.type != type || std::abs(shape.at.x() - at.x()) > 1e-4 || std::abs(shape.at.y() - at.y()) > 1e-4)
            continue;
        bool all = true;
        for (const auto& [name, value] : values)
            all = all && std::abs(shape.attributes.value(name).toDouble() - value) < 1e-4;
        if (all)
            return true;
    }
    return false;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keys of a desktop entry's main group.
QMap<QString, QString> DesktopEntryKeys(const QByteArray& text)
{
    QMap<QString, QString> keys;
    bool main = false;
    for (const QByteArray& raw : text.split('\n'))
    {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            main = line == QLatin1String("[Desktop Entry]");
        else if (main && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0).trimmed(), line.section(QLatin1Char('='), 1).trimmed());
    }
    return keys;
}

// The version the project declares (CMakeLists.txt's project()).
QString DeclaredVersion()
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("project\\(Kerfwerks VERSION ([0-9.]+)"))
            .match(QString::fromUtf8(ReadAll(QStringLiteral(KW_SOURCE_DIR "/CMakeLists.txt"))));
    return m.captured(1);
}

// The day (UTC) of the commit the sources are at, by git; empty outside a
// checkout.
QString CommitDay()
{
    QByteArray out;
    int code = -1;
    if (!RunToolToEnd(QStringLiteral("git"),
                      {QStringLiteral("-C"), QStringLiteral(KW_SOURCE_DIR), QStringLiteral("log"), QStringLiteral("-1"),
                       QStringLiteral("--format=%ct")},
                      out, code) ||
        code != 0)
        return QString();
    bool ok = false;
    const qint64 seconds = out.trimmed().toLongLong(&ok);
    return ok ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The MIME type the system's shared-mime-info database gives files named
// "*.<extension>"; empty when it names none.
QString SystemTypeOf(const QString& extension)
{
    for (const QByteArray& line : ReadAll(QStringLiteral("/usr/share/mime/globs2")).split('\n'))
    {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() >= 3 && fields[2] == "*." + extension.toUtf8())
            return QString::fromUtf8(fields[1]);
    }
    return QString();
}

// The files below `root` (links left out) that hold one of `folders`, each
// with the folder it names; `files` counts the files read.
QStringList FilesNaming(const QString& root, const QList<QByteArray>& folders, int* files = nullptr)
{
    QStringList named;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        if (QFileInfo(path).isSymLink())
            continue;
        if (files)
            ++*files;
        const QByteArray bytes = ReadAll(path);
        for (const QByteArray& folder : folders)
        {
            if (bytes.contains(folder))
                named << path.mid(root.size()) + QStringLiteral(" names ") + QString::fromUtf8(folder);
        }
    }
    return named;
}

// The lines of `text` that contain `needle`, at most a few, for a report.
QByteArray LinesWith(const QByteArray& text, const QRegularExpression& needle)
{
    QByteArray found;
    int count = 0;
    for (const QByteArray& line : text.split('\n'))
    {
        if (needle.match(QString::fromUtf8(line)).hasMatch() && count++ < 10)
            found += line + '\n';
    }
    return found;
}
} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir staging;
    QString root;    // DESTDIR
    QString program; // the program's private folder

    QString Installed(const QString& path) const { return root + QStringLiteral("/usr/") + path; }

private slots:
    void initTestCase()
    {
        QVERIFY(staging.isValid());
        root = staging.filePath(QStringLiteral("root"));
        program = Installed(QStringLiteral("lib/kerfwerks"));
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), root);
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Stripped, as the package's files are.
        install.start(QStringLiteral(KW_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(KW_BUILD_DIR), QStringLiteral("--prefix"),
                       QStringLiteral("/usr"), QStringLiteral("--strip")});
        QVERIFY(install.waitForFinished(240000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void programFolderHoldsProgramAndPlugin()
    {
        const QFileInfo command(Installed(QStringLiteral("bin/kerfwerks")));
        QVERIFY(command.isSymLink());
        // Relative, so that it holds wherever the tree is unpacked.
        QCOMPARE(command.symLinkTarget(), QFileInfo(program + QStringLiteral("/Kerfwerks")).absoluteFilePath());
        QByteArray link;
        int code = -1;
        QVERIFY(RunToolToEnd(QStringLiteral("readlink"), {command.filePath()}, link, code));
        QCOMPARE(link.trimmed(), QByteArray("../lib/kerfwerks/Kerfwerks"));
        QVERIFY(QFileInfo(program + QStringLiteral("/Kerfwerks")).isExecutable());

        // The plug-in in the program's own plug-in folder and nowhere else.
        QStringList plugins;
        QDirIterator all(root, {QStringLiteral("libglyphtint*")}, QDir::Files, QDirIterator::Subdirectories);
        while (all.hasNext())
            plugins << all.next();
        QCOMPARE(plugins, QStringList{program + QStringLiteral("/iconengines/libglyphtint.so")});
        const QJsonObject meta = QPluginLoader(plugins.first()).metaData();
        QCOMPARE(meta.value(QStringLiteral("IID")).toString(),
                 QStringLiteral("org.qt-project.Qt.QIconEngineFactoryInterface"));
        QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("GlyphTintPlugin"));

        // Every library of ours that the program needs resolves in its
        // folder, none from the build.
        QByteArray ldd;
        QVERIFY(RunTool(QStringLiteral("ldd"), {program + QStringLiteral("/Kerfwerks")}, ldd));
        QVERIFY2(!ldd.contains("not found"), ldd.constData());
        const QRegularExpression ours(QStringLiteral("^\\s*(libkw_\\S+) => (\\S+)"),
                                      QRegularExpression::MultilineOption);
        auto it = ours.globalMatch(QString::fromUtf8(ldd));
        int count = 0;
        while (it.hasNext())
        {
            const auto m = it.next();
            QCOMPARE(m.captured(2), program + QLatin1Char('/') + m.captured(1));
            ++count;
        }
#ifdef KW_SHARED_LIBRARIES
        QVERIFY2(count > 0, ldd.constData());
#else
        QCOMPARE(count, 0);
#endif
    }

    void nothingNamesTheBuildFolders()
    {
        int files = 0;
        const QStringList named =
            FilesNaming(root, {QByteArrayLiteral(KW_SOURCE_DIR), QByteArrayLiteral(KW_BUILD_DIR)}, &files);
        QVERIFY(files > 10);
        QVERIFY2(named.isEmpty(), qPrintable(named.join(QLatin1Char('\n'))));
    }

    // The check above finds a library built in a scratch folder without the
    // build's mapping of its folders (in the sanitizers' names of the source
    // files, __FILE__ and the debug information), and none built through the
    // build's launcher with it, ccache left out.
    void folderCheckFindsAnUnmappedLibrary_data()
    {
        QTest::addColumn<bool>("mapped");
        QTest::newRow("without the mapping") << false;
        QTest::newRow("with the launcher and the mapping") << true;
    }
    void folderCheckFindsAnUnmappedLibrary()
    {
        QFETCH(bool, mapped);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString top = QFileInfo(scratch.path()).canonicalFilePath();
        const QString build = top + QStringLiteral("/build");
        QVERIFY(QDir().mkpath(top + QStringLiteral("/src")) && QDir().mkpath(build));
        {
            QFile header(top + QStringLiteral("/src/unit.h"));
            QFile source(top + QStringLiteral("/src/unit.cpp"));
            QVERIFY(header.open(QIODevice::WriteOnly) && source.open(QIODevice::WriteOnly));
            header.write("inline int Halve(int a) { return a / 2; }\n");
            source.write("#include \"unit.h\"\n"
                         "int g_table[4] = {1, 2, 3, 4};\n"
                         "const char* UnitFile() { return __FILE__; }\n"
                         "int UnitDivide(int a, int b) { return Halve(a) / b + g_table[a & 3]; }\n");
        }
        QStringList command;
        if (mapped)
            command << QStringLiteral("sh") << QStringLiteral(KW_SOURCE_DIR "/cmake/compile-launcher.sh") << top
                    << build << build << QStringLiteral("..") << QStringLiteral("--");
        command << QStringLiteral(KW_CXX_COMPILER);
        if (mapped)
            command << QStringLiteral("-ffile-prefix-map=%1=..").arg(top)
                    << QStringLiteral("-ffile-prefix-map=%1=.").arg(build);
        command << QStringLiteral("-fsanitize=address,undefined") << QStringLiteral("-g1")
                << QStringLiteral("-fPIC") << QStringLiteral("-shared") << QStringLiteral("-I") + top + QStringLiteral("/src")
                << top + QStringLiteral("/src/unit.cpp") << QStringLiteral("-o") << QStringLiteral("out/libunit.so");
        QVERIFY(QDir().mkpath(build + QStringLiteral("/out")));
        QByteArray output;
        // Compiled in the build folder, as the build's compiles are.
        QVERIFY2(RunTool(QStringLiteral("sh"),
                         QStringList{QStringLiteral("-c"), QStringLiteral("cd \"$0\" && exec \"$@\""), build} + command,
                         output, 120000),
                 output.constData());
        QVERIFY2(RunTool(QStringLiteral("strip"), {build + QStringLiteral("/out/libunit.so")}, output),
                 output.constData());
        const QStringList named = FilesNaming(build + QStringLiteral("/out"), {top.toUtf8()});
        if (mapped)
            QVERIFY2(named.isEmpty(), qPrintable(named.join(QLatin1Char('\n'))));
        else
            QCOMPARE(named, QStringList{QStringLiteral("/libunit.so names ") + top});
    }

    void desktopFilesAsTheDesktopReadsThem()
    {
        const QString entry = Installed(QStringLiteral("share/applications/kerfwerks.desktop"));
        QByteArray output;
        int code = -1;
        QVERIFY(RunToolToEnd(QStringLiteral("desktop-file-validate"), {entry}, output, code));
        QVERIFY2(code == 0 && output.trimmed().isEmpty(), output.constData());
        const QMap<QString, QString> keys = DesktopEntryKeys(ReadAll(entry));
        // The command on the path, the file handed over as its last argument.
        QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("kerfwerks %f"));
        QVERIFY(QFileInfo(Installed(QStringLiteral("bin/kerfwerks"))).isExecutable());
        // "Open with" lists it for its projects and for the drawings it
        // imports when named last, by the types the system's database gives
        // their names.
        const QStringList types = keys.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(types.contains(kProjectType));
        for (const char* extension : {"svg", "dxf", "pdf", "ai", "hpgl", "gcode"})
        {
            const QString type = SystemTypeOf(QString::fromLatin1(extension));
            QVERIFY2(!type.isEmpty(), extension);
            QVERIFY2(types.contains(type), qPrintable(QStringLiteral("%1 (%2) not in %3")
                                                          .arg(QLatin1String(extension), type, types.join(u';'))));
        }

        // The icon the entry names, drawn at the size of each folder.
        const QString icon = keys.value(QStringLiteral("Icon"));
        QVERIFY(!icon.isEmpty());
        QVERIFY(!QImage(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + icon + QStringLiteral(".svg")))
                     .isNull());
        QDir hicolor(Installed(QStringLiteral("share/icons/hicolor")));
        int sizes = 0;
        for (const QString& folder : hicolor.entryList({QStringLiteral("*x*")}, QDir::Dirs))
        {
            const QImage png(hicolor.filePath(folder + QStringLiteral("/apps/") + icon + QStringLiteral(".png")));
            const QStringList wh = folder.split(QLatin1Char('x'));
            QCOMPARE(png.size(), QSize(wh[0].toInt(), wh[1].toInt()));
            ++sizes;
        }
        QVERIFY(sizes >= 6);

        // The file types as shared-mime-info compiles them.
        QTemporaryDir mime;
        QVERIFY(mime.isValid());
        QVERIFY(QDir().mkpath(mime.filePath(QStringLiteral("packages"))));
        QVERIFY(QFile::copy(Installed(QStringLiteral("share/mime/packages/kerfwerks.xml")),
                            mime.filePath(QStringLiteral("packages/kerfwerks.xml"))));
        QVERIFY(RunToolToEnd(QStringLiteral("update-mime-database"), {QStringLiteral("-V"), mime.path()}, output,
                             code));
        QVERIFY2(code == 0 && !output.contains("rror") && !output.contains("arning"), output.constData());
        const QByteArray globs = ReadAll(mime.filePath(QStringLiteral("globs2")));
        for (const char* pattern : {"*.kwrk", "*.kwrk2"})
            QVERIFY2(globs.contains(":" + kProjectType.toUtf8() + ":" + pattern + "\n"), globs.constData());
        const QByteArray roots = ReadAll(mime.filePath(QStringLiteral("XMLnamespaces")));
        // The name the program writes is checked against this where the
        // installed program saves.
        QVERIFY2(roots.contains(" KerfwerksProject " + kProjectType.toUtf8()), roots.constData());
        // ... and, for the readers that only sniff the first bytes, its start.
        const QByteArray magic = ReadAll(mime.filePath(QStringLiteral("magic")));
        QVERIFY2(magic.contains("[50:" + kProjectType.toUtf8() + "]\n>0=") && magic.contains("<KerfwerksProject+"),
                 magic.constData());

        // The manual page, as man renders it: no warnings.
        QVERIFY(RunToolToEnd(QStringLiteral("sh"),
                             {QStringLiteral("-c"),
                              QStringLiteral("MANWIDTH=80 man --warnings -l \"$0\" 2>&1 >/dev/null"),
                              Installed(QStringLiteral("share/man/man1/kerfwerks.1.gz"))},
                             output, code));
        QVERIFY2(code == 0 && output.trimmed().isEmpty(), output.constData());
    }

    // The Debian package's own files follow the project: the version in
    // debian/changelog, as dpkg reads it (it names and dates the package),
    // is the project's; the copyright file carries the licence the program
    // shows, as xmllint reads its text; and the package's description is the
    // README's first paragraph.
    void debianFilesFollowTheProject()
    {
        QByteArray output;
        int code = -1;
        QVERIFY(RunToolToEnd(QStringLiteral("dpkg-parsechangelog"),
                             {QStringLiteral("-l"), QStringLiteral(KW_SOURCE_DIR "/debian/changelog"),
                              QStringLiteral("-S"), QStringLiteral("Version")},
                             output, code));
        QVERIFY2(code == 0, output.constData());
        const QString version = DeclaredVersion();
        QVERIFY(!version.isEmpty());
        QCOMPARE(QString::fromUtf8(output.trimmed()), version);

        QVERIFY(RunToolToEnd(QStringLiteral("xmllint"),
                             {QStringLiteral("--html"), QStringLiteral("--xpath"), QStringLiteral("string(//body)"),
                              QStringLiteral(KW_SOURCE_DIR "/resources/docs/EULA.html")},
                             output, code));
        QVERIFY2(code == 0, output.constData());
        const QString eula = QString::fromUtf8(output).simplified();
        QVERIFY(eula.size() > 200);
        // A field's continuation lines, a lone "." standing for an empty line.
        const auto field = [](const QByteArray& text, const QByteArray& start)
        {
            QString value;
            bool in = false;
            for (const QByteArray& line : text.split('\n'))
            {
                if (line.startsWith(start))
                    in = true;
                else if (in && line.startsWith(' '))
                    value += (line == " ." ? QString() : QString::fromUtf8(line)) + QLatin1Char('\n');
                else
                    in = false;
            }
            return value.simplified();
        };
        QCOMPARE(field(ReadAll(QStringLiteral(KW_SOURCE_DIR "/debian/copyright")), "License: "), eula);

        const QString readme = QString::fromUtf8(ReadAll(QStringLiteral(KW_SOURCE_DIR "/README.md")));
        const QRegularExpressionMatch first =
            QRegularExpression(QStringLiteral("^# [^\n]*\n\n((?:[^\n]+\n)+)")).match(readme);
        QVERIFY(first.hasMatch());
        QCOMPARE(field(ReadAll(QStringLiteral(KW_SOURCE_DIR "/debian/control")), "Description: "),
                 first.captured(1).simplified());
    }

    // The manual page as man shows it: the program's version and the day of
    // the commit it was built from in its footer, and what it points to
    // installed.
    void manualPageNamesVersionAndDate()
    {
        QByteArray page;
        int code = -1;
        QVERIFY(RunToolToEnd(QStringLiteral("sh"),
                             {QStringLiteral("-c"), QStringLiteral("MANWIDTH=80 man -l \"$0\" | col -bx"),
                              Installed(QStringLiteral("share/man/man1/kerfwerks.1.gz"))},
                             page, code));
        QCOMPARE(code, 0);
        const QStringList lines = QString::fromUtf8(page).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 10);
        QCOMPARE(lines.first().simplified(), QStringLiteral("KERFWERKS(1) User Commands KERFWERKS(1)"));
        const QRegularExpressionMatch footer =
            QRegularExpression(QStringLiteral("^Kerfwerks (\\S+) +(\\d{4}-\\d\\d-\\d\\d) +KERFWERKS\\(1\\)$"))
                .match(lines.last());
        QVERIFY2(footer.hasMatch(), qPrintable(lines.last()));
        const QString version = DeclaredVersion();
        QVERIFY(!version.isEmpty());
        QCOMPARE(footer.captured(1), version);
        const QString day = CommitDay();
        if (!day.isEmpty())
            QCOMPARE(footer.captured(2), day);
        else
            QVERIFY(QDate::fromString(footer.captured(2), Qt::ISODate).isValid());
        // Its source says where a second start's file goes and names every
        // option of the command line.
        QByteArray source;
        QVERIFY(RunTool(QStringLiteral("gzip"),
                        {QStringLiteral("-dc"), Installed(QStringLiteral("share/man/man1/kerfwerks.1.gz"))}, source));
        QVERIFY(source.contains("argument to the running instance"));
        for (const char* option : {".B \\-d\n", ".B \\-\\-forcenew\n", ".BI \\-\\-prefsdir \" folder\"\n",
                                   ".BI \\-\\-devname \" name\"\n", ".I file\n"})
            QVERIFY2(source.contains(QByteArray(".TP\n") + option), option);
        // SEE ALSO names what the package ships.
        const qsizetype seeAlso = lines.indexOf(QStringLiteral("SEE ALSO"));
        QVERIFY(seeAlso > 0 && seeAlso + 1 < lines.size());
        const QString named = lines[seeAlso + 1].trimmed();
        QVERIFY2(named.startsWith(QLatin1String("/usr/")) && QFile::exists(root + named), qPrintable(named));
    }

    // The software centres' entry, as AppStream's own tool reads it: valid,
    // and the desktop entry it launches is the one installed.
    void metainfoAsSoftwareCentresReadIt()
    {
        const QStringList found =
            QDir(Installed(QStringLiteral("share/metainfo"))).entryList({QStringLiteral("*.metainfo.xml")}, QDir::Files);
        QCOMPARE(found.size(), 1);
        const QString path = Installed(QStringLiteral("share/metainfo/")) + found.first();
        QByteArray output;
        int code = -1;
        QVERIFY(RunToolToEnd(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), path},
                             output, code));
        QVERIFY2(code == 0 && !QRegularExpression(QStringLiteral("^[EW]:"), QRegularExpression::MultilineOption)
                                   .match(QString::fromUtf8(output))
                                   .hasMatch(),
                 output.constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString id;
        QString launchable;
        QString version;
        while (xml.readNextStartElement())
        {
            if (xml.name() == u"component")
                continue;
            if (xml.name() == u"releases")
            {
                while (xml.readNextStartElement())
                {
                    if (xml.name() == u"release" && version.isEmpty())
                        version = xml.attributes().value(QStringLiteral("version")).toString();
                    xml.skipCurrentElement();
                }
                continue;
            }
            if (xml.name() == u"id")
                id = xml.readElementText();
            else if (xml.name() == u"launchable" &&
                     xml.attributes().value(QStringLiteral("type")) == QLatin1String("desktop-id"))
                launchable = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(found.first(), id + QStringLiteral(".metainfo.xml"));
        QCOMPARE(launchable, QStringLiteral("kerfwerks.desktop"));
        QVERIFY(QFile::exists(Installed(QStringLiteral("share/applications/")) + launchable));
        QCOMPARE(version, DeclaredVersion());
    }

    // A desktop that tells a file's type by its first bytes (GIO's, with the
    // installed file types compiled as the package's trigger compiles them)
    // takes a project for one wherever the prologue and comments put its
    // root element.
    void projectKnownByItsContent_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("root at byte 260") << ReadAll(QStringLiteral(KW_SOURCE_DIR "/tests/data/project/legacy-links.kwrk"));
        QTest::newRow("root after 3 KB of comment")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " + QByteArray(3000, 'x') +
                          " -->\n<KerfwerksProject AppVersion=\"2.0.0\" FormatVersion=\"0\">\n</KerfwerksProject>\n");
    }

    void projectKnownByItsContent()
    {
        QFETCH(QByteArray, text);
        QVERIFY(text.indexOf("<KerfwerksProject") > 256);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("mime/packages"))));
        QVERIFY(QFile::copy(Installed(QStringLiteral("share/mime/packages/kerfwerks.xml")),
                            data.filePath(QStringLiteral("mime/packages/kerfwerks.xml"))));
        QByteArray output;
        int code = -1;
        QVERIFY(RunToolToEnd(QStringLiteral("update-mime-database"), {data.filePath(QStringLiteral("mime"))}, output,
                             code));
        QCOMPARE(code, 0);
        // A name that says nothing: only the content can tell.
        const QString sample = data.filePath(QStringLiteral("sample.data"));
        {
            QFile file(sample);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(text) == text.size());
        }
        QProcess gio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
        gio.setProcessEnvironment(env);
        gio.start(QStringLiteral("gio"),
                  {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), sample});
        QVERIFY(gio.waitForFinished(30000));
        QCOMPARE(gio.exitCode(), 0);
        const QByteArray info = gio.readAllStandardOutput();
        QVERIFY2(info.contains("standard::content-type: " + kProjectType.toUtf8() + "\n"), info.constData());
    }

    // As its own tests check it: the icon built through QIcon in a program
    // of its own comes out in the theme's colours for each mode.
    void installedPluginRecolours()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString svg = dir.filePath(QStringLiteral("glyph.svg"));
        QVERIFY(WriteSvgGlyph(svg));
        QProcess probe;
        probe.start(QStringLiteral(KW_GLYPHTINT_PROBE), {program, svg, QStringLiteral("print")});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        const QStringList lines = QString::fromLatin1(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (const ModeColours& expected : kProbeColours)
        {
            QCOMPARE(lines.at(expected.mode), QStringLiteral("%1 %2 %3")
                                                  .arg(expected.mode)
                                                  .arg(expected.left, 8, 16, QChar(u'0'))
                                                  .arg(expected.right, 8, 16, QChar(u'0')));
        }
    }

    void installedProgramOpensItsArgument()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QJsonObject prefs;
        // The auto-save's first check writes the copy; no update check.
        prefs.insert(QStringLiteral("AutoSaveSeconds"), 1);
        prefs.insert(QStringLiteral("AutoCheckForUpdates"), false);
        QVERIFY(WriteReadySettings(home.Settings(), prefs));
        const QString project = home.dir.filePath(QStringLiteral("two shapes.kwrk2"));
        QVERIFY(WriteProject(project));
        const QString drawing = home.dir.filePath(QStringLiteral("line.svg"));
        {
            QFile file(drawing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50mm\" height=\"50mm\" "
                       "viewBox=\"0 0 50 50\"><path d=\"M 5 5 L 45 45\" stroke=\"#000\" fill=\"none\"/></svg>\n");
        }
        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }

        // As the desktop entry starts it: "kerfwerks" found on the path, the
        // file last; "-d" before it for the debug log.
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PATH"),
                   Installed(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), QString::number(port));
        // The installed desktop files where the desktop looks for them.
        env.insert(QStringLiteral("XDG_DATA_DIRS"),
                   Installed(QStringLiteral("share")) + QStringLiteral(":/usr/local/share:/usr/share"));
        // Qt's plug-in loader logs where it looks and what it loads.
        env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_FORCE_STDERR_LOGGING"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(home.Home());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec kerfwerks -d \"$0\""), project});
        QVERIFY(run.waitForStarted(30000));
        QByteArray output;
        auto guard = qScopeGuard(
            [&]
            {
                KillIfRunning(run);
                if (QTest::currentTestFailed())
                    qWarning().noquote() << "program output (end):" << (output + run.readAll()).right(4000);
            });
        const QString logPath = home.Documents() + QStringLiteral("/KerfwerksLog.txt");
        QByteArray log;
        // The window is shown and the project read into it.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         output += run.readAll();
                         log = ReadAll(logPath);
                         return (log.contains("Main window shown") && log.contains("Import: ")) ||
                                run.state() != QProcess::Running;
                     },
                     kStartTimeoutMs),
                 "no window with the project");
        QVERIFY2(run.state() == QProcess::Running, "the program ended");

        // An import through the command port modifies the document, and the
        // auto-save writes all of it.
        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress::LocalHost, 0));
        const QByteArray import = "IMPORT:" + drawing.toUtf8();
        QCOMPARE(client.writeDatagram(import, QHostAddress::LocalHost, port), qint64(import.size()));
        const QString restore = home.Settings() + QStringLiteral("/restore.kw");
        QList<QByteArray> lines;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         output += run.readAll();
                         lines = ReadAll(restore).split('\n');
                         return (lines.size() >= 2 && QFile::exists(QString::fromUtf8(lines[1]))) ||
                                run.state() != QProcess::Running;
                     },
                     kStartTimeoutMs),
                 "no auto-save");
        QVERIFY2(run.state() == QProcess::Running, "the program ended");
        QString rootName;
        QList<SavedShape> shapes;
        QVERIFY(PollUntil([&] { return ReadSavedProject(QString::fromUtf8(lines[1]), rootName, shapes); }, 10000));
        QVERIFY2(HasShape(shapes, QStringLiteral("Rect"), {{QStringLiteral("W"), 24.0}, {QStringLiteral("H"), 14.0}},
                          QPointF(40, 30)),
                 "the rectangle of the project is not in the window's document");
        QVERIFY2(HasShape(shapes, QStringLiteral("Ellipse"),
                          {{QStringLiteral("Rx"), 7.5}, {QStringLiteral("Ry"), 7.5}}, QPointF(90, 60)),
                 "the circle of the project is not in the window's document");
        QCOMPARE(shapes.size(), 3);
        // What the program writes is what the file types name.
        QCOMPARE(rootName, QStringLiteral("KerfwerksProject"));

        const QByteArray close = "FORCECLOSE";
        QCOMPARE(client.writeDatagram(close, QHostAddress::LocalHost, port), qint64(close.size()));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         output += run.readAll();
                         return run.state() == QProcess::NotRunning;
                     },
                     60000),
                 "FORCECLOSE did not end the program");
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);

        log = ReadAll(logPath);
        // The plug-in loaded from the installed folder, and its engine made
        // the program's icons.
        const QByteArray plugin = "\"" + program.toUtf8() + "/iconengines/libglyphtint.so\" loaded library";
        QVERIFY2(log.contains(plugin), LinesWith(log, QRegularExpression(QStringLiteral("glyphtint"))).constData());
        QVERIFY(log.contains("--------------- Icon Engine Plugin Version: "));
        // The file types it opens are the installed package's.
        const QByteArray associations = "are registered by " +
                                        Installed(QStringLiteral("share/applications/kerfwerks.desktop")).toUtf8() +
                                        " and " +
                                        Installed(QStringLiteral("share/mime/packages/kerfwerks.xml")).toUtf8();
        QVERIFY2(log.contains(associations),
                 LinesWith(log, QRegularExpression(QStringLiteral("File associations"))).constData());
        const QByteArray missing = LinesWith(
            log, QRegularExpression(QStringLiteral("not found|no such file|cannot open|cannot load|failed to load"),
                                    QRegularExpression::CaseInsensitiveOption));
        QVERIFY2(missing.isEmpty(), missing.constData());
        QVERIFY2(!log.contains(KW_SOURCE_DIR) && !log.contains(KW_BUILD_DIR),
                 LinesWith(log, QRegularExpression(QRegularExpression::escape(QStringLiteral(KW_SOURCE_DIR))))
                     .constData());
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
