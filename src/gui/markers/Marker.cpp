// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/markers/Marker.h"

#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"
#include "core/rf/RFTools.h"
#include "core/rf/SITools.h"
#include "gui/widgets/Contrast.h"

#include <QApplication>
#include <QColorDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Holds one marker's frequency, colour and readouts and finds the sweep point it stands on. Two
// static tables list the readouts: the constructor makes a label for each entry, buildForm places
// the selected ones in two columns, and fitWidths sizes those columns from the widest texts.
// findLocation has to run before updateLabels and updateDeltaLabels, because both index the sweeps
// with the location it stores. A frequency edited in the input field goes to setFrequency, which
// stores it and emits updated; the labels are filled only by the update methods. The delta
// readouts subtract another marker's point in the same sweep from this one's.
struct FieldSpec {
    const char *key;
    const char *label;
    // The widest texts the readout shows in practice, "|"-separated; the columns are sized to
    // hold them so values never get cut and the layout does not jump from sweep to sweep.
    const char *widest;
};
const char *const kImpedances = "0.01234 -j99.9m \u2126|1.234k -j4.57k \u2126|52.67 +j0.904 \u2126";
const char *const kReactances = "-123.45 pF|-123.45 nH|-1.2345 \u00b5F|-1.2345 \u00b5H";
const char *const kPolar = "0.99\u2220-179.99\u00b0";
const char *const kGain = "-100.000 dB|-99.999 dB";
const char *const kPhase = "-179.99\u00b0";
const char *const kDelay = "-123.45 ns|-1.2345 \u00b5s";
const FieldSpec kFieldTable[] = {
    {"actualfreq", "Frequency:", "1000.000 kHz|100.000 MHz|1.00000 GHz"},
    {"impedance", "Impedance:", kImpedances},
    // The parallel equivalent, in ohms as the impedance is.
    {"admittance", "Parallel R||X:", kImpedances},
    {"s11polar", "S11 Polar:", kPolar},
    {"s21polar", "S21 Polar:", kPolar},
    {"serr", "Series R:", "123.45 k\u2126|1.2345 M\u2126"},
    {"serl", "Series L:", kReactances},
    {"serc", "Series C:", kReactances},
    {"serlc", "Series X:", kReactances},
    {"parr", "Parallel R:", "123.45 k\u2126|1.2345 M\u2126"},
    {"parc", "Parallel C:", kReactances},
    {"parl", "Parallel L:", kReactances},
    {"parlc", "Parallel X:", kReactances},
    {"returnloss", "Return loss:", kGain},
    {"vswr", "VSWR:", "9999.999"},
    {"s11q", "Quality factor:", "10000|1234.5"},
    {"s11phase", "S11 Phase:", kPhase},
    {"s11groupdelay", "S11 Group Delay:", kDelay},
    {"s21gain", "S21 Gain:", kGain},
    {"s21phase", "S21 Phase:", kPhase},
    {"s21groupdelay", "S21 Group Delay:", kDelay},
};

// A neighbour that is not a number leaves the delay undefined.
QString delay_text(double seconds) {
    return std::isnan(seconds) ? QStringLiteral("-") : format_group_delay(seconds);
}

const std::pair<const char *, const char *> kDeltaTable[] = {
    {"dfreq", "\u0394 Frequency:"},     {"dr", "\u0394 R:"},
    {"ds11db", "\u0394 S11 dB:"},       {"dx", "\u0394 X:"},
    {"ds11phase", "\u0394 S11 Phase:"}, {"ds21db", "\u0394 S21 dB:"},
    {"ds21phase", "\u0394 S21 Phase:"},
};

