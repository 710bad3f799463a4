// SPDX-License-Identifier: GPL-3.0-or-later
// The band list, its store, the bands editor and the band part of the sweep settings.
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"

#include "core/settings/BandsModel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/BandsWindow.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the list of frequency bands from its stored text up to the windows that use it. Bands are
// kept in their own settings store as lines of the form "name;start;end"; the helpers here write
// that store before a model is built and read it back afterwards, so the tests see what a restart
// would see. The first tests drive BandsModel alone, the next ones put a BandsWindow on top of it,
// and the last ones use a whole main window, where an edit in the model has to reach the sweep
// settings. Dialogs are replaced by callbacks, so nothing waits for a click.
QSettings bandsStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                     QStringLiteral("Bands"));
}

// Call this before creating a BandsModel or a main window, because the model reads the store when
// it is constructed. The value is a QVariant so that a test can store something other than a list,
// such as an empty string.
void storeBands(const QVariant &value) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Bands"));
    s.setValue(QStringLiteral("bands"), value);
    s.sync();
}

// Opens the store anew on each call, so the result is what was saved and not what a model holds in
// memory. A missing key gives an empty list, so check the size before relying on first(), last()
// or at().
QStringList storedBands() { return bandsStore().value(QStringLiteral("bands")).toStringList(); }

// With the settings cleared before each test, a new model starts with the 17 default bands unless
// the test stores its own first.
class Bands : public testing::Test {
protected:
    void SetUp() override { clearVantrelSettings(); }
};

TEST_F(Bands, FirstStartHasTheDefaultBands) {
    BandsModel model;
    ASSERT_EQ(model.bands.size(), 17u);
    EXPECT_EQ(model.bands.front(), (Band{"2200 m", 135700, 137800}));
    EXPECT_EQ(model.bands.back(), (Band{"23 cm", 1240000000, 1300000000}));
    EXPECT_FALSE(model.enabled);
    // fromRgba() keeps the alpha of 48; the QColor constructor that takes a QRgb would drop it and
    // compare as opaque.
    EXPECT_EQ(QColor::fromRgba(model.color), QColor(128, 128, 128, 48));
    model.saveSettings();
    EXPECT_EQ(storedBands().first(), "2200 m;135700;137800");
    EXPECT_EQ(storedBands().size(), 17);
}

TEST_F(Bands, TextForm) {
    struct Case {
        const char *text;
        bool good;
        Band band;
    };
    // A line needs exactly three fields, and both limits must be whole numbers that fit 64 bits;
    // spaces around a number are accepted. Order and sign are not checked, so 200 to 100 and -5 to
    // 10 both pass, and so does an empty name.
    const Case cases[] = {
        {"20 m;14000000;14350000", true, {"20 m", 14000000, 14350000}},
        {"Wide;1; 2 ", true, {"Wide", 1, 2}},
        {"Upside down;200;100", true, {"Upside down", 200, 100}},
        {"Below zero;-5;10", true, {"Below zero", -5, 10}},
        {";0;0", true, {"", 0, 0}},
        {"broken", false, {}},
        {"no end;1", false, {}},
        {"too many;1;2;3", false, {}},
        {"letters;a;2", false, {}},
        {"fraction;1.5;2", false, {}},
        {"huge;99999999999999999999;1", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto band = BandsModel::parseBand(QString::fromUtf8(c.text));
        // Has to be an ASSERT, since the band is dereferenced below.
        ASSERT_EQ(band.has_value(), c.good);
        if (c.good) {
            EXPECT_EQ(*band, c.band);
            // Writing a parsed band and parsing it again must give the same band, or a save and
            // restart would change the list.
            EXPECT_EQ(BandsModel::parseBand(BandsModel::bandText(*band)), band);
        }
    }
}

TEST_F(Bands, BrokenStoredLinesAreSkippedWithAWarning) {
    storeBands(QStringList{"20 m;14000000;14350000", "broken", "a;b;c", "x;1;2;3", "",
                           "6 m;50000000;52000000"});
    // The capture has to exist before the model, whose constructor reads the lines and logs the
    // warnings.
    LogCapture log;
    BandsModel model;
    ASSERT_EQ(model.bands.size(), 2u);
    EXPECT_EQ(model.bands[0].name, "20 m");
    EXPECT_EQ(model.bands[1].name, "6 m");
    // Of the six stored lines two are kept and these three are named in warnings. The sixth, an
    // empty line, is dropped too, but no warning is expected for it here.
    for (const char *line : {"broken", "a;b;c", "x;1;2;3"})
        EXPECT_TRUE(
            log.has(vlog::Level::Warning,
                    QStringLiteral("Skipping stored band that is not \"name;start;end\": ") +
                        QString::fromUtf8(line)))
            << line;
}

TEST_F(Bands, StoredEmptyValuesGiveNoBands) {
    // A stored empty value differs from a missing one: the missing key gives the 17 defaults, the
    // empty value gives no bands.
    for (const QVariant &empty : {QVariant(QStringList()), QVariant(QString())}) {
        SCOPED_TRACE(empty.typeName());
        storeBands(empty);
        BandsModel model;
        EXPECT_TRUE(model.bands.empty());
    }
}

TEST_F(Bands, DeletingEveryBandAndRestartingGivesAnEmptyList) {
    {
        BandsModel model;
        // The ASSERT also ends the loop if a removal is refused, as rowCount() would then never
        // reach zero.
        while (model.rowCount() > 0)
            ASSERT_TRUE(model.removeRow(0));
        EXPECT_FALSE(model.removeRow(0));
    }
    BandsModel again;
    EXPECT_EQ(again.rowCount(), 0);
}

TEST_F(Bands, NamesWithUnicodeSurviveTheStore) {
    {
        BandsModel model;
        // The comma and the quotes have a meaning of their own in an INI list and the other
        // letters are not ASCII, so this name shows that escaping works in both directions.
        ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("Bånd µ, \"x\"")));
    }
    BandsModel again;
    EXPECT_EQ(again.bands[0].name, QStringLiteral("Bånd µ, \"x\""));
}

