/*
 * Turns the checked rows of a ZipActionModel into the bundle's JSON manifest and, in the other
 * direction, checks a manifest's version and rebuilds rows from its items. File names taken from a
 * bundle are reduced to one plain name directly inside a given folder, or to an empty string when
 * refused. Vendor JSON becomes an HTML table shown in a label, and the same link check runs when
 * the table is built and again when a link is clicked. Pictures are checked for size, scaled, and
 * carried as base64 PNG text. The functions keep no changing state between calls.
 */
#include "dialogs/bundle/BundleFormat.h"

#include "dialogs/bundle/ZipActionModel.h"
#include "dialogs/bundle/ZipArchive.h"

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/MessageBoxes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpacerItem>
#include <QUuid>
#include <QVBoxLayout>

#include <limits>

// --- manifest ---

QJsonValue ManifestJsonValue(const QVariant& value)
{
    // The stored type must match exactly. A type not listed becomes JSON null, so its key still
    // appears in the manifest.
    switch (value.typeId())
    {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // All four integer types pass through a signed 64-bit value rather than a double, which
        // would lose digits above 2^53.
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

QString NewBundleGuid()
{
    // The braced UUID has 38 characters, which base64 turns into 52 with one "=" at the end.
    // Dropping everything but letters and digits leaves at most 51.
    QString text = QString::fromLatin1(QUuid::createUuid().toString(QUuid::WithBraces).toUtf8().toBase64());
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
    text.remove(other);
    if (text.size() > 10)
    {
        // bounded() excludes its limit, so with 51 characters the start is 0 to 40 and ten
        // characters always remain. The result is a slice and cannot be turned back into the UUID.
        const int start = int(QRandomGenerator::global()->bounded(quint32(text.size() - 10)));
        text = text.mid(start, 10);
    }
    return text;
}

bool ZipWriterManifest(ZipWriter* writer, ZipActionModel* model, const QString& entryName)
{
    // Keys that stay out of the file. Every other key of a written row goes into the manifest, so
    // a new key on a row is exported unless it is added here.
    static const QStringList excluded = {QStringLiteral("id"),      QStringLiteral("class"),
                                         QStringLiteral("path"),    QStringLiteral("link-path"),
                                         QStringLiteral("checked"), QStringLiteral("checkable"),
                                         QStringLiteral("desc")};
    QJsonArray manifest;
    ForEachRow(&model->root,
               [&](ZipAction* row)
               {
                   // A row needs both the check mark and the class "writer". If no row qualifies,
                   // the manifest is still written, with an empty array.
                   if (!row->Flag(QStringLiteral("checked")) ||
                       row->Text(QStringLiteral("class")) != QLatin1String("writer"))
                       return;
                   QJsonObject item;
                   for (auto it = row->values.cbegin(); it != row->values.cend(); ++it)
                   {
                       if (!excluded.contains(it.key()))
                           item.insert(it.key(), ManifestJsonValue(it.value()));
                   }
                   manifest.append(item);
               });
    QJsonObject version;
    version.insert(QStringLiteral("Bundle"), Bundle::FormatVersion);
    // CheckBundleVersion accepts this text only if it has exactly three dot-separated parts.
    version.insert(QStringLiteral("Kerfwerks"), AppVersion::VersionText());
    QJsonObject root;
    root.insert(QStringLiteral("guid"), NewBundleGuid());
    root.insert(QStringLiteral("manifest"), manifest);
    root.insert(QStringLiteral("version"), version);
    QJsonObject document;
    document.insert(QStringLiteral("KerfwerksSoftware"), root);
    return writer->AddData(entryName, QJsonDocument(document).toJson(QJsonDocument::Indented));
}

// --- reading ---

namespace
{
// Major and minor of a three-part version text; false when it has not
// exactly three parts.
bool MajorMinor(const QString& text, int& major, int& minor)
{
    // "1.6.2" gives 1 and 6; the third part is counted but not read. Empty parts count too, and a
    // part that is not a number becomes 0.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    major = parts.at(0).toInt();
    minor = parts.at(1).toInt();
    return true;
}
} // namespace

bool CheckBundleVersion(const QJsonValue& value, QWidget* parent)
{
    // A false result comes without any message, so telling the user is up to the caller.
    if (!value.isObject())
        return false;
    const QJsonObject version = value.toObject();
    // The two are compared as JSON values, so the type counts as well: a number written as text
    // does not match a number.
    if (version.value(QStringLiteral("Bundle")) != QJsonValue(Bundle::FormatVersion))
        return false;
    const QJsonValue product = version.value(QStringLiteral("Kerfwerks"));
    if (!product.isString())
        return false;
    int major = 0;
    int minor = 0;
    if (!MajorMinor(product.toString(), major, minor))
        return false;
    if (major == 0 && minor == 0)
        return false;
    // The oldest accepted product version is 1.6: 1.5.9 is refused, while 1.6.0 and 2.0.0 pass.
    if (major < 1 || (major == 1 && minor < 6))
        return false;
    const QStringList own = AppVersion::VersionText().split(QLatin1Char('.'));
    const int ownMajor = own.value(0).toInt();
    const int ownMinor = own.value(1).toInt();
    // A newer bundle only brings a warning and is still accepted. With 1.8.0 running, 1.9.0 warns
    // but 1.8.5 does not, because the third part is ignored.
    if (major > ownMajor || (major == ownMajor && minor > ownMinor))
        ShowWarningMessage(
            QStringLiteral("Newer Bundle Format"),
            QStringLiteral("Warning: This bundle was created with a later version of the application."),
            false, false, parent);
    return true;
}

ZipAction* ZipReaderAction(const QJsonObject& item)
{
    // The row is allocated here without being attached to a model, so the caller has to take
    // ownership of it.
    auto* row = new ZipAction;
    static const char* const texts[] = {"action", "name", "filename",  "source",
                                        "group",  "icon", "link-name", "link-filename"};
    // Only these keys are copied, and only when they hold text. A missing or wrongly typed key
    // stays absent from the row, and unknown keys are dropped.
    for (const char* key : texts)
    {
        const QJsonValue value = item.value(QLatin1String(key));
        if (value.isString())
            row->values.insert(QString::fromLatin1(key), value.toString());
    }
    const QJsonValue size = item.value(QStringLiteral("size"));
    if (size.isDouble())
    {
        const double d = size.toDouble();
        qint32 bytes = 0;
        // The size must be a whole number from 0 to 2147483647; 1.5 or 2147483648 is stored as 0.
        // The range tests must come first, because converting a double that does not fit the
        // integer type is undefined.
        if (d >= 0.0 && d <= double(std::numeric_limits<qint32>::max()) && double(qint64(d)) == d)
            bytes = qint32(d);
        row->values.insert(QStringLiteral("size"), bytes);
    }
    // Set here and not read from the item, so a "class" in the manifest has no effect on the row.
    row->values.insert(QStringLiteral("class"), QStringLiteral("reader"));
    return row;
}

// --- file names from a bundle ---

QString SafeBundleFileName(const QString& name)
{
    QString text = name;
    // Backslashes count as separators on every platform, so "a\b/c.txt" is reduced to "c.txt". A
    // name ending in a separator leaves nothing and is refused.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString last = text.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") ||
        last.startsWith(QLatin1Char('-')))
        return QString();
    for (const QChar c : last)
    {
        // On Windows a colon marks a drive or an alternate stream. Control characters are refused
        // as well.
        if (c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    }
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Windows reserves these device names even with an extension, so only the part before the
    // first dot is compared: "con.txt" and "NUL .tar.gz" are refused, "console.txt" passes.
    if (reserved.match(last.section(QLatin1Char('.'), 0, 0).trimmed()).hasMatch())
        return QString();
    return last;
}

QString SafeBundlePath(const QString& folder, const QString& name)
{
    const QString safe = SafeBundleFileName(name);
    // An empty folder must stop here, since QDir would take it as the current directory.
    if (safe.isEmpty() || folder.isEmpty())
        return QString();
    // Both paths are made absolute and cleaned the same way, so that the text comparison below is
    // meaningful.
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + safe);
    // The result must be a direct child of the folder; anything else gives an empty string.
    if (QFileInfo(full).absolutePath() != base)
        return QString();
    return full;
}

// --- vendor view ---

QString VendorPlaceholderHtml(const QString& text)
{
    // The text is inserted as markup without escaping, so callers must pass text that is valid
    // inside HTML.
    return QStringLiteral("<span style=\"color:red;\">&lt;") + text + QStringLiteral("&gt;</span>");
}

namespace
{
// Leaves the row, the cell and the bold tag open; whoever appends the label must close them.
const QString kRowStart =
    QStringLiteral("<tr><td class=\"label\" align=\"right\" style=\"padding-right:8px;\"><b>");
}

QString VendorInfoHtml(const QJsonObject& vendor)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("BundleVendorInfo", text); };
    // A missing key or a value that is not text reads as empty, which makes the row show its
    // placeholder.
    auto field = [&vendor](const char* key) { return vendor.value(QLatin1String(key)).toString(); };
    // The "mailto:" prefix is added only to a non-empty address. On its own it would count as an
    // address and hide the placeholder.
    const QString email = field("support_email");
    const QString rows =
        VendorTextRowHtml(tr("Vendor"), field("vendor_name"), VendorPlaceholderHtml(tr("no vendor name"))) +
        VendorTextRowHtml(tr("About"), field("vendor_about"), VendorPlaceholderHtml(tr("no vendor about"))) +
        VendorLinkRowHtml(tr("Website"), field("vendor_url"), VendorPlaceholderHtml(tr("no website url"))) +
        VendorLinkRowHtml(tr("Resources"), field("support_url"),
                          VendorPlaceholderHtml(tr("no resources url"))) +
        VendorLinkRowHtml(tr("Email"), email.isEmpty() ? QString() : QStringLiteral("mailto:") + email,
                          VendorPlaceholderHtml(tr("no email address")));
    return VendorDocumentHtml(rows);
}

