// SPDX-License-Identifier: GPL-3.0-or-later
// The marker settings window on a real main window, settings in a temporary folder.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"

#include "core/rf/Formatting.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"
#include "gui/windows/DisplaySettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QStandardItemModel>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Follows a choice of marker readouts from a ticked box to the stored setting and back after a
// restart. The choice lives in three places that the tests compare: the window's
// currentFieldSelection, which the example marker follows at once; the markers' fieldSelection,
// which changes on Apply or OK; and the MarkerFields key, read back through a fresh QSettings
// object. A stored value has to be written before the main window is built, because the window
// takes its choice up at start. The last part checks by pixels that captions survive closing and
// reopening at several font sizes.
QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                     QStringLiteral("Vantrel"));
}

// The helpers reach into the list model and the form layouts of a marker box. A change of where an
// item keeps its key, or of the two-form layout, has to be followed here.
class MarkerSettings : public testing::Test {
protected:
    // Settings outlive a main window, which the restart tests rely on. Without this, a choice
    // applied in one test would be the starting point of the next.
    void SetUp() override { clearVantrelSettings(); }

    static MarkerSettingsWindow *settingsOf(Vantrel &w) {
        return w.displaySetupWindow->marker_window;
    }

    // Looks a row up by the key in the item's data, so tests depend neither on row numbers nor on
    // captions. Pass only keys the list holds, as the callers use the result directly.
    static QStandardItem *itemFor(MarkerSettingsWindow *s, const QString &key) {
        for (int row = 0; row < s->model->rowCount(); ++row)
            if (s->model->item(row)->data().toString() == key)
                return s->model->item(row);
        return nullptr;
    }

    // Keys come out in row order, so comparing them with a selection checks the order too. It can
    // equal only a selection that is itself in list order.
    static QStringList ticked(MarkerSettingsWindow *s) {
        QStringList keys;
        for (int row = 0; row < s->model->rowCount(); ++row)
            if (s->model->item(row)->checkState() == Qt::Checked)
                keys << s->model->item(row)->data().toString();
        return keys;
    }

    // The first form is the left column, the second the right. Both must exist even when nothing
    // is chosen, which then gives 0 and 0.
    static std::pair<int, int> columns(Marker *m) {
        const QList<QFormLayout *> forms = m->getGroupBox()->findChildren<QFormLayout *>();
        return {forms.at(0)->rowCount(), forms.at(1)->rowCount()};
    }
};

TEST_F(MarkerSettings, FirstStartShowsTheTwelveDefaultsSplitSixAndSix) {
    auto w = makeMainWindow();
    MarkerSettingsWindow *s = settingsOf(*w);
    EXPECT_EQ(s->windowTitle(), "Marker settings");
    EXPECT_EQ(s->model->rowCount(), 21);
    EXPECT_EQ(s->model->item(3)->text(), "S11 Polar Form");
    EXPECT_FALSE(s->model->item(3)->isEditable());
    EXPECT_TRUE(s->checkboxColouredMarker->isChecked());
    ASSERT_EQ(MarkerSettingsWindow::defaultValue().size(), 12);
    for (Marker *m : w->markers) {
        EXPECT_EQ(m->fieldSelection, MarkerSettingsWindow::defaultValue());
        // From four fields on, the left form takes half, so twelve make 6 and 6.
        EXPECT_EQ(columns(m), std::make_pair(6, 6));
        EXPECT_TRUE(m->coloredText);
    }
    EXPECT_EQ(ticked(s), MarkerSettingsWindow::defaultValue());
}

TEST_F(MarkerSettings, ExampleMarkerSitsOnIndexOne) {
    auto w = makeMainWindow();
    Marker *example = settingsOf(*w)->exampleMarker;
    EXPECT_EQ(example->name, "Example marker");
    EXPECT_EQ(example->color, w->markers.first()->color);
    EXPECT_EQ(example->location, 1);
    // Expected texts come from the format functions themselves, so what is checked is which point
    // is shown, not how numbers are written.
    EXPECT_EQ(example->fieldText("actualfreq"), format_frequency(123500000));
    const Datapoint &t = MarkerSettingsWindow::exampleData21[1];
    EXPECT_EQ(example->fieldText("s21gain"), format_gain(t.gain()));
    EXPECT_EQ(example->fieldText("s21phase"), format_phase(t.phase()));
    // Impedance comes from the S11 example list and the gain and phase above from the S21 list,
    // both at index 1, so mixed-up lists would show here.
    const Datapoint &p = MarkerSettingsWindow::exampleData11[1];
    EXPECT_EQ(example->fieldText("impedance"), format_complex_imp(p.impedance()));
}

