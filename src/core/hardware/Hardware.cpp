// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/Hardware.h"

#include "core/log/Logging.h"

#include <QSerialPortInfo>

namespace {
// Finds the serial ports that belong to a supported analyser. getPort() copies what Qt reports
// into plain records and matchingPorts() filters them by their USB ids, so the filter itself needs
// no device and works on any list of records.
const vlog::Logger logger(QStringLiteral("Vantrel.Hardware"));
}

QStringList Hardware::getPort() {
    std::vector<PortDescription> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortDescription d;
        d.name = info.systemLocation();
        d.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        d.vendorId = info.vendorIdentifier();
        d.productId = info.productIdentifier();
        ports.push_back(d);
    }
    return matchingPorts(ports);
}

QStringList Hardware::matchingPorts(const std::vector<PortDescription> &ports) {
    QStringList names;
    for (const PortDescription &port : ports) {
        const bool shell = port.vendorId == VendorId && port.productId == ProductId;
        const bool v2 = port.vendorId == V2VendorId && port.productId == V2ProductId;
        // Vendor and product must match as a pair; one id from each known device is not enough.
        if (!port.hasIds || !(shell || v2))
            continue;
        logger.info(QStringLiteral("Found NanoVNA (%1 %2) on port %3")
                        .arg(port.vendorId, 4, 16, QLatin1Char('0'))
                        .arg(port.productId, 4, 16, QLatin1Char('0'))
                        .arg(port.name));
        names << port.name;
    }
    return names;
}