QString VendorTextRowHtml(const QString& label, const QString& text, const QString& placeholder)
{
    // Vendor text is escaped, while the placeholder is already markup and goes in unchanged. Line
    // breaks are replaced after escaping, so the inserted tags survive: "a<b", newline, "c"
    // becomes "a&lt;b<br/>c".
    const QString value = text.isEmpty() ? placeholder : text.toHtmlEscaped();
    return kRowStart + label + QStringLiteral(":</b></td><td class=\"value\">") + QStringLiteral("<p>") +
           value.split(QLatin1Char('\n')).join(QStringLiteral("<br/>")) + QStringLiteral("</p>") +
           QStringLiteral("</td></tr>");
}

// Works as an allow list: web links need a host, mail links need one plain address, and every
// other scheme, such as "file", is refused.
bool IsAllowedVendorLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
    {
        // Removing only the scheme keeps a query in the text, so "name@host?subject=x" is refused
        // by the "?", and an address with two "@" fails the count.
        const QString address = url.toString(QUrl::RemoveScheme | QUrl::FullyDecoded);
        static const QRegularExpression bad(QStringLiteral("[?&%\\s]"));
        return !address.isEmpty() && !address.contains(bad) && address.count(QLatin1Char('@')) == 1;
    }
    return false;
}

