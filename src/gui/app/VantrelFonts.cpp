// SPDX-License-Identifier: GPL-3.0-or-later
// Widths of the main window's fields that follow the font.
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"

#include <QGroupBox>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionFrame>

void Vantrel::fitSweepFields() {
    // Room for the longest text the fields are given (nine digits, as "898.766667MHz") plus
    // the frame of the field.
    const QString sample = QStringLiteral("000.000000MHz");
    for (FrequencyInputWidget *field :
         {sweepStartInput, sweepEndInput, sweepCenterInput, sweepSpanInput}) {
        const QFontMetrics fm(field->font());
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth =
            field->hasFrame()
                ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                : 0;
        const QSize text(fm.horizontalAdvance(sample) + 2 * 2 + fm.averageCharWidth(), fm.height());
        const int width =
            field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width();
        field->setMinimumWidth(width);
    }
    // The left column widens with the font so the fields keep their room.
    int boxWidth = qMax(kLeftBoxWidth, int(kLeftBoxWidth * scaleFactor));
    QList<QGroupBox *> boxes;
    for (QGroupBox *box : findChildren<QGroupBox *>())
        if (box->property(kLeftBoxProperty).toBool()) {
            boxes << box;
            box->setMaximumWidth(QWIDGETSIZE_MAX);
            // Cached row sizes may still be those of the previous font.
            for (QLayout *l : box->findChildren<QLayout *>())
                l->invalidate();
            if (box->layout())
                box->layout()->invalidate();
            boxWidth = qMax(boxWidth, box->minimumSizeHint().width());
        }
    for (QGroupBox *box : qAsConst(boxes))
        box->setMaximumWidth(boxWidth);
}
