// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/AboutWindow.h"

#include "core/app/About.h"
#include "core/app/AppState.h"
#include "core/hardware/VNA.h"
#include "core/log/Logging.h"
#include "core/update/UpdateDocument.h"
#include "gui/widgets/Roomy.h"
#include "gui/workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Vantrel"));
// Holds "Yes", "No" or "Ask". A missing entry is read as "Ask", and startAutomaticChecks treats
// any unknown text the same way.
const QString kCheckForUpdates = QStringLiteral("CheckForUpdates");
// Lets the settings replace the built-in update server; findUpdates falls back to
// about::updateServer when the key is absent.
const QString kUpdateServer = QStringLiteral("UpdateServer");
constexpr int kAskDelayMs = 2000;
constexpr int kIconSize = 128;

// QLabel guesses by default whether a text is markup. Fixing the format to plain text shows tags
// literally, which matters for labels later filled with the analyser's name and version.
QLabel *plainLabel(const QString &text = {}) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Links open in the browser only when they are web addresses, whatever the label holds.
void openWebLinks(QLabel *label) {
    // With this off, QLabel emits linkActivated instead of opening the link itself, so each
    // activation passes the address check in the handler below.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label is also the context object, so the connection ends together with the label.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) {
        if (is_web_address(link))
            QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
        else
            logger.warning(
                QStringLiteral("Not opening a link that is not a web address: %1").arg(link));
    });
}

} // namespace

// Builds the page first and starts the automatic checks last: startAutomaticChecks uses
// updateCheckBox, and a check started there disables btnCheckForUpdates, so both must exist by
// then.
AboutWindow::AboutWindow(Workbench &bench, QWidget *parent, bool automaticChecks)
    : QWidget(parent, Qt::Window)
    , bench_(bench) {
    setWindowTitle(QStringLiteral("About Vantrel"));
    setWindowIcon(bench.icon());
    // Escape only hides the window, so the checker and the pending question timer live on and a
    // running check can still report its result.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
    // The page follows the application's palette: a fixed white page kept the dark mode's
    // light links and buttons on white.
    setAutoFillBackground(true);

    auto *top = new QHBoxLayout(this);
    top->addWidget(buildIconLabel());

    auto *column = new QVBoxLayout;
    top->addLayout(column);
    addInfoLabels(column);
    column->addLayout(buildUpdateRow());

    auto *ok = new QPushButton(QStringLiteral("Ok"));
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(ok);
    column->addStretch(1);

    // Connected before startAutomaticChecks, because the stored choice "Yes" starts a check inside
    // that call and its result needs a receiver.
    connect(&checker, &UpdateChecker::finished, this, &AboutWindow::updateCheckDone);
    startAutomaticChecks(automaticChecks);
}

