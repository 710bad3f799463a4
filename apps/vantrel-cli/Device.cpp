// SPDX-License-Identifier: GPL-3.0-or-later
#include "Device.h"

#include "core/app/AppState.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"

namespace cli {

void addPortOption(CommandParser &parser) {
    parser.addOption(QStringLiteral("port"),
                     QStringLiteral("the analyser's serial port (required; see "
                                    "'vantrel-cli ports')"),
                     QStringLiteral("PORT"));
}

void checkExchanges(int errorsBefore, const QString &port) {
    if (loggedErrorCount() != errorsBefore)
        failure(QStringLiteral("the analyser on '%1' does not answer properly: %2")
                    .arg(port, lastLoggedError()));
}

std::shared_ptr<VNA> connectAnalyser(AppState &state, const CommandParser &parser,
                                     bool validateInput) {
    const QString port = parser.required(QStringLiteral("port"));
    QString error;
    if (!open_serial_port(state, port, &error))
        failure(QStringLiteral("cannot open port '%1': %2").arg(port, error));
    const int errorsBefore = loggedErrorCount();
    // One exchange first, so a dead or garbling analyser fails within one exchange's time-out
    // rather than after every step of the identification (a V2-class analyser has answered
    // its indication by then).
    if (!NanoVNA_V2::answersIndicate(state)) {
        VNA probe(state);
        probe.flushSerialBuffers();
        probe.readFirmware();
    }
    checkExchanges(errorsBefore, port);
    std::shared_ptr<VNA> vna = connect_driver(state, validateInput);
    if (!vna->refusal.isEmpty())
        failure(vna->refusal);
    if (!state.serial.isOpen())
        failure(QStringLiteral("the analyser on '%1' went away: %2").arg(port, lastLoggedError()));
    checkExchanges(errorsBefore, port);
    return vna;
}

} // namespace cli
