/*
 * Checks a firmware image named by the user and downloads it into the board's memory over USB
 * control transfers. FlashCard drives the sequence: Load reads the file, compares its hash and has
 * ParseIntelHex turn the text into address records, and then the records are written while the
 * board's CPU is held in reset. Nothing is sent unless Load succeeds, and a failure reaches the
 * user as a message.
 */
#include "laser/galvo/JczFirmware.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("jcz_fiber_thread", text);
}

// An image larger than the controller's whole address space in hex text is
// not a firmware image.
constexpr qint64 MaxImageFileSize = 1024 * 1024;

// EZ-USB style download: vendor request 0xA0 writes memory at `value`.
constexpr quint8 RequestTypeVendorOut = 0x40;
constexpr quint8 RequestFirmwareLoad = 0xA0;
constexpr quint16 CpuResetAddress = 0xE600;
} // namespace

QString JczFirmware::NormaliseSha256(const QString& text)
{
    QString hex = text.trimmed().toLower();
    // Digests are often pasted in groups, as in "AB:CD" or "ab cd"; both become "abcd" before the
    // length is checked.
    hex.remove(QRegularExpression(QStringLiteral("[\\s:]")));
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{64}$"));
    return shape.match(hex).hasMatch() ? hex : QString();
}

bool JczFirmware::ParseIntelHex(const QByteArray& text, QList<JczFirmwareRecord>& records, QString& error)
{
    records.clear();
    int lineNumber = 0;
    for (const QByteArray& raw : text.split('\n'))
    {
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QString where = Tr("line %1").arg(lineNumber);
        // A colon followed by pairs of hex digits always has an odd length, so an even one means a
        // digit is missing or extra.
        if (!line.startsWith(':') || (line.size() % 2) == 0)
        {
            error = where + Tr(" is not a record");
            return false;
        }
        const QByteArray digits = line.mid(1);
        // fromHex skips characters that are not hex digits, so without this check a damaged line
        // could decode to fewer bytes.
        static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-Fa-f]+$"));
        if (!hexOnly.match(QString::fromLatin1(digits)).hasMatch())
        {
            error = where + Tr(" is not a record");
            return false;
        }
        const QByteArray bytes = QByteArray::fromHex(digits);
        // Count, two address bytes, type and checksum make five bytes around the data.
        // ":0300300002337A1E" decodes to 8 bytes with a count of 3, and 5 + 3 = 8 passes.
        if (bytes.size() < 5 || bytes.size() != 5 + quint8(bytes[0]))
        {
            error = where + Tr(" has the wrong length");
            return false;
        }
        // The last byte is chosen so that all bytes add up to 0 modulo 256; the record above sums
        // to 256, which wraps to 0.
        quint8 sum = 0;
        for (char b : bytes)
            sum = quint8(sum + quint8(b));
        if (sum != 0)
        {
            error = where + Tr(" fails its checksum");
            return false;
        }
        const int count = quint8(bytes[0]);
        const quint32 address = (quint32(quint8(bytes[1])) << 8) | quint8(bytes[2]);
        const quint8 type = quint8(bytes[3]);
        // The end record finishes the parse with success, and any lines after it are not looked
        // at.
        if (type == 0x01)
            return true;
        // Records that extend the address are refused as well, because the load address has to fit
        // the 16-bit value of the request.
        if (type != 0x00)
        {
            error = where + Tr(" holds a record type the board cannot take");
            return false;
        }
        // The end may touch 0x10000 but not pass it: one byte at 0xFFFF fits, two do not.
        if (address + quint32(count) > 0x10000)
        {
            error = where + Tr(" lies outside the board's memory");
            return false;
        }
        if (count > 0)
            records.append(JczFirmwareRecord{quint16(address), bytes.mid(4, count)});
    }
    // Without an end record the file may be cut short, so the records gathered so far are dropped.
    error = Tr("the end record is missing");
    records.clear();
    return false;
}

bool JczFirmware::Load(const QString& path, const QString& sha256, QList<JczFirmwareRecord>& records,
                       QString& error)
{
    records.clear();
    if (path.trimmed().isEmpty())
    {
        error = Tr("This board needs its firmware image before it can run. Name the image file and its "
                   "SHA-256 in the device settings; the program ships no image and downloads none.");
        return false;
    }
    const QString expected = NormaliseSha256(sha256);
    if (expected.isEmpty())
    {
        error = Tr("The device settings give no valid SHA-256 for the firmware image \"%1\"; nothing was "
                   "sent to the board.")
                    .arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxImageFileSize)
    {
        error = Tr("Cannot read the firmware image \"%1\".").arg(path);
        return false;
    }
    // Asking for one byte more than the limit catches a file that has grown since its size was
    // checked.
    const QByteArray content = file.read(MaxImageFileSize + 1);
    if (content.size() > MaxImageFileSize)
    {
        error = Tr("Cannot read the firmware image \"%1\".").arg(path);
        return false;
    }
    // The hash is taken over the same buffer that is parsed below, so a change to the file in
    // between has no effect. toHex gives lower case, which is why the expected text is normalised
    // to it.
    const QString actual =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    if (actual != expected)
    {
        error = Tr("The firmware image \"%1\" does not match the SHA-256 in the device settings; nothing was "
                   "sent to the board.")
                    .arg(path);
        return false;
    }
    QString detail;
    if (!ParseIntelHex(content, records, detail))
    {
        error = Tr("The firmware image \"%1\" is not a usable Intel HEX file: %2.").arg(path, detail);
        return false;
    }
    return true;
}

void Protocol_JCZFiber_Thread::FlashCard()
{
    // Control transfers exist on the USB connection only; with any other link there is nothing to
    // flash.
    auto* usb = qobject_cast<Connection_LibUSB*>(m_link);
    if (!usb)
        return;
    const JczThreadSettings s = Settings();
    QList<JczFirmwareRecord> records;
    QString error;
    if (!JczFirmware::Load(s.firmwareFile, s.firmwareSha256, records, error))
    {
        // Said once; the board is asked again only after new settings.
        if (!m_firmwareRefused.exchange(true))
            Post(error, ProtocolMsgCallback::Code_Error);
        return;
    }
    Post(QCoreApplication::translate("gcode_thread", "Flashing card driver..."),
         ProtocolMsgCallback::Code_Info);
    // Failed transfers are logged by the connection; the reconnect shows
    // whether the board came up.
    char hold = 0x01;
    // Writing 1 to the reset register stops the CPU, so it does not execute memory that is being
    // overwritten. The final write of 0 starts the new code and must come after the last record.
    usb->ControlTransfer(RequestTypeVendorOut, RequestFirmwareLoad, CpuResetAddress, 0, &hold, 1);
    for (JczFirmwareRecord& record : records)
        usb->ControlTransfer(RequestTypeVendorOut, RequestFirmwareLoad, record.address, 0,
                             record.bytes.data(), quint16(record.bytes.size()));
    char run = 0x00;
    usb->ControlTransfer(RequestTypeVendorOut, RequestFirmwareLoad, CpuResetAddress, 0, &run, 1);
}