// Scales the last size the icon lists to fit a 128 by 128 square with its proportions kept: a 256
// by 128 picture becomes 128 by 64. An icon that lists no sizes leaves the label without a
// picture.
QLabel *AboutWindow::buildIconLabel() const {
    auto *iconLabel = new QLabel;
    const QList<QSize> sizes = bench_.icon().availableSizes();
    if (!sizes.isEmpty())
        iconLabel->setPixmap(
            bench_.icon()
                .pixmap(sizes.last())
                .scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Reserves the square even when there is no picture or a smaller one, so the text column keeps
    // its place.
    iconLabel->setMinimumSize(kIconSize, kIconSize);
    iconLabel->setAlignment(Qt::AlignTop);
    return iconLabel;
}

// Version, project page and the analyser's firmware.
void AboutWindow::addInfoLabels(QVBoxLayout *column) {
    versionLabel =
        plainLabel(QStringLiteral("Vantrel version ") + QString::fromLatin1(about::version));
    column->addWidget(versionLabel);
    column->addWidget(plainLabel());
    column->addWidget(plainLabel(QString()));
    column->addWidget(plainLabel(QString()));
    column->addWidget(plainLabel());
    const QString page_ = QString::fromLatin1(about::projectPage);
    // The address is escaped because it goes into markup, both as attribute and as visible text.
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the address
    // would not be replaced.
    const QString pageText = QStringLiteral("For further details, see: <a href=\"%1\">%2</a>")
                                 .arg(page_.toHtmlEscaped(), page_.toHtmlEscaped());
    auto *pageLabel = new QLabel(pageText);
    pageLabel->setTextFormat(Qt::RichText);
    // A link takes its colour when the text is set: set it again for a new palette, so the dark
    // mode's light blue replaces the light mode's dark one.
    connect(qApp, &QGuiApplication::paletteChanged, pageLabel, [pageLabel, pageText] {
        // QLabel does nothing when it is given the text it already has, so it is emptied first to
        // force the link to be laid out again with the new colour.
        pageLabel->clear();
        pageLabel->setText(pageText);
    });
    openWebLinks(pageLabel);
    column->addWidget(pageLabel);
    column->addWidget(plainLabel());
    // Stays until updateLabels finds a valid analyser.
    firmwareLabel = plainLabel(QStringLiteral("NanoVNA Firmware Version: Not connected."));
    column->addWidget(firmwareLabel);
}

QHBoxLayout *AboutWindow::buildUpdateRow() {
    auto *updateRow = new QHBoxLayout;
    btnCheckForUpdates = new RoomyButton(QStringLiteral("Check for updates"));
    // The lambda marks the check as asked for by the user and keeps the button's own checked flag
    // from arriving as the `automatic` argument.
    connect(btnCheckForUpdates, &QPushButton::clicked, this, [this] { findUpdates(false); });
    updateRow->addWidget(btnCheckForUpdates);
    auto *updateColumn = new QVBoxLayout;
    updateLabel = plainLabel(QStringLiteral("Last checked: "));
    // The label starts as plain text, but updateCheckDone may turn it into a link, so the handler
    // is installed once here.
    openWebLinks(updateLabel);
    updateColumn->addWidget(updateLabel);
    updateCheckBox = new QCheckBox(QStringLiteral("Check for updates on startup"));
    updateColumn->addWidget(updateCheckBox);
    updateRow->addLayout(updateColumn);
    return updateRow;
}

// The stored choice: check now, never, or ask once the window had time to show.
void AboutWindow::startAutomaticChecks(bool automaticChecks) {
    const QString choice =
        bench_.settings().value(kCheckForUpdates, QStringLiteral("Ask")).toString();
    // Leaves before the box is connected, so nothing is stored from it. The button for a manual
    // check keeps working.
    if (!automaticChecks) {
        updateCheckBox->hide();
        return;
    }
    if (choice == QLatin1String("Yes")) {
        // The box is set before its toggled signal is connected at the end, so showing the stored
        // choice does not write it back.
        updateCheckBox->setChecked(true);
        findUpdates(true);
    } else if (choice == QLatin1String("No")) {
        updateCheckBox->setChecked(false);
    } else {
        logger.debug(QStringLiteral("Starting timer"));
        // With this window as context, the question is dropped if the window is destroyed before
        // the delay is over.
        QTimer::singleShot(kAskDelayMs, Qt::PreciseTimer, this, &AboutWindow::askAboutUpdates);
    }
    connect(updateCheckBox, &QCheckBox::toggled, this, &AboutWindow::updateSettings);
}

// Refreshes on each showing, since an analyser may have been connected after the window was built.
void AboutWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateLabels();
}

// Changes only the firmware line, and only for a valid driver; otherwise the label keeps its text.
void AboutWindow::updateLabels() {
    // The local shared pointer keeps the driver alive until the label is filled, even if the
    // application state lets go of it.
    const std::shared_ptr<VNA> vna = bench_.state().vna;
    if (!vna || !vna->isValid())
        return;
    logger.debug(QStringLiteral("Valid VNA"));
    firmwareLabel->setText(QStringLiteral("NanoVNA Firmware Version: %1 %2")
                               .arg(vna->name, vna->version.version_string));
}

void AboutWindow::storeCheckForUpdates(const QString &value) {
    bench_.settings().setValue(kCheckForUpdates, value);
}

// A box has two states, so this stores only "Yes" or "No"; "Ask" is written by answerAboutUpdates
// alone.
void AboutWindow::updateSettings() {
    storeCheckForUpdates(updateCheckBox->isChecked() ? QStringLiteral("Yes")
                                                     : QStringLiteral("No"));
}

// Opens the question without waiting for it: open() returns at once and the answer arrives later
// in answerAboutUpdates. The box belongs to this window's parent, because the timer can fire while
// this window itself is hidden.
void AboutWindow::askAboutUpdates() {
    logger.debug(QStringLiteral("Asking about automatic update checks"));
    auto *box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Enable checking for updates?"),
        QStringLiteral("Would you like Vantrel to check for updates automatically?"),
        QMessageBox::Yes | QMessageBox::No, parentWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // For standard buttons the finished signal carries the button's value, which is what
    // answerAboutUpdates compares with.
    connect(box, &QMessageBox::finished, this, &AboutWindow::answerAboutUpdates);
    box->open();
}