TEST_F(MarkerSettings, TickingAFieldPutsTheChoiceInListOrder) {
    auto w = makeMainWindow();
    MarkerSettingsWindow *s = settingsOf(*w);
    // The model signals the change within this call, so the new selection can be read on the next
    // line.
    itemFor(s, "s11polar")->setCheckState(Qt::Checked);
    ASSERT_EQ(s->currentFieldSelection.size(), 13);
    // Appending would have put the key at index 12, after the twelve defaults. Index 2 shows that
    // the selection is put in list order.
    EXPECT_EQ(s->currentFieldSelection.at(2), "s11polar");
    EXPECT_EQ(s->exampleMarker->fieldSelection, s->currentFieldSelection);
    // The markers keep the saved choice until Apply.
    EXPECT_EQ(w->markers[0]->fieldSelection, MarkerSettingsWindow::defaultValue());
    s->applyButtonClick();
    EXPECT_EQ(w->markers[0]->fieldSelection.at(2), "s11polar");
    EXPECT_EQ(store().value("MarkerFields").toStringList(), s->currentFieldSelection);
}

TEST_F(MarkerSettings, StoredOrderIsKeptUntilAFieldIsAdded) {
    writeVantrelSetting("MarkerFields", QStringList{"vswr", "impedance", "actualfreq"});
    auto w = makeMainWindow();
    MarkerSettingsWindow *s = settingsOf(*w);
    EXPECT_EQ(w->markers[0]->fieldSelection, (QStringList{"vswr", "impedance", "actualfreq"}));
    // Unticking only takes the key out, and the others keep their stored order.
    itemFor(s, "impedance")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(s->currentFieldSelection, (QStringList{"vswr", "actualfreq"}));
    // Ticking rebuilds the whole selection in list order, so vswr moves from first to last.
    itemFor(s, "serr")->setCheckState(Qt::Checked);
    EXPECT_EQ(s->currentFieldSelection, (QStringList{"actualfreq", "serr", "vswr"}));
}

TEST_F(MarkerSettings, EmptySelectionIsStoredAndSurvivesARestart) {
    {
        // The inner scope destroys this window before the second one is built, which stands for a
        // restart.
        auto w = makeMainWindow();
        MarkerSettingsWindow *s = settingsOf(*w);
        for (int row = 0; row < s->model->rowCount(); ++row)
            s->model->item(row)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(s->currentFieldSelection.isEmpty());
        s->applyButtonClick();
        // An absent key would also read as an empty list, but at start it means the twelve
        // defaults. The key itself must therefore be there.
        EXPECT_TRUE(store().contains("MarkerFields"));
        EXPECT_TRUE(store().value("MarkerFields").toStringList().isEmpty());
        for (Marker *m : w->markers)
            EXPECT_EQ(columns(m), std::make_pair(0, 0));
    }
    auto w = makeMainWindow();
    EXPECT_TRUE(settingsOf(*w)->savedFieldSelection.isEmpty());
    for (Marker *m : w->markers) {
        EXPECT_TRUE(m->fieldSelection.isEmpty());
        EXPECT_EQ(columns(m), std::make_pair(0, 0));
    }
}

