#pragma once

#include "CoreGui/laser/Protocol.h"

// The driver of the "No Machine" device type: design work without a
// machine. Every machine operation answers "unsupported".
class Protocol_Dummy : public Protocol
{
    Q_OBJECT

public:
    void SetConnection(Connection* /*link*/) override {}
    bool CanCommunicate() override { return false; }
    bool Init() override { return true; }
    QString GetName() override;
    bool GetPosition(float& /*x*/, float& /*y*/, std::optional<float>& /*z*/,
                     std::optional<float>& /*a*/) override
    {
        return false;
    }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool SupportsMachineFile() override { return false; }
    QString GetMachineFileType() override { return QString(); }
    QStringList GetMachineFileExtensions() override { return QStringList(); }
    bool Home(float /*speed*/) override { return false; }
    qint32 SendJob(const QByteArray&, bool, bool) override { return Send_Failed; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }
};

// Stands in for the driver of a registered device type until a driver
// library sets the type's own: it answers like "No Machine" under the
// type's own name.
class Protocol_Placeholder : public Protocol_Dummy
{
    Q_OBJECT

public:
    explicit Protocol_Placeholder(const QString& typeName) : m_typeName(typeName) {}
    QString GetName() override { return m_typeName; }

private:
    QString m_typeName;
};
