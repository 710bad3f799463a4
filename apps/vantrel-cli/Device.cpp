#include "Device.h"

#include "app/AppState.h"
#include "app/Connection.h"
#include "hardware/VNA.h"

#include <QFileInfo>

namespace cli {

void addPortOption(CommandParser &parser) {
    parser.addOption(QStringLiteral("port"),
                     QStringLiteral("the analyser's serial port (see 'vantrel-cli ports')"),
                     QStringLiteral("P"));
}

std::shared_ptr<VNA> connectAnalyser(AppState &state, const CommandParser &parser,
                                     bool validateInput) {
    const QString port = parser.required(QStringLiteral("port"));
    QString error;
    if (!open_serial_port(state, port, &error))
        failure(QStringLiteral("cannot open port '%1': %2").arg(port, error));
    std::shared_ptr<VNA> vna = connect_driver(state, validateInput);
    if (!state.serial.isOpen())
        failure(QStringLiteral("the analyser on '%1' went away: %2").arg(port, lastLoggedError()));
    return vna;
}

} // namespace cli