void AboutWindow::answerAboutUpdates(int button) {
    // Keeps setChecked from running updateSettings through the toggled signal; each branch below
    // stores its own value.
    const QSignalBlocker quiet(updateCheckBox);
    if (button == QMessageBox::Yes) {
        updateCheckBox->setChecked(true);
        storeCheckForUpdates(QStringLiteral("Yes"));
        findUpdates(false);
    } else if (button == QMessageBox::No) {
        updateCheckBox->setChecked(false);
        storeCheckForUpdates(QStringLiteral("No"));
        inform(parentWidget(), QStringLiteral("Checking for updates disabled"),
               QStringLiteral("You can check for updates using the \"About\" window."));
    } else {
        // A box closed without either answer leaves the choice open, so the question comes back
        // when the window is next built with automatic checks.
        storeCheckForUpdates(QStringLiteral("Ask"));
    }
}

// The box deletes itself when closed, so the returned pointer is good only while the box is open.
QMessageBox *AboutWindow::inform(QWidget *parent, const QString &title, const QString &text) {
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    // The text can contain the version from the downloaded update document, which must not be read
    // as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

void AboutWindow::findUpdates(bool automatic) {
    if (checker.isRunning()) {
        logger.debug(QStringLiteral("An update check is already running"));
        return;
    }
    // Set only after the check for a running one, so a second request cannot change how the result
    // of the first is announced.
    automatic_ = automatic;
    const QString server =
        bench_.settings().value(kUpdateServer, QString::fromLatin1(about::updateServer)).toString();
    const QUrl document = update_document_url(server);
    // Disabled until updateCheckDone enables it again.
    btnCheckForUpdates->setEnabled(false);
    // If no valid document address can be made from the setting, the setting itself is used as the
    // address. The program's name and version go along as the second argument.
    checker.start(document.isValid() ? document : QUrl(server),
                  QStringLiteral("Vantrel/") + QString::fromLatin1(about::version));
}

// Receives the result of manual and automatic checks alike. A failure is logged with its details,
// while the label gets a short text; only Found goes on to compare versions.
void AboutWindow::updateCheckDone(const UpdateChecker::Result &result) {
    // Done before the switch, because its error cases return early and would otherwise leave the
    // button disabled.
    btnCheckForUpdates->setEnabled(true);
    // An earlier result may have left the label in rich text for a link; the error and "last
    // checked" texts are plain.
    updateLabel->setTextFormat(Qt::PlainText);
    using Outcome = UpdateChecker::Outcome;
    switch (result.outcome) {
    case Outcome::HttpError:
        logger.exception(QStringLiteral("Checking for updates produced an HTTP exception: %1")
                             .arg(result.details),
                         QString());
        updateLabel->setText(QStringLiteral("Connection error."));
        return;
    case Outcome::DataError:
        logger.exception(QStringLiteral("Checking for updates provided an unparseable file: %1")
                             .arg(result.details),
                         QString());
        updateLabel->setText(QStringLiteral("Data error reading versions."));
        return;
    case Outcome::ConnectionError:
        logger.exception(
            QStringLiteral("Checking for updates produced a URL exception: %1").arg(result.details),
            QString());
        updateLabel->setText(QStringLiteral("Connection error."));
        return;
    case Outcome::Found:
        break;
    }

    const QString latest = result.document.version;
    logger.info(QStringLiteral("Latest version is ") + latest);
    logger.info(QStringLiteral("This is ") + QString::fromLatin1(about::version));
    // An equal or older version ends here with the time of the check, so a box opens only for a
    // newer one.
    if (!is_newer_version(latest, QString::fromLatin1(about::version))) {
        updateLabel->setText(last_checked_text(QDateTime::currentDateTime()));
        return;
    }
    logger.info(QStringLiteral("New update available: %1!").arg(latest));
    QString text = QStringLiteral("There is a new update for Vantrel available!");
    // An automatic check can finish while this window is not on screen, so the message adds the
    // version and says where the link is.
    if (automatic_)
        text += QStringLiteral("\nVersion ") + latest +
                QStringLiteral("\n\nPress \"About\" to find the update.");
    inform(this, QStringLiteral("Updates available"), text);
    if (!is_web_address(result.document.url))
        logger.warning(QStringLiteral("The update's download address is not a web address: %1")
                           .arg(result.document.url.left(200).simplified()));
    // Only a web address becomes a link; anything else stays plain text.
    if (is_web_address(result.document.url))
        updateLabel->setTextFormat(Qt::RichText);
    updateLabel->setText(update_link_html(result.document.url));
}
