#include "app/FilesWindow.h"

#include "app/Vantrel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

FilesWindow::FilesWindow(Vantrel *app) : QWidget(app, Qt::Window) {
    setWindowTitle(QStringLiteral("Files"));
    setWindowIcon(app->icon);
    setMinimumWidth(200);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    auto *layout = new QVBoxLayout(this);
    const auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title);
        box->setMaximumWidth(300);
        layout->addWidget(box);
        return new QVBoxLayout(box);
    };
    const auto button = [this](QVBoxLayout *into, const QString &text, auto slot) {
        auto *b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, slot);
        into->addWidget(b);
    };
    QVBoxLayout *import = group(QStringLiteral("Import file"));
    button(import, QStringLiteral("Load as sweep"), [app] { app->loadSweepFile(); });
    button(import, QStringLiteral("Load reference"), [app] { app->loadReferenceFile(); });
    QVBoxLayout *exportBox = group(QStringLiteral("Export file"));
    button(exportBox, QStringLiteral("Save file (S1P)"), [app] { app->exportFileS1P(); });
    button(exportBox, QStringLiteral("Save file (S2P)"), [app] { app->exportFileS2P(); });
}
