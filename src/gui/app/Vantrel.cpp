#include "app/Vantrel.h"

#include "app/About.h"

Vantrel::Vantrel(QWidget *parent)
    : QWidget(parent), baseTitle(QStringLiteral("Vantrel ") + QLatin1String(about::version)) {
    setWindowTitle(baseTitle);
}
