#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Finding analysers among the system's serial ports.
class Hardware {
public:
    static constexpr quint16 VendorId = 0x0483;
    static constexpr quint16 ProductId = 0x5740;

    // One serial port as the system lists it.
    struct PortDescription {
        QString name;
        bool hasIds = false;
        quint16 vendorId = 0;
        quint16 productId = 0;
    };

    // Device names of the ports that carry the analyser's USB IDs, in enumeration order.
    static QStringList getPort();
    // The same choice over a given list, logging each port found.
    static QStringList matchingPorts(const std::vector<PortDescription> &ports);
};