// A difference with its sign always written; "-" where either value is missing.
QString signedText(double v, const QString &unit) {
    if (std::isnan(v))
        return QStringLiteral("-");
    if (std::isinf(v))
        return (v < 0 ? QStringLiteral("-\u221e ") : QStringLiteral("+\u221e ")) + unit;
    static const Format format = [] {
        Format f;
        f.max_nr_digits = 5;
        f.space_str = QStringLiteral(" ");
        f.allow_strip = true;
        return f;
    }();
    // Only the magnitude is formatted and the sign is put in front by hand, which is how positive
    // differences get their plus. A difference of zero also reads with a plus.
    const QString magnitude = Value(std::abs(v), unit, format).toString();
    return (v < 0 ? QStringLiteral("-") : QStringLiteral("+")) + magnitude;
}

QString signedDb(double db) {
    if (std::isnan(db))
        return QStringLiteral("-");
    if (std::isinf(db))
        return db < 0 ? QStringLiteral("-inf dB") : QStringLiteral("+inf dB");
    // A negative number brings its own minus, so only the plus has to be added.
    return (db < 0 ? QString() : QStringLiteral("+")) + fixed_decimals_text(db, 3) +
           QStringLiteral(" dB");
}

// The phase difference wrapped into -180..180 degrees.
QString phaseDifference(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return QStringLiteral("-");
    // The angles are in radians, and remainder picks the nearest whole turn to take off. Example:
    // 170° minus -170° is 340°, which becomes -20°.
    return format_phase(std::remainder(a - b, 2 * M_PI));
}

QString polar_text(const Datapoint &p) {
    return plain_decimal_text(round_decimals(std::abs(p.z()), 2)) + QStringLiteral("∠") +
           format_phase(p.phase());
}
} // namespace

const QList<QColor> &Marker::defaultColors() {
    static const QList<QColor> colors = {
        QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
        QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0),
    };
    return colors;
}

// Built from kFieldTable on the first call and kept in table order. A new table entry gets its key
// here and its label in the constructor by itself, but its text has to be set in updateLabels or
// updateS11Labels. Keys beginning with "s21" are treated there as belonging to the second sweep.
const QStringList &Marker::fieldKeys() {
    static const QStringList keys = [] {
        QStringList k;
        for (const auto &f : kFieldTable)
            k << QLatin1String(f.key);
        return k;
    }();
    return keys;
}

const QStringList &Marker::defaultFieldSelection() {
    // These are twelve keys, which buildForm splits into six rows on each side.
    static const QStringList keys = {
        QStringLiteral("actualfreq"), QStringLiteral("impedance"),  QStringLiteral("serl"),
        QStringLiteral("serc"),       QStringLiteral("parr"),       QStringLiteral("parlc"),
        QStringLiteral("vswr"),       QStringLiteral("returnloss"), QStringLiteral("s11q"),
        QStringLiteral("s11phase"),   QStringLiteral("s21gain"),    QStringLiteral("s21phase")};
    return keys;
}