TEST_F(Bands, TableModel) {
    BandsModel model;
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.rowCount(), 17);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal), "Band");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal), "Start (Hz)");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal), "End (Hz)");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal), "Invalid");
    EXPECT_EQ(model.data(model.index(7, 0)), "20 m");
    EXPECT_EQ(model.data(model.index(7, 1), Qt::EditRole).toLongLong(), 14000000);
    EXPECT_EQ(model.data(model.index(7, 2)).toLongLong(), 14350000);
    EXPECT_EQ(model.data(model.index(7, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(model.data(model.index(7, 1), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(model.data(model.index(7, 1), Qt::ToolTipRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

    // Edits are saved at once.
    ASSERT_TRUE(model.setData(model.index(7, 2), QStringLiteral("14360000")));
    ASSERT_TRUE(model.setData(model.index(7, 0), QStringLiteral("Twenty")));
    EXPECT_EQ(storedBands().at(7), "Twenty;14000000;14360000");
    // Only an edit under the edit role, the default of setData(), is taken; the display role and
    // an invalid index are refused.
    EXPECT_FALSE(model.setData(model.index(7, 0), QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), QStringLiteral("x")));
}

TEST_F(Bands, EditsThatWouldBreakTheStoreAreRefused) {
    BandsModel model;
    QStringList refusals;
    QObject::connect(&model, &BandsModel::editRefused,
                     [&refusals](const QString &text) { refusals << text; });
    // The semicolon separates the fields of a stored line. "a;b" would be saved as
    // "a;b;135700;137800", which has four fields and would be skipped at the next start.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("a;b")));
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("12 kHz")));
    EXPECT_EQ(model.bands[0], (Band{"2200 m", 135700, 137800}));
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[0], "A band name cannot contain \";\": \"a;b\" was not taken.");
    EXPECT_EQ(refusals[1], "A band limit is a whole number of Hz: \"12 kHz\" was not taken.");
}

TEST_F(Bands, PaddedRange) {
    struct Case {
        const char *name;
        Band band;
        int padding;
        int64_t start, stop;
    };
    // The padding is a percentage of the band's width, added on both sides: 135700 to 137800 is
    // 2100 wide, so 100 % gives 133600 to 139900. Halves round to the even number, 0.5 to 0 and
    // 1.5 to 2. A padded start is held at 1 Hz or more, while without padding a 0 stays. For an
    // upside down band the width is negative, so 2000 to 1000 at 10 % still moves outwards, to
    // 2100 and 900.
    const Case cases[] = {
        {"2200 m, 100 %", {"2200 m", 135700, 137800}, 100, 133600, 139900},
        {"1 Hz floor", {"b", 1000, 11000}, 25, 1, 13500},
        {"5 Hz, 10 %: 0.5 rounds to 0", {"b", 100, 105}, 10, 100, 105},
        {"15 Hz, 10 %: 1.5 rounds to 2", {"b", 100, 115}, 10, 98, 117},
        {"no padding keeps 0", {"b", 0, 0}, 0, 0, 0},
        {"20 m, 10 %", {"20 m", 14000000, 14350000}, 10, 13965000, 14385000},
        {"upside down, 10 %", {"b", 2000, 1000}, 10, 2100, 900},
        // Ends a broken file may hold: held to 64 bits instead of overflowing.
        {"widest, 10 %", {"b", INT64_MIN, INT64_MAX}, 10, 1, INT64_MAX},
        {"near the top, 100 %", {"b", 1, INT64_MAX - 10}, 100, 1, INT64_MAX},
        {"upside down widest, 25 %", {"b", INT64_MAX, INT64_MIN}, 25, INT64_MAX, INT64_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto range = BandsModel::paddedRange(c.band, c.padding);
        EXPECT_EQ(range.first, c.start);
        EXPECT_EQ(range.second, c.stop);
    }
}

TEST_F(Bands, AddedRowReachesTheStoreAtClose) {
    auto w = makeMainWindow();
    auto *editor = w->displaySetupWindow->bandsWindow;
    for (QPushButton *b : editor->findChildren<QPushButton *>())
        if (b->text() == "Add row")
            b->click();
    ASSERT_EQ(w->bands->rowCount(), 18);
    EXPECT_EQ(w->bands->bands.back(), (Band{"New", 0, 0}));
    // Unlike an edit through setData(), adding a row does not save by itself; the new row is in
    // the store only once the windows are closed.
    EXPECT_FALSE(storedBands().contains("New;0;0"));
    editor->hide();
    w->close();
    EXPECT_EQ(storedBands().last(), "New;0;0");
}

TEST_F(Bands, DeleteRemovesEachRowWithASelectedCellOnce) {
    BandsModel model;
    BandsWindow editor(model, QIcon());
    QItemSelectionModel *selection = editor.bands_table->selectionModel();
    // All three cells of row 2 are selected, yet only one row may go, 17 to 16; deleting once per
    // cell would take its neighbours as well.
    for (int column = 0; column < 3; ++column)
        selection->select(model.index(2, column), QItemSelectionModel::Select);
    editor.deleteRows();
    ASSERT_EQ(model.rowCount(), 16);
    EXPECT_EQ(model.bands[1].name, "630 m");
    EXPECT_EQ(model.bands[2].name, "80 m");

    selection->clearSelection();
    // Rows 0 and 3 go together, with two cells selected in row 3. Removing row 0 first would shift
    // the others up, and a second removal at 3 would then hit "40 m". Finding "40 m" at index 2
    // afterwards shows that the right rows went.
    selection->select(model.index(0, 1), QItemSelectionModel::Select);
    selection->select(model.index(3, 0), QItemSelectionModel::Select);
    selection->select(model.index(3, 2), QItemSelectionModel::Select);
    editor.deleteRows();
    ASSERT_EQ(model.rowCount(), 14);
    EXPECT_EQ(model.bands[0].name, "630 m");
    EXPECT_EQ(model.bands[2].name, "40 m");
    EXPECT_EQ(storedBands().size(), 14);
}

TEST_F(Bands, ResetAsksFirst) {
    BandsModel model;
    BandsWindow editor(model, QIcon());
    EXPECT_EQ(editor.windowTitle(), "Manage bands");
    EXPECT_GE(editor.minimumWidth(), 500);
    // One band is removed first so that a reset can be told from no reset: 16 rows after a
    // refusal, 17 after consent.
    model.removeRow(0);
    int asked = 0;
    editor.confirmReset = [&asked] {
        ++asked;
        return false;
    };
    editor.resetBands();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model.rowCount(), 16);
    editor.confirmReset = [] { return true; };
    editor.resetBands();
    EXPECT_EQ(model.rowCount(), 17);
    EXPECT_EQ(storedBands().size(), 17);
}

TEST_F(Bands, RefusedEditIsShownByTheEditor) {
    BandsModel model;
    BandsWindow editor(model, QIcon());
    QStringList shown;
    editor.refusalPresenter = [&shown](const QString &text) { shown << text; };
    model.setData(model.index(0, 0), QStringLiteral("a;b"));
    // Gives the event loop a turn before counting, so that a message shown through a queued call
    // is counted as well.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("cannot contain"));
}

TEST_F(Bands, SweepSettingsSpanLineAndBandSweep) {
    auto w = makeMainWindow();
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    EXPECT_EQ(s->windowTitle(), "Sweep settings");
    EXPECT_EQ(s->band_list->count(), 17);
    EXPECT_EQ(s->band_list->currentText(), "2200 m");
    EXPECT_EQ(s->band_limit_label->text(), "Sweep span: 135.7kHz to 137.8kHz");
    s->band_list->setCurrentIndex(7);
    EXPECT_EQ(s->band_limit_label->text(), "Sweep span: 14.00MHz to 14.35MHz");
    // The button ids are the percentages. 10 % of 350 kHz is 35 kHz on each side, so the span is
    // 13965000 to 14385000 Hz, shown with two decimals.
    s->band_pad_group->button(10)->click();
    EXPECT_EQ(s->band_limit_label->text(), "Sweep span: 13.96MHz to 14.38MHz");
    s->band_pad_group->button(0)->click();

    // Padding is back at 0, so the sweep fields get the band itself: the centre is halfway between
    // 14 and 14.35 MHz and the span is their difference.
    s->btnSetBandSweep->click();
    EXPECT_EQ(w->sweepPanel->sweepStartInput->text(), "14MHz");
    EXPECT_EQ(w->sweepPanel->sweepEndInput->text(), "14.35MHz");
    EXPECT_EQ(w->sweepPanel->sweepCenterInput->text(), "14.175MHz");
    EXPECT_EQ(w->sweepPanel->sweepSpanInput->text(), "350kHz");

    // Edits in the band editor show in the window at once.
    w->bands->setData(w->bands->index(7, 2), QStringLiteral("14400000"));
    EXPECT_EQ(s->band_limit_label->text(), "Sweep span: 14.00MHz to 14.40MHz");
    w->bands->setData(w->bands->index(7, 0), QStringLiteral("Twenty"));
    EXPECT_EQ(s->band_list->currentText(), "Twenty");
}

TEST_F(Bands, EmptyBandListStillOpensAndSetsNothing) {
    storeBands(QStringList());
    auto w = makeMainWindow();
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    w->displaySweepSettingsWindow();
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->band_list->count(), 0);
    EXPECT_EQ(s->band_limit_label->text(), "Sweep span: no band selected");
    EXPECT_FALSE(s->btnSetBandSweep->isEnabled());
    w->sweepPanel->sweepStartInput->setText("1000000");
    // Called directly because the button is disabled and a click on it would do nothing. With no
    // band selected the start keeps its value, merely reformatted as "1MHz", and the end stays
    // empty.
    s->setBandSweep();
    EXPECT_EQ(w->sweepPanel->sweepStartInput->text(), "1MHz");
    EXPECT_TRUE(w->sweepPanel->sweepEndInput->text().isEmpty());
    // A band added later becomes the selection.
    w->bands->addRow();
    EXPECT_EQ(s->band_list->currentText(), "New");
    EXPECT_TRUE(s->btnSetBandSweep->isEnabled());
    s->hide();
}

TEST_F(Bands, SweepNameSetAndReset) {
    auto w = makeMainWindow();
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    s->sweepNameInput->setText("Antenna A");
    // The buttons are found by their exact label, so renaming "Set" or "Reset" in the window makes
    // this test fail.
    for (QPushButton *b : s->findChildren<QPushButton *>())
        if (b->text() == "Set")
            b->click();
    EXPECT_EQ(w->state.sweepTitle(), "Antenna A");
    for (QPushButton *b : s->findChildren<QPushButton *>())
        if (b->text() == "Reset")
            b->click();
    EXPECT_EQ(w->state.sweepTitle(), "");
}

TEST_F(Bands, SweepModesStartAsASingleSweep) {
    auto w = makeMainWindow();
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    EXPECT_TRUE(s->singleSweepRadioButton->isChecked());
    EXPECT_EQ(s->averages->text(), "3");
    EXPECT_EQ(s->truncates->text(), "0");
    EXPECT_EQ(s->padding(), 0);
    // The modes exclude each other: checking one must clear the one checked before.
    s->continuousSweepRadioButton->setChecked(true);
    EXPECT_FALSE(s->averagedSweepRadioButton->isChecked());
    s->averagedSweepRadioButton->setChecked(true);
    EXPECT_FALSE(s->continuousSweepRadioButton->isChecked());
}

} // namespace
