// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Finding analysers among the system's serial ports.
class Hardware {
public:
    static constexpr quint16 VendorId = 0x0483;
    static constexpr quint16 ProductId = 0x5740;
    // V2-class analysers (binary register protocol).
    static constexpr quint16 V2VendorId = 0x04b4;
    static constexpr quint16 V2ProductId = 0x0008;

    // One serial port as the system lists it.
    struct PortDescription {
        QString name;
        bool hasIds = false;
        quint16 vendorId = 0;
        quint16 productId = 0;
    };

    // Device names of the ports that carry an analyser's USB IDs (text shell or V2), in enumeration
    // order.
    static QStringList getPort();
    // The same choice over a given list, logging each port found.
    static QStringList matchingPorts(const std::vector<PortDescription> &ports);
};
