#pragma once

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ZipAction;
class ZipActionModel;
class ZipWriter;

// The bundle file: a flat zip archive of item entries, "vendor.json" in
// vendor bundles, and the manifest "KerfwerksSoftware.json" last.
namespace Bundle
{
inline const QString ManifestEntry = QStringLiteral("KerfwerksSoftware.json");
inline const QString VendorEntry = QStringLiteral("vendor.json");
inline const QString FormatVersion = QStringLiteral("1.0");
constexpr quint64 OneMiB = 1048576;
constexpr quint64 HundredMiB = 104857600;
constexpr quint64 FourGiB = 4294967296ULL;
// The largest correction file a device takes into a bundle.
constexpr qint64 MaxCorrectionFile = 16 * 1048576;
// A longer device icon text is ignored.
constexpr qsizetype MaxDeviceIconText = 10485760;
} // namespace Bundle

// The manifest from the model's checked writer rows, stored under
// `entryName`; false when the entry could not be added.
bool ZipWriterManifest(ZipWriter* writer, ZipActionModel* model, const QString& entryName);
// The JSON form of a row value in a manifest item: texts, numbers and
// booleans as themselves, a date-time as ISO 8601 with milliseconds, the
// rest null.
QJsonValue ManifestJsonValue(const QVariant& value);
// 10 letters and digits, new for every export.
QString NewBundleGuid();

// Accepts the bundle's "version" object: "Bundle" "1.0" and a "Kerfwerks"
// version of three parts at least 1.6. A later major or minor than the
// running program's is accepted after the "Newer Bundle Format" warning.
bool CheckBundleVersion(const QJsonValue& version, QWidget* parent = nullptr);
// The reader row of one manifest item: the texts it names, "size" when a
// whole number in 32 bits (else 0), "class" "reader".
ZipAction* ZipReaderAction(const QJsonObject& item);

// The last part of a bundle's file name ("\\" counts as "/"); empty when
// that part cannot name a file here: empty, "." or "..", a ":" or a control
// character, a reserved device name, or a leading "-".
QString SafeBundleFileName(const QString& name);
// folder + the safe name, when the cleaned absolute path lies in the
// folder; empty otherwise.
QString SafeBundlePath(const QString& folder, const QString& name);

// --- vendor information: its HTML view and its pictures ---
QString VendorPlaceholderHtml(const QString& text);
QString VendorTextRowHtml(const QString& label, const QString& text, const QString& placeholder);
// Only "http:", "https:" and "mailto:" with a plain address become links;
// anything else is shown as text.
QString VendorLinkRowHtml(const QString& label, const QString& address, const QString& placeholder);
// The whole view document around the rows.
QString VendorDocumentHtml(const QString& rows);
// The export's and the import's vendor view: vendor, about, website,
// resources and e-mail, each with its placeholder when empty.
QString VendorInfoHtml(const QJsonObject& vendor);
// The link a vendor view may open: http, https, or mailto with a plain
// address.
bool IsAllowedVendorLink(const QUrl& url);
// The vendor view's label: rich text, links handled by OpenVendorLink.
QLabel* MakeVendorInfoLabel(const QString& html, QWidget* parent);
// Opens an allowed link with the desktop services; false for any other.
bool OpenVendorLink(const QString& link);
QWidget* CenteredWidget(QWidget* parent, QWidget* widget);
// The vendor information panel of the export and the import dialogs: a
// scroll area ("saVendorInfo") whose contents ("wVendorContents") hold a
// column ("verticalLayout_2") for the banner and the vendor view.
struct VendorInfoPanel
{
    QScrollArea* area = nullptr;
    QWidget* contents = nullptr;
    QVBoxLayout* column = nullptr;
};
VendorInfoPanel MakeVendorInfoPanel(QWidget* parent);
// Fills the panel's column: the banner centred, the vendor view of `vendor`
// (its label made a child of `labelParent`) centred below it, then a spacer.
void FillVendorInfoPanel(QVBoxLayout* column, QLabel* banner, const QJsonObject& vendor,
                         QWidget* labelParent);

QString ImageToPngBase64(const QImage& image);
QImage PngBase64ToImage(const QString& text);
// The banner rule: at least 256 x 256, scaled to fit 1024 x 512. A null
// image when refused.
QImage FitBannerImage(const QImage& image);
// The device image rule: at least `minimum`; a non-square image becomes a
// square of the smaller of its shorter side and the maximum. `preview`
// shows the result or "Image Too Small"; `current` is returned when
// refused.
QImage LoadSquareImage(const QString& path, const QSize& minimum, const QSize& maximum, const QImage& current,
                       QLabel* preview);
QImage SquareImage(const QImage& image, const QSize& minimum, const QSize& maximum, bool& accepted);
