#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QtGlobal>

// The values a PDF file is made of. Objects carry data only; readers switch
// on `kind`, never on the dynamic type. Containers own what they hold; a
// reference owns nothing and is resolved through the reader's object table.
enum PDFKind : qint32
{
    PDFKind_Bool = 0,
    PDFKind_Int = 1,
    PDFKind_Real = 2,
    PDFKind_String = 3,
    PDFKind_Name = 4,
    PDFKind_Array = 5,
    PDFKind_Dictionary = 6,
    PDFKind_Stream = 7,
    PDFKind_Null = 8,
    PDFKind_Reference = 9,
};

class PDFObject
{
public:
    explicit PDFObject(qint32 objectKind) : kind(objectKind) {}
    PDFObject(const PDFObject&) = delete;
    PDFObject& operator=(const PDFObject&) = delete;
    virtual ~PDFObject();

    const qint32 kind;
};

class PDFObject_Bool : public PDFObject
{
public:
    explicit PDFObject_Bool(bool v) : PDFObject(PDFKind_Bool), value(v ? 1 : 0) {}
    quint8 value;
};

class PDFObject_Int : public PDFObject
{
public:
    explicit PDFObject_Int(qint32 v) : PDFObject(PDFKind_Int), value(v) {}
    qint32 value;
};

class PDFObject_Real : public PDFObject
{
public:
    explicit PDFObject_Real(float v) : PDFObject(PDFKind_Real), value(v) {}
    float value;
};

// Literal and hexadecimal strings, already unescaped or decoded.
class PDFObject_String : public PDFObject
{
public:
    explicit PDFObject_String(QByteArray v) : PDFObject(PDFKind_String), value(std::move(v)) {}
    QByteArray value;
};

// Without the slash; number-sign escapes stay as written.
class PDFObject_Name : public PDFObject
{
public:
    explicit PDFObject_Name(QByteArray v) : PDFObject(PDFKind_Name), value(std::move(v)) {}
    QByteArray value;
};

// Entries may be null (a value that could not be read).
class PDFObject_Array : public PDFObject
{
public:
    PDFObject_Array() : PDFObject(PDFKind_Array) {}
    ~PDFObject_Array() override;
    QList<PDFObject*> items;
};

// Keys are unique and ordered bytewise; a value may be null.
class PDFObject_Dictionary : public PDFObject
{
public:
    PDFObject_Dictionary() : PDFObject(PDFKind_Dictionary) {}
    ~PDFObject_Dictionary() override;

    bool Has(const QByteArray& key) const { return entries.contains(key); }
    PDFObject* Value(const QByteArray& key) const { return entries.value(key, nullptr); }
    // Replaces (and deletes) an earlier value under the key.
    void Set(const QByteArray& key, PDFObject* value);

    QMap<QByteArray, PDFObject*> entries;
};

// `data` holds the raw bytes while `decoded` is clear and the filtered bytes
// once it is set.
class PDFObject_Stream : public PDFObject
{
public:
    explicit PDFObject_Stream(PDFObject_Dictionary* d) : PDFObject(PDFKind_Stream), dict(d) {}
    ~PDFObject_Stream() override;
    PDFObject_Dictionary* dict;
    QByteArray data;
    bool decoded = false;
};

class PDFObject_Null : public PDFObject
{
public:
    PDFObject_Null() : PDFObject(PDFKind_Null) {}
};

class PDFObject_Reference : public PDFObject
{
public:
    PDFObject_Reference(qint32 number, qint32 gen)
        : PDFObject(PDFKind_Reference), object(number), generation(gen)
    {
    }
    qint32 object;
    qint32 generation;
};

// The dictionary has the key and its value is a name with exactly these bytes.
bool DictHasName(const PDFObject_Dictionary* dict, const QByteArray& key, const QByteArray& name);