Marker::Marker(const QString &name_, const QColor &initialColor, const QString &frequencyText)
    : name(name_)
    , frequency(parseFrequency(frequencyText)) {
    // The input widgets, the layout and the group box are made without a parent. Whatever window
    // they are placed in takes them over, and the destructor deletes those that never were.
    frequencyInput = new MarkerFrequencyInputWidget;
    frequencyInput->setAlignment(Qt::AlignRight);
    // textEdited comes from typing and from the field's Up and Down keys, not from setText, so
    // showing a frequency from code does not run setFrequency.
    connect(frequencyInput, &QLineEdit::textEdited, this, &Marker::setFrequency);

    btnColorPicker = new QPushButton(QStringLiteral("█"));
    btnColorPicker->setFixedWidth(20);
    connect(btnColorPicker, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an invalid colour, which setColor ignores.
        setColor(QColorDialog::getColor(color, nullptr, QString(), QColorDialog::ShowAlphaChannel));
    });
    isMouseControlledRadioButton = new QRadioButton;

    layout = new QHBoxLayout;
    layout->addWidget(frequencyInput);
    layout->addWidget(btnColorPicker);
    layout->addWidget(isMouseControlledRadioButton);

    btnMenu = new QToolButton;
    btnMenu->setText(QStringLiteral("\u2026"));
    btnMenu->setToolTip(QStringLiteral("Delta, search and tracking"));
    layout->addWidget(btnMenu);

    group_box = new QGroupBox(name);
    group_box->setMaximumWidth(340);
    auto *outer = new QVBoxLayout(group_box);
    // Rows close together: three markers and the summaries fit beside the charts on a laptop.
    outer->setContentsMargins(6, 2, 6, 2);
    outer->setSpacing(1);
    auto *box = new QHBoxLayout;
    columns = box;
    box->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(box);
    leftForm = new QFormLayout;
    rightForm = new QFormLayout;
    for (QFormLayout *form : {leftForm, rightForm})
        form->setVerticalSpacing(1);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    box->addLayout(leftForm);
    box->addWidget(line);
    box->addLayout(rightForm);

    deltaBox = new QWidget(group_box);
    auto *grid = new QGridLayout(deltaBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    deltaTitle = new QLabel(deltaBox);
    grid->addWidget(deltaTitle, 0, 0, 1, 4);
    int cell = 0;
    for (const auto &[key, caption] : kDeltaTable) {
        auto *value = new QLabel(deltaBox);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        deltaValues[QLatin1String(key)] = value;
        // Two caption and value pairs share each grid row, below the title in row 0. Example: cell
        // 3, the reactance difference, goes to row 2 with its caption in column 2 and its value in
        // column 3.
        grid->addWidget(new QLabel(QString::fromUtf8(caption), deltaBox), 1 + cell / 2,
                        (cell % 2) * 2);
        grid->addWidget(value, 1 + cell / 2, (cell % 2) * 2 + 1);
        ++cell;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    deltaBox->hide();
    outer->addWidget(deltaBox);

    for (const auto &f : kFieldTable) {
        // Every readout gets its label once and keeps it for the marker's life, hidden until
        // buildForm places it. setField can therefore write to readouts that are not selected.
        auto *value = new QLabel(group_box);
        value->hide();
        fields[QLatin1String(f.key)] = Field{QString::fromUtf8(f.label), value,
                                             QString::fromUtf8(f.widest).split(QLatin1Char('|'))};
    }
    // These two come last: setColor restyles the button and the group box and measures the forms,
    // and buildForm takes its labels from fields, so all of them must exist by now.
    setColor(initialColor);
    buildForm();
}

Marker::~Marker() {
    // Widgets placed in a window belong to it; the ones never placed are ours.
    if (!layout->parent())
        delete layout;
    // Deleting a layout does not delete the widgets in it, so each widget is checked on its own.
    // The group box takes its forms, readout labels and delta box with it.
    for (QWidget *w : std::initializer_list<QWidget *>{
             frequencyInput, btnColorPicker, isMouseControlledRadioButton, btnMenu, group_box})
        if (!w->parent())
            delete w;
}

// The parsed value is stored unchecked; findLocation is what turns zero or a negative frequency
// into no location.
void Marker::setFrequency(const QString &text) {
    frequency = parseFrequency(text);
    Q_EMIT updated(this);
}

void Marker::setFieldSelection(const QStringList &keys) {
    fieldSelection = keys;
    buildForm();
}

void Marker::buildForm() {
    for (QFormLayout *form : {leftForm, rightForm}) {
        while (form->rowCount() > 0) {
            // takeRow hands back the items without deleting their widgets. removeRow would delete
            // them, and with them the readout labels that fields still points to.
            const QFormLayout::TakeRowResult row = form->takeRow(0);
            for (QLayoutItem *item : {row.labelItem, row.fieldItem}) {
                if (!item)
                    continue;
                // Out of the layout the label is still a child of group_box and would stay visible
                // at its old place, so it is hidden here and shown again below if it is selected.
                if (QWidget *w = item->widget())
                    w->hide();
                // The readout labels are kept for the next form; the captions are made anew.
                if (item == row.labelItem)
                    delete item->widget();
                delete item;
            }
        }
    }
    const int n = fieldSelection.size();
    // Up to three readouts stay in the left column; more are split with the odd one on the left,
    // so 5 gives 3 and 2. The split counts positions in the selection, so a key that is skipped
    // below leaves its column one row shorter.
    const int half = n <= 3 ? n : (n + 1) / 2;
    QSet<QString> placed;
    for (int i = 0; i < n; ++i) {
        const auto it = fields.find(fieldSelection.at(i));
        // A key stored twice is shown once (one label cannot sit in two rows).
        if (it == fields.end() || placed.contains(it->first))
            continue;
        placed.insert(it->first);
        QFormLayout *form = i < half ? leftForm : rightForm;
        // Shown at once: a caption still hidden counts for nothing in the box's minimum width,
        // and the width limit set from it would squeeze the caption once it appears.
        auto *caption = new QLabel(it->second.label, group_box);
        form->addRow(caption, it->second.value);
        caption->show();
        it->second.value->show();
    }
    fitWidths();
}

void Marker::fitWidths() {
    // Makes the style sheet's font take effect before the texts are measured with it.
    group_box->ensurePolished();
    // Each column's values get the width of the widest text any of its readouts shows.
    for (QFormLayout *form : {leftForm, rightForm}) {
        int width = 0;
        QList<QLabel *> values;
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
            auto *value = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            if (!value)
                continue;
            values << value;
            const QFontMetrics fm(value->font());
            // The form knows only the label, so its field is found by comparing pointers. The
            // added space keeps a little room after the widest text.
            for (const auto &f : fields)
                if (f.second.value == value)
                    for (const QString &text : f.second.widest)
                        width = qMax(width, fm.horizontalAdvance(text + QLatin1Char(' ')));
        }
        // All values in a column get the same minimum width, except that the frequency and the
        // return loss have a floor of their own that follows the scale: at 1.5 these are 150 and
        // 120 pixels. Both keys are in kFieldTable, so looking them up cannot fail.
        for (QLabel *value : qAsConst(values))
            value->setMinimumWidth(value == fields.at(QStringLiteral("actualfreq")).value
                                       ? qMax(width, int(100 * scale_))
                                   : value == fields.at(QStringLiteral("returnloss")).value
                                       ? qMax(width, int(80 * scale_))
                                       : width);
    }
    // Cached row sizes may still be those of the previous font.
    leftForm->invalidate();
    rightForm->invalidate();
    columns->invalidate();
    group_box->layout()->invalidate();
    // The limit grows with the scale but never falls below what the contents need: at scale 1,
    // contents needing 372 pixels raise it from 340 to 372. The layouts must be invalidated first,
    // or the size hint could come from old row sizes.
    group_box->setMaximumWidth(qMax(int(340 * scale_), group_box->minimumSizeHint().width()));
}