TEST_F(MarkerSettings, StoredValuesThatMeanNoReadouts) {
    struct Case {
        const char *name;
        QVariant stored;
        QStringList expected;
    };
    // An INI file holds a list of one entry as plain text, so the value can come back as a string.
    // It must still give one key, and an empty text must give no keys rather than one empty key.
    const Case cases[] = {
        {"empty text", QString(), {}},
        {"one key as text", QStringLiteral("vswr"), {"vswr"}},
        {"unknown key kept, not shown", QStringList{"nosuch", "vswr"}, {"nosuch", "vswr"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case clears the settings itself.
        clearVantrelSettings();
        writeVantrelSetting("MarkerFields", c.stored);
        auto w = makeMainWindow();
        EXPECT_EQ(w->markers[0]->fieldSelection, c.expected);
    }
}

TEST_F(MarkerSettings, DuplicateStoredKeyIsShownOnce) {
    writeVantrelSetting("MarkerFields", QStringList{"vswr", "vswr", "impedance", "serr"});
    auto w = makeMainWindow();
    // The split counts stored entries before the repeat is dropped: four entries make 2 and 2,
    // then the second vswr falls out of the left half. Dropping it first would leave three
    // entries, all on the left.
    EXPECT_EQ(columns(w->markers[0]), std::make_pair(1, 2));
}

TEST_F(MarkerSettings, DefaultsThenCancelLeavesTheMarkersUnchanged) {
    // These two are in list order, so the ticked rows can be compared with them directly.
    const QStringList saved{"actualfreq", "vswr"};
    writeVantrelSetting("MarkerFields", saved);
    auto w = makeMainWindow();
    MarkerSettingsWindow *s = settingsOf(*w);
    s->show();
    // Defaults changes the ticks, the current choice and the example marker, but leaves the
    // markers and the store alone until Apply or OK.
    s->defaultButtonClick();
    EXPECT_EQ(s->currentFieldSelection, MarkerSettingsWindow::defaultValue());
    EXPECT_EQ(ticked(s), MarkerSettingsWindow::defaultValue());
    EXPECT_EQ(s->exampleMarker->fieldSelection, MarkerSettingsWindow::defaultValue());
    EXPECT_EQ(w->markers[0]->fieldSelection, saved);
    // Cancel must put the ticks back as well as the selection, or the reopened window would show
    // boxes that disagree with the markers.
    s->cancelButtonClick();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->currentFieldSelection, saved);
    EXPECT_EQ(ticked(s), saved);
    EXPECT_EQ(w->markers[0]->fieldSelection, saved);
    EXPECT_EQ(store().value("MarkerFields").toStringList(), saved);
}

TEST_F(MarkerSettings, EscapeActsAsCancel) {
    auto w = makeMainWindow();
    MarkerSettingsWindow *s = settingsOf(*w);
    s->show();
    itemFor(s, "s21polar")->setCheckState(Qt::Checked);
    QShortcut *escape = nullptr;
    for (QShortcut *sc : s->findChildren<QShortcut *>())
        if (sc->key() == QKeySequence(Qt::Key_Escape))
            escape = sc;
    ASSERT_NE(escape, nullptr);
    // Emitting the signal runs the connected handler directly. A real key press would need the
    // window to be active, which a test run cannot count on.
    Q_EMIT escape->activated();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->currentFieldSelection, MarkerSettingsWindow::defaultValue());
}

TEST_F(MarkerSettings, OkAppliesAndCloses) {
    auto w = makeMainWindow();
    MarkerSettingsWindow *s = settingsOf(*w);
    s->show();
    itemFor(s, "actualfreq")->setCheckState(Qt::Unchecked);
    s->okButtonClick();
    EXPECT_FALSE(s->isVisible());
    // Twelve defaults less one, looked up on the second marker to show that OK reaches beyond the
    // first.
    EXPECT_EQ(w->markers[1]->fieldSelection.size(), 11);
    EXPECT_EQ(store().value("MarkerFields").toStringList().size(), 11);
}

TEST_F(MarkerSettings, ColouredNames) {
    {
        auto w = makeMainWindow();
        MarkerSettingsWindow *s = settingsOf(*w);
        s->checkboxColouredMarker->setChecked(false);
        EXPECT_FALSE(s->exampleMarker->coloredText);
        EXPECT_TRUE(w->markers[0]->coloredText);
        s->applyButtonClick();
        EXPECT_FALSE(w->markers[0]->coloredText);
        // A coloured name puts a # colour into the style sheet, so no # means that the colour is
        // gone.
        EXPECT_FALSE(w->markers[0]->getGroupBox()->styleSheet().contains("#"));
        // A missing key would read false here too. The restarted window below settles it, since
        // its box is ticked by default.
        EXPECT_FALSE(store().value("ColoredMarkerNames").toBool());
    }
    auto w = makeMainWindow();
    EXPECT_FALSE(settingsOf(*w)->checkboxColouredMarker->isChecked());
    EXPECT_FALSE(w->markers[2]->coloredText);
}