QString VendorLinkRowHtml(const QString& label, const QString& address, const QString& placeholder)
{
    // There are three outcomes: the placeholder for an empty address, a link for an allowed one,
    // and otherwise the address as escaped text that cannot be clicked.
    QString html = kRowStart + label + QStringLiteral(":</b></td><td class=\"value\">");
    if (address.isEmpty())
        html += placeholder;
    else
    {
        QUrl url(address, QUrl::TolerantMode);
        // An address typed without a scheme, such as "host/page", would parse as a relative path,
        // so it is read again as an https link.
        if (url.scheme().isEmpty())
            url = QUrl(QStringLiteral("https://") + address, QUrl::TolerantMode);
        // A mailto address must be plain as typed: the parser would
        // otherwise drop what follows a "?" into the query.
        bool plainMail = true;
        if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        {
            static const QRegularExpression bad(QStringLiteral("[?&%\\s]"));
            plainMail = !address.mid(7).contains(bad);
        }
        if (plainMail && IsAllowedVendorLink(url))
        {
            QString shown = url.toString(QUrl::RemoveScheme);
            if (shown.startsWith(QLatin1String("//")))
                shown = shown.mid(2);
            // Both values go into a single arg() call. With two chained calls, a "%2" inside the
            // encoded address could be taken for the second placeholder. The address is
            // percent-encoded first and then escaped for the attribute.
            html += QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded)).toHtmlEscaped(),
                             shown.toHtmlEscaped());
        }
        else
            html += address.toHtmlEscaped();
    }
    return html + QStringLiteral("</td></tr>");
}

QString VendorDocumentHtml(const QString& rows)
{
    // The rows are inserted as they are, so they must be complete, already escaped table rows.
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                          "\"http://www.w3.org/TR/REC-html40/strict.dtd\">"
                          "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">"
                          ".label { vertical:align:top;  }.value { vertical:align:top; }</style></head>"
                          "<body><table>") +
           rows + QStringLiteral("</table><body></html>");
}

bool OpenVendorLink(const QString& link)
{
    // The link is parsed and checked again at the click, because a label can be given any HTML.
    // False means that it was refused or that the system could not open it.
    const QUrl url(link, QUrl::StrictMode);
    if (!IsAllowedVendorLink(url))
        return false;
    return QDesktopServices::openUrl(url);
}