void Marker::setColor(const QColor &newColor) {
    // An invalid colour leaves the marker as it was.
    if (!newColor.isValid())
        return;
    color = newColor;
    QPalette p = btnColorPicker->palette();
    p.setColor(QPalette::ButtonText, color);
    btnColorPicker->setPalette(p);
    // The alpha part is written only for a colour that is not opaque: red reads "#ff0000", and at
    // alpha 128 "#80ff0000".
    btnColorPicker->setStyleSheet(
        QStringLiteral("color: %1")
            .arg(color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb)));
    renewTitleStyle();
}

void Marker::setColoredText(bool colored) {
    coloredText = colored;
    renewTitleStyle();
}

// The scale takes effect through renewTitleStyle, which ends in fitWidths, where the pixel widths
// are multiplied by it.
void Marker::setScale(double scale) {
    scale_ = scale;
    renewTitleStyle();
}

QString Marker::_size_str() const { return QString::number(group_box->font().pointSizeF()); }

void Marker::renewTitleStyle() {
    const QString size = QStringLiteral("font-size: %1pt").arg(_size_str());
    if (coloredText) {
        // Against the window behind the title, so marker 3's blue stays legible in dark mode.
        // Light strokes of a small title on a dark window read fainter than their colour says:
        // there the title takes the contrast of body text (4.5:1), so marker 1's red at 7 pt
        // is not just at 3:1.
        const QColor window = QApplication::palette().color(QPalette::Window);
        const double minimum = contrast::luminance(window) < 0.18 ? 4.5 : 3.0;
        // Only the title uses the adjusted colour; color and the picker button keep the one that
        // was chosen.
        const QColor shown = contrast::readable(color, window, minimum);
        const QString name = shown.name(shown.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
        group_box->setStyleSheet(QStringLiteral("QGroupBox { color: %1; %2 }").arg(name, size));
    } else {
        group_box->setStyleSheet(QStringLiteral("QGroupBox { %1 }").arg(size));
    }
    // The style sheet changes the box's margins and fonts: measure after it.
    fitWidths();
}

// Each call makes a new label without a parent, which the caller must take over. The layout is the
// marker's one and only, so it can be placed in a single window.
std::pair<QLabel *, QHBoxLayout *> Marker::getRow() { return {new QLabel(name), layout}; }

// The points must be in ascending order of frequency, because the search stops at the first point
// that lies farther away than the one before it.
void Marker::findLocation(const DatapointList &points) {
    // Cleared before any early return, so that a marker outside the sweep has no location and no
    // neighbours left from an earlier one.
    location = -1;
    frequencyInput->nextFrequency = -1;
    frequencyInput->previousFrequency = -1;
    if (frequency <= 0 || points.empty())
        return;
    const size_t n = points.size();
    // A single point has no step: it counts as its own whole sweep only at its frequency.
    const int64_t lowerStep = n > 1 ? points[1].freq - points[0].freq : 0;
    const int64_t upperStep = n > 1 ? points[n - 1].freq - points[n - 2].freq : 0;
    // Doubled to compare against exact half steps in whole numbers; in 128 bits, so that a
    // frequency near the int64 limit ("9e18") cannot overflow.
    __extension__ typedef __int128 Wide;
    // The marker may lie up to half a step outside the sweep. Example: with points at 100, 110 and
    // 120, a frequency of 95 gives 190 + 10 = 200, which is not below 200, and is accepted; 94
    // gives 198 and is not.
    if (2 * Wide(frequency) + lowerStep < 2 * Wide(points[0].freq) ||
        2 * Wide(frequency) - upperStep > 2 * Wide(points[n - 1].freq))
        return;
    int64_t best = -1;
    for (size_t i = 0; i < n; ++i) {
        const int64_t distance = std::llabs(points[i].freq - frequency);
        // Example with points at 100, 110 and 120: for 106 the distances are 6, 4 and 14, so the
        // third point ends the search with location 1 and neighbours 120 and 100. For 105 the
        // distances are 5, 5 and 15, and since an equal distance moves on, the tie goes to the
        // higher point.
        if (best < 0 || distance <= best) {
            best = distance;
            continue;
        }
        location = int(i) - 1;
        frequencyInput->nextFrequency = points[i].freq;
        // The location is i - 1, so a point below it exists only from i = 2 on. The first point
        // always sets best, so i is at least 1 here.
        if (i >= 2)
            frequencyInput->previousFrequency = points[i - 2].freq;
        return;
    }
    // The distance never grew, so the last point is the nearest. There is none above it, and
    // nextFrequency stays -1.
    location = int(n) - 1;
    if (n >= 2)
        frequencyInput->previousFrequency = points[n - 2].freq;
}

void Marker::resetLabels() {
    for (auto &f : fields)
        f.second.value->clear();
}

// A key missing from fields throws here, while fieldText and fieldCaption answer it with an empty
// string.
void Marker::setField(const QString &key, const QString &text) {
    fields.at(key).value->setText(text);
}

QString Marker::fieldText(const QString &key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? QString() : it->second.value->text();
}

QString Marker::fieldCaption(const QString &key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? QString() : it->second.label;
}

void Marker::updateLabels(const DatapointList &s11, const DatapointList &s21) {
    // Without a valid location the labels keep their texts; resetLabels is what empties them.
    if (location < 0 || size_t(location) >= s11.size())
        return;
    const Datapoint &p = s11[size_t(location)];
    const double f = double(p.freq);
    static const QString kMissing = QStringLiteral("-");
    // A point that is not a number is missing: every readout of it shows "-".
    if (!p.finite()) {
        // The S21 readouts are left out because they are judged by their own point further down.
        // The frequency is dashed with the others and then written back, since it is known even
        // when the measured values are not.
        for (const QString &key : fieldKeys())
            if (!key.startsWith(QLatin1String("s21")))
                setField(key, kMissing);
        setField(QStringLiteral("actualfreq"), format_frequency(f));
    } else {
        updateS11Labels(s11);
    }
    // The location indexes both sweeps, so it names the same point only if they have the same
    // length. Otherwise the S21 labels are left as they are.
    if (s21.size() != s11.size())
        return;
    const Datapoint &t = s21[size_t(location)];
    if (!t.finite()) {
        for (const char *key : {"s21phase", "s21gain", "s21groupdelay", "s21polar"})
            setField(QLatin1String(key), kMissing);
        return;
    }
    setField(QStringLiteral("s21phase"), format_phase(t.phase()));
    setField(QStringLiteral("s21gain"), format_gain(t.gain()));
    setField(QStringLiteral("s21groupdelay"), delay_text(groupDelay(s21, size_t(location)) / 2.0));
    setField(QStringLiteral("s21polar"), polar_text(t));
}

void Marker::updateS11Labels(const DatapointList &s11) {
    const Datapoint &p = s11[size_t(location)];
    const double f = double(p.freq);
    const Complex z = p.impedance();
    const Complex zp = serial_to_parallel(z);
    // A finite reactance's sign says whether the point is an inductance or a capacitance: the
    // other would read negative, so it reads "-". A zero or infinite one is both (0 H and an
    // infinite C, or the reverse).
    const auto only = [](double x) { return std::isfinite(x) && x != 0 ? (x > 0 ? 1 : -1) : 0; };
    // Example: 50 + j25 Ω at 10 MHz is inductive, so the series L reads about 398 nH and the
    // series C "-". The parallel pair is decided by the sign of the parallel reactance in the same
    // way.
    const QString serC = only(z.imag()) > 0 ? format_capacitance(NAN)
                                            : format_capacitance(impedance_to_capacitance(z, f));
    const QString serL = only(z.imag()) < 0 ? format_inductance(NAN)
                                            : format_inductance(impedance_to_inductance(z, f));
    const QString parC = only(zp.imag()) > 0 ? format_capacitance(NAN)
                                             : format_capacitance(impedance_to_capacitance(zp, f));
    const QString parL = only(zp.imag()) < 0 ? format_inductance(NAN)
                                             : format_inductance(impedance_to_inductance(zp, f));

    setField(QStringLiteral("actualfreq"), format_frequency(f));
    setField(QStringLiteral("impedance"), format_complex_imp(z));
    setField(QStringLiteral("admittance"), format_complex_imp(zp));
    setField(QStringLiteral("s11polar"), polar_text(p));
    setField(QStringLiteral("serr"), format_resistance(z.real()));
    setField(QStringLiteral("serl"), serL);
    setField(QStringLiteral("serc"), serC);
    // The combined readout shows whichever element the sign calls for. A reactance of zero is not
    // below 0 and so shows the inductance; the parallel one follows the same rule.
    setField(QStringLiteral("serlc"), z.imag() < 0 ? serC : serL);
    setField(QStringLiteral("parr"), format_resistance(zp.real()));
    setField(QStringLiteral("parc"), parC);
    setField(QStringLiteral("parl"), parL);
    setField(QStringLiteral("parlc"), zp.imag() < 0 ? parC : parL);
    setField(QStringLiteral("returnloss"), format_gain(p.gain(), returnloss_is_positive));
    setField(QStringLiteral("vswr"), format_vswr(p.vswr()));
    setField(QStringLiteral("s11q"), format_q_factor(p.qFactor()));
    setField(QStringLiteral("s11phase"), format_phase(p.phase()));
    setField(QStringLiteral("s11groupdelay"), delay_text(groupDelay(s11, size_t(location))));
}

const QStringList &Marker::deltaKeys() {
    static const QStringList keys = [] {
        QStringList k;
        for (const auto &d : kDeltaTable)
            k << QLatin1String(d.first);
        return k;
    }();
    return keys;
}

QString Marker::deltaCaption(const QString &key) {
    for (const auto &d : kDeltaTable)
        if (key == QLatin1String(d.first))
            return QString::fromUtf8(d.second);
    return QString();
}

QString Marker::deltaText(const QString &key) const {
    const auto it = deltaValues.find(key);
    // isVisibleTo asks whether the delta box would show along with its group box, so the answer is
    // right even while the window itself is not open.
    return it == deltaValues.end() || !deltaBox->isVisibleTo(group_box) ? QString()
                                                                        : it->second->text();
}

void Marker::setDeltaReference(Marker *reference) {
    // A marker cannot be its own reference; choosing itself switches the delta readouts off.
    deltaReference = reference == this ? nullptr : reference;
    deltaBox->setVisible(!deltaReference.isNull());
    // The old differences belong to the previous reference. They stay blank until
    // updateDeltaLabels runs again.
    for (const auto &v : deltaValues)
        v.second->clear();
    deltaTitle->setText(deltaReference ? QStringLiteral("\u0394 to %1").arg(deltaReference->name)
                                       : QString());
    group_box->layout()->invalidate();
}

void Marker::updateDeltaLabels(const DatapointList &s11, const DatapointList &s21) {
    for (const auto &v : deltaValues)
        v.second->clear();
    // A reference destroyed since (a removed marker) leaves this marker absolute.
    if (deltaReference.isNull()) {
        // The box is switched off only while it still shows, so later updates of an absolute
        // marker do no layout work.
        if (deltaBox->isVisibleTo(group_box))
            setDeltaReference(nullptr);
        return;
    }
    // Written on each update so that the title follows a change of the reference's name.
    deltaTitle->setText(QStringLiteral("\u0394 to %1").arg(deltaReference->name));
    const int here = location, there = deltaReference->location;
    // Either marker may be off the sweep, or hold a location from a longer one. The labels were
    // emptied above and then stay blank.
    if (here < 0 || there < 0 || size_t(here) >= s11.size() || size_t(there) >= s11.size())
        return;
    // Differences are this marker minus the reference: at 14.2 MHz against 14.0 MHz the frequency
    // difference is +200 kHz.
    const Datapoint &a = s11[size_t(here)], &b = s11[size_t(there)];
    const auto set = [&](const char *key, const QString &text) {
        deltaValues.at(QLatin1String(key))->setText(text);
    };
    set("dfreq", signedText(double(a.freq - b.freq), QStringLiteral("Hz")));
    // A NaN stands for a missing difference; signedDb and signedText both write it as "-".
    const double nan = std::nan("");
    const bool s11ok = a.finite() && b.finite();
    set("ds11db", signedDb(s11ok ? a.gain() - b.gain() : nan));
    set("ds11phase", s11ok ? phaseDifference(a.phase(), b.phase()) : QStringLiteral("-"));
    // Two infinite parts of the same sign subtract to NaN, so such a difference also reads "-".
    const Complex dz = s11ok ? a.impedance() - b.impedance() : Complex(nan, nan);
    set("dr", signedText(dz.real(), QStringLiteral("\u2126")));
    set("dx", signedText(dz.imag(), QStringLiteral("\u2126")));
    if (s21.size() != s11.size())
        return;
    const Datapoint &c = s21[size_t(here)], &d = s21[size_t(there)];
    // S21 is checked apart from S11, so a bad point in one sweep does not blank the differences of
    // the other.
    const bool s21ok = c.finite() && d.finite();
    set("ds21db", signedDb(s21ok ? c.gain() - d.gain() : nan));
    set("ds21phase", s21ok ? phaseDifference(c.phase(), d.phase()) : QStringLiteral("-"));
}
