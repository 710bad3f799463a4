// SPDX-License-Identifier: GPL-3.0-or-later
// Check box and radio button frames in the dark and the light mode, read from real pixels.
#include "GuiTestApp.h"

#include "gui/markers/Marker.h"
#include "gui/widgets/Contrast.h"
#include "gui/windows/AppPalette.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A window with an unchecked check box and radio button on its own, and a check box inside a
// group box under a style sheet (as the marker boxes are).
struct Indicators {
    QWidget window;
    QCheckBox *box = new QCheckBox(QStringLiteral("Show lines"));
    QRadioButton *radio = new QRadioButton(QStringLiteral("Positive"));
    QCheckBox *locked = new QCheckBox(QStringLiteral("Locked"));

    Indicators() {
        auto *group = new QGroupBox(QStringLiteral("Marker 3"));
        group->setStyleSheet(QStringLiteral("QGroupBox { color: #6060ff; }"));
        auto *inner = new QVBoxLayout(group);
        inner->addWidget(locked);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(radio);
        layout->addWidget(group);
        window.resize(240, 160);
        window.show();
        QApplication::processEvents();
    }
};

// The rectangle the style draws the indicator of `button` in, in the button's pixels.
QRect indicatorRect(QAbstractButton *button) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    const bool radio = qobject_cast<QRadioButton *>(button) != nullptr;
    return button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, button);
}

// The highest contrast of any pixel in the indicator against the window colour: the frame's
// lightest (dark window) or darkest (light window) pixel.
double frameContrast(QAbstractButton *button) {
    const QImage image = button->grab().toImage();
    const QRect r = indicatorRect(button).intersected(image.rect());
    const QColor window = button->palette().color(QPalette::Window);
    double best = 1.0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrast::ratio(image.pixelColor(x, y), window));
    return best;
}

class IndicatorContrast : public testing::Test {
protected:
    void SetUp() override {
        guiTestApp();
        app_palette::apply(false);
    }
    void TearDown() override { app_palette::apply(false); }
};

} // namespace

// The light mode draws exactly what it drew before the dark mode was ever shown.
TEST_F(IndicatorContrast, LightModeUnchanged) {
    std::unique_ptr<Indicators> before = std::make_unique<Indicators>();
    const QImage boxBefore = before->box->grab().toImage();
    const QImage radioBefore = before->radio->grab().toImage();
    before.reset();

    app_palette::apply(true);
    app_palette::apply(false);
    Indicators after;
    EXPECT_EQ(after.box->grab().toImage(), boxBefore);
    EXPECT_EQ(after.radio->grab().toImage(), radioBefore);
}

TEST_F(IndicatorContrast, UncheckedFramesStandOutInTheDarkMode) {
    app_palette::apply(true);
    Indicators w;
    const struct {
        const char *name;
        QAbstractButton *button;
    } rows[] = {{"check box", w.box}, {"radio button", w.radio}, {"in a group", w.locked}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.button->isChecked());
        ASSERT_FALSE(indicatorRect(row.button).isEmpty());
        const double ratio = frameContrast(row.button);
        std::printf("[indicator] %s: frame contrast %.2f:1\n", row.name, ratio);
        EXPECT_GE(ratio, 3.0);
    }
    // Disabled boxes stay findable, and the checked ones still show their mark.
    w.box->setEnabled(false);
    EXPECT_GE(frameContrast(w.box), 1.5);
    w.radio->setChecked(true);
    EXPECT_GE(frameContrast(w.radio), 3.0);
}

namespace {

// Every marker's coloured title, as drawn at the smallest font in the dark mode, reaches the
// contrast of body text (4.5:1) against the window in its strongest pixels: marker 1's red only
// just at 3:1 reads faint in thin 7 pt strokes.
TEST_F(IndicatorContrast, MarkerTitlesStandOutAtTheSmallestFontInTheDarkMode) {
    app_palette::apply(true);
    const QList<QColor> colors = {QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
                                  QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0)};
    for (int i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE(i + 1);
        Marker m(QStringLiteral("Marker %1").arg(i + 1), colors[i]);
        QFont font = m.getGroupBox()->font();
        font.setPointSize(7);
        m.getGroupBox()->setFont(font);
        m.setColoredText(true);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(m.getGroupBox());
        window.show();
        QApplication::processEvents();
        const QImage image = m.getGroupBox()->grab().toImage();
        const QColor background = window.palette().color(QPalette::Window);
        const int titleHeight = QFontMetrics(m.getGroupBox()->font()).height() + 2;
        double best = 1.0;
        for (int y = 0; y < std::min(titleHeight, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, contrast::ratio(image.pixelColor(x, y), background));
        std::printf("[marker title contrast] marker %d: %.2f\n", i + 1, best);
        EXPECT_GE(best, 4.5);
        layout->removeWidget(m.getGroupBox());
        m.getGroupBox()->setParent(nullptr);
    }
}

} // namespace
