#pragma once

#include "CoreGui/foundation/MinList.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class Translator;

using TranslatorFactory = Translator* (*)();

// One file format: its display name, extensions (lower case, no dot), the
// directions it supports and the factory of its translator. Descriptors are
// static objects that append themselves to the registry list as they are
// constructed; the list never owns them.
struct TranslatorDescriptor : MinNode
{
    TranslatorDescriptor(const QString& name, const QStringList& suffixes, bool imports, bool exports,
                         TranslatorFactory make);
    ~TranslatorDescriptor() override;
    TranslatorDescriptor(const TranslatorDescriptor&) = delete;
    TranslatorDescriptor& operator=(const TranslatorDescriptor&) = delete;

    TranslatorDescriptor* Next() const { return static_cast<TranslatorDescriptor*>(next); }

    QString displayName;
    QStringList extensions;
    quint8 importFlag = 0;
    quint8 exportFlag = 0;
    // Null while the format's translator is not part of this build.
    TranslatorFactory factory = nullptr;
};

// Every registered format, in registration order. Filled before main runs
// and never changed afterwards, so lookups need no lock.
namespace TranslatorRegistry
{
MinList& List();
TranslatorDescriptor* First();

// A new translator (the caller deletes it) for an extension or a file name
// (its last suffix), case-insensitive, that imports or exports as asked;
// null when no registered format fits.
Translator* Create(const QString& extensionOrFileName, bool forImport);
// A registered format imports the suffix, or it names an image format.
bool CanImport(const QString& extensionOrFileName);
bool IsImageFile(const QString& extensionOrFileName);
// "bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff", "tga", "webp".
const QStringList& ImageFormats();

// The text after the last '.' of the lower-cased text, or the whole text.
QString Suffix(const QString& text);
// "*.ai *.pdf ..." over every importing format, for the import dialog.
QString ImportPatterns();
// One "<name> Files (*.ext ...)" per exporting format, for the export dialog.
QStringList ExportFilters();
} // namespace TranslatorRegistry