QLabel* MakeVendorInfoLabel(const QString& html, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    // Links go through the scheme check, never straight to the system.
    label->setOpenExternalLinks(false);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                   Qt::LinksAccessibleByKeyboard);
    label->setMinimumWidth(100);
    label->setMaximumWidth(800);
    // The label is also the context object, so the connection ends with it. The result is dropped,
    // so clicking a refused link does nothing.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { OpenVendorLink(link); });
    return label;
}

QWidget* CenteredWidget(QWidget* parent, QWidget* widget)
{
    // The layout makes the holder the widget's parent, so deleting the holder deletes the widget
    // too. Equal spacers on both sides take up spare width.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    layout->addWidget(widget);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    return holder;
}

VendorInfoPanel MakeVendorInfoPanel(QWidget* parent)
{
    VendorInfoPanel panel;
    panel.area = new QScrollArea(parent);
    panel.area->setObjectName(QStringLiteral("saVendorInfo"));
    panel.area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panel.area->setWidgetResizable(true);
    panel.area->setAlignment(Qt::AlignCenter);
    // Created without a parent, because setWidget() below hands it to the scroll area. The layout
    // is installed before that call, as QScrollArea requires for the contents to show.
    panel.contents = new QWidget();
    panel.contents->setObjectName(QStringLiteral("wVendorContents"));
    panel.contents->setGeometry(0, 0, 722, 69);
    panel.column = new QVBoxLayout(panel.contents);
    panel.column->setObjectName(QStringLiteral("verticalLayout_2"));
    panel.column->setContentsMargins(8, 4, 8, 4);
    panel.area->setWidget(panel.contents);
    return panel;
}

void FillVendorInfoPanel(QVBoxLayout* column, QLabel* banner, const QJsonObject& vendor, QWidget* labelParent)
{
    banner->setAlignment(Qt::AlignHCenter);
    QLabel* label = MakeVendorInfoLabel(VendorInfoHtml(vendor), labelParent);
    label->setObjectName(QStringLiteral("vendorInfoLabel"));
    // The column must already be set on a widget: the banner becomes a child of that widget, and
    // the label moves into a holder there, whatever parent it was created with. A second call
    // appends another set, so the column has to be emptied before refilling.
    column->addWidget(banner);
    column->addWidget(CenteredWidget(column->parentWidget(), label));
    // Takes the spare height, keeping the banner and the text at the top.
    column->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// --- pictures ---

QString ImageToPngBase64(const QImage& image)
{
    // A null image becomes empty text, which PngBase64ToImage turns back into a null image, so "no
    // picture" survives the round trip.
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QImage PngBase64ToImage(const QString& text)
{
    QImage image;
    // Text that does not decode to a readable picture gives a null image, the same result as empty
    // text.
    if (text.isEmpty() || !image.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG"))
        return QImage();
    return image;
}

QImage FitBannerImage(const QImage& image)
{
    // Both edges need at least 256 pixels; a null result means the picture was refused.
    if (image.isNull() || image.width() < 256 || image.height() < 256)
        return QImage();
    // The picture is fitted inside 1024 by 512 with its proportions kept: 2000x500 becomes
    // 1024x256. Smaller pictures are enlarged, so 300x300 becomes 512x512.
    return image.scaled(1024, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage SquareImage(const QImage& image, const QSize& minimum, const QSize& maximum, bool& accepted)
{
    accepted = false;
    if (image.isNull() || image.width() < minimum.width() || image.height() < minimum.height())
        return QImage();
    accepted = true;
    // A picture that is already square keeps its own size.
    if (image.width() == image.height())
        return image;
    // The side is the shorter edge, capped by the maximum: with a maximum of 512x512, 800x600
    // gives 512 and 300x400 gives 300. Both edges are then scaled to that side, so nothing is
    // cropped but the proportions change.
    const int side = image.height() > image.width() ? qMin(maximum.width(), image.width())
                                                    : qMin(maximum.height(), image.height());
    return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage LoadSquareImage(const QString& path, const QSize& minimum, const QSize& maximum, const QImage& current,
                       QLabel* preview)
{
    bool accepted = false;
    // A file that cannot be read gives a null image and is handled like one that is too small.
    const QImage result = SquareImage(QImage(path), minimum, maximum, accepted);
    if (!accepted)
    {
        // The text replaces the picture in the preview, while the caller gets the current image
        // back unchanged. The preview may be null.
        if (preview)
            preview->setText(QStringLiteral("Image Too Small"));
        return current;
    }
    if (preview)
        preview->setPixmap(QPixmap::fromImage(result));
    return result;
}