// Every caption beside a shown readout is visible, as wide as its text and drawn: some of its
// pixels differ from the box behind it.
void expectCaptionsDrawn(Marker *m, const char *when) {
    QGroupBox *box = m->getGroupBox();
    int captions = 0;
    for (QFormLayout *form : box->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // An empty cell gives a null item and a layout gives a null widget. Both end as a null
            // label and stop at the check below, which leaves this helper but not the calling
            // test.
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            ASSERT_NE(label, nullptr) << when << ": row " << row << " has no caption";
            SCOPED_TRACE(label->text().toStdString());
            ++captions;
            EXPECT_TRUE(label->isVisible()) << when;
            EXPECT_GE(label->width(), label->sizeHint().width()) << when;
            EXPECT_EQ(label->font().pointSize(), box->font().pointSize()) << when;
            const QImage image = box->grab(label->geometry()).toImage();
            // The corner pixel stands for the background, so the caption's letters must not reach
            // it.
            const QRgb background = image.pixel(0, 0);
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += image.pixel(x, y) != background;
            EXPECT_GT(ink, 10) << when << ": the caption is not drawn";
        }
    }
    // Holds only when each chosen key is known and appears once, as with the defaults used here.
    EXPECT_EQ(captions, m->fieldSelection.size()) << when;
}

// Layout and paint requests are posted events that can post further ones, so a single pass may
// leave old geometry behind.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

TEST_F(MarkerSettings, CaptionsStayWholeAfterOkApplyCancelAndReopening) {
    const QFont original = QApplication::font();
    for (const char *size : {"7", "9", "12"}) {
        SCOPED_TRACE(size);
        clearVantrelSettings();
        auto w = makeMainWindow();
        w->resize(1400, 1000);
        w->displaySetupWindow->font_dropdown->setCurrentText(QString::fromLatin1(size));
        w->show();
        MarkerSettingsWindow *s = settingsOf(*w);
        // OK and Cancel close the window while Apply leaves it open, so the steps cover showing it
        // both when hidden and when already visible.
        const std::pair<const char *, void (MarkerSettingsWindow::*)()> steps[] = {
            {"OK", &MarkerSettingsWindow::okButtonClick},
            {"Apply", &MarkerSettingsWindow::applyButtonClick},
            {"Cancel", &MarkerSettingsWindow::cancelButtonClick},
            {"OK again", &MarkerSettingsWindow::okButtonClick},
        };
        int firstWidth = -1;
        for (const auto &step : steps) {
            w->displaySetupWindow->displayMarkerWindow();
            settle();
            // The width is taken after the first showing has settled. Later showings may be wider
            // but not narrower.
            if (firstWidth < 0)
                firstWidth = s->width();
            EXPECT_GE(s->width(), firstWidth) << step.first << ": the window shrank on reopening";
            expectCaptionsDrawn(s->exampleMarker, step.first);
            // Confirms that the size picked in the drop-down reached the example box.
            EXPECT_EQ(s->exampleMarker->getGroupBox()->font().pointSize(), atoi(size));
            (s->*step.second)();
            settle();
            for (Marker *m : w->markers)
                expectCaptionsDrawn(m, step.first);
        }
        // VANTREL_SCREENSHOT_DIR keeps the readouts after the steps, for a person to look at.
        const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            w->markerPanel->marker_frame->grab().save(
                QStringLiteral("%1/readouts-after-ok-%2pt.png").arg(dir, QLatin1String(size)));
            w->displaySetupWindow->displayMarkerWindow();
            settle();
            s->grab().save(QStringLiteral("%1/marker-settings-reopened-%2pt.png")
                               .arg(dir, QLatin1String(size)));
            s->hide();
        }
        w->hide();
    }
    // The application font is shared by the whole process, so later tests would otherwise run with
    // another size.
    QApplication::setFont(original);
}

} // namespace
