/*
 * Drives the screen saver's configuration dialog in-process through its widget accessors. The
 * tests check its default texts and choices, that Done and Return write the form to a settings
 * file while Cancel and Escape store nothing, and that a failed write keeps the dialog open. Each
 * test shows the dialog and pumps Qt events until it is visible. Stored results are mostly read
 * back through a new ScreenSaverDefaults on the same file rather than through the dialog's own
 * store.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>

#include "saver/configuration_sheet_qt.hpp"
#include "saver/screen_saver_settings.hpp"
#include "tests/shell/qt_application.hpp"
#include "tests/support/temp_dir.hpp"

namespace glimora {
namespace {

// Member order matters: temp is built first so settings can name a file inside it, and the
// controller last because it takes settings; destruction runs in reverse, so the dialog goes
// before the folder.
struct Sheet {
    test::TempDir temp;
    std::shared_ptr<ScreenSaverDefaults> settings =
        std::make_shared<ScreenSaverDefaults>(temp.path() / "settings.json", nullptr);
    OmbriqScreenSaverConfigurationController sheet{settings};

    void open() {
        sheet.show();
        ASSERT_TRUE(test::processEventsUntil([&] { return sheet.isVisible(); }));
    }
    // Returns the result instead of asserting, so each test reports a dialog that stays open with
    // its own EXPECT.
    bool closes() {
        return test::processEventsUntil([&] { return !sheet.isVisible(); });
    }
};

// Sends only a key press, with no release, straight to the widget, so Qt handles it synchronously
// without the window system.
void pressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

// Gathers the text of every QLabel below the widget, so a test can check that a string is shown
// without knowing which label holds it.
QStringList labels(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(SaverConfiguration, ANewInstallationShowsTheDefaultsWithTheFormsTexts) {
    Sheet s;
    s.open();
    EXPECT_EQ(s.sheet.windowTitle(), "Ombriq Screen Saver");
    EXPECT_EQ(s.sheet.size(), QSize(420, 260));
    EXPECT_TRUE(labels(s.sheet).contains("Ombriq"));
    EXPECT_TRUE(labels(s.sheet).contains("Your saved wallpapers, moving quietly across the screen."));
    EXPECT_TRUE(labels(s.sheet).contains("Change artwork"));
    QComboBox* picker = s.sheet.intervalPicker();
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), "Every 30 seconds");
    EXPECT_EQ(picker->itemText(1), "Every 90 seconds");
    EXPECT_EQ(picker->itemText(2), "Every 3 minutes");
    EXPECT_EQ(picker->itemText(3), "Every 10 minutes");
    // The preselected default is the second entry, 90 seconds.
    EXPECT_EQ(picker->currentText(), "Every 90 seconds");
    EXPECT_EQ(s.sheet.favoritesToggle()->text(), "Only show favorites");
    EXPECT_FALSE(s.sheet.favoritesToggle()->isChecked());
    EXPECT_EQ(s.sheet.animateToggle()->text(), "Play saved animations");
    EXPECT_TRUE(s.sheet.animateToggle()->isChecked());
    EXPECT_EQ(s.sheet.cancelButton()->text(), "Cancel");
    EXPECT_EQ(s.sheet.doneButton()->text(), "Done");
}

TEST(SaverConfiguration, DoneSavesTheChoiceAndCloses) {
    Sheet s;
    s.open();
    QComboBox* picker = s.sheet.intervalPicker();
    picker->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is raised by hand for the
    // controller to see the pick.
    emit picker->activated(2);  // what a user's pick sends
    s.sheet.favoritesToggle()->setChecked(true);
    s.sheet.doneButton()->click();
    EXPECT_TRUE(s.closes());
    // Index 2, "Every 3 minutes", is stored as 180 seconds; the animate flag keeps its default of
    // true.
    EXPECT_EQ(loadScreenSaverSettings(ScreenSaverDefaults(s.settings->file(), nullptr)),
              (ScreenSaverSettings{180, true, true}));
}

TEST(SaverConfiguration, ReturnIsDoneAndEscapeIsCancel) {
    Sheet s;
    s.open();
    s.sheet.animateToggle()->setChecked(false);
    pressKey(s.sheet, Qt::Key_Escape);
    EXPECT_TRUE(s.closes());
    // The store had never been written, so after Escape no settings file exists at all.
    EXPECT_FALSE(std::filesystem::exists(*s.settings->file()));  // nothing stored

    // Opening again starts from the stored settings, not the cancelled form.
    s.open();
    EXPECT_TRUE(s.sheet.animateToggle()->isChecked());
    s.sheet.animateToggle()->setChecked(false);
    pressKey(s.sheet, Qt::Key_Return);
    EXPECT_TRUE(s.closes());
    EXPECT_FALSE(animateArtwork(ScreenSaverDefaults(s.settings->file(), nullptr)));
}

// A settings folder that cannot be written: "Done" says so and stays open,
// and the dialog tells its program to end with 1 if it is closed then.
TEST(SaverConfiguration, ASaveThatFailsKeepsTheDialogOpenAndSaysSo) {
    test::TempDir temp;
    // A plain file where the config folder belongs makes creating config/ombriq fail, so the save
    // reports "Not a directory".
    test::writeFile(temp.path() / "config", "a file where the folder should be");
    const auto settings =
        std::make_shared<ScreenSaverDefaults>(temp.path() / "config" / "ombriq" / "settings.json", nullptr);
    OmbriqScreenSaverConfigurationController sheet{settings};
    sheet.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet.isVisible(); }));
    EXPECT_FALSE(sheet.saveFailureLabel()->isVisible());
    sheet.favoritesToggle()->setChecked(true);
    sheet.doneButton()->click();
    // Waits a fixed 50 ms rather than for a change, since the expected outcome is that nothing
    // closes.
    test::processEventsFor(50);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.saveFailed());
    EXPECT_TRUE(sheet.saveFailureLabel()->isVisible());
    EXPECT_EQ(sheet.saveFailureLabel()->text(), "Could not save the settings");
    EXPECT_TRUE(sheet.saveFailureLabel()->toolTip().contains("Not a directory"))
        << sheet.saveFailureLabel()->toolTip().toStdString();
    sheet.cancelButton()->click();
    EXPECT_TRUE(test::processEventsUntil([&] { return !sheet.isVisible(); }));
    // The failure flag survives Cancel; only a later successful save clears it, as the end of this
    // test shows.
    EXPECT_TRUE(sheet.saveFailed());

    // Once the folder can be made, the next "Done" saves and closes.
    std::filesystem::remove(temp.path() / "config");
    sheet.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet.isVisible(); }));
    EXPECT_FALSE(sheet.saveFailureLabel()->isVisible());
    sheet.favoritesToggle()->setChecked(true);
    sheet.doneButton()->click();
    EXPECT_TRUE(test::processEventsUntil([&] { return !sheet.isVisible(); }));
    EXPECT_FALSE(sheet.saveFailed());
    EXPECT_TRUE(favoritesOnly(ScreenSaverDefaults(settings->file(), nullptr)));
}

TEST(SaverConfiguration, CancelStoresNothing) {
    Sheet s;
    // Stores 30 seconds, favorites off and animation on first, so Cancel must leave exactly these
    // values.
    saveScreenSaverSettings(*s.settings, 30, false, true);
    s.open();
    s.sheet.favoritesToggle()->setChecked(true);
    s.sheet.cancelButton()->click();
    EXPECT_TRUE(s.closes());
    EXPECT_FALSE(favoritesOnly(*s.settings));
    s.open();
    EXPECT_FALSE(s.sheet.favoritesToggle()->isChecked());
    EXPECT_EQ(s.sheet.intervalPicker()->currentText(), "Every 30 seconds");
}

TEST(SaverConfiguration, AnIntervalOffTheListIsKeptUnlessTheUserPicks) {
    Sheet s;
    // 45 seconds matches no entry, so the picker shows no selection (-1), and Done without a pick
    // writes 45 back unchanged.
    s.settings->setValue(artworkIntervalKey, 45.0);
    s.open();
    EXPECT_EQ(s.sheet.intervalPicker()->currentIndex(), -1);
    s.sheet.doneButton()->click();
    EXPECT_TRUE(s.closes());
    EXPECT_EQ(artworkInterval(*s.settings, false), 45);

    // Below the floor: shown and written back as 10.
    s.settings->setValue(artworkIntervalKey, 3.0);
    s.open();
    // A stored 3 is raised to the floor of 10 when loaded, and Done then writes 10 back as a JSON
    // number.
    EXPECT_EQ(s.sheet.interval(), 10);
    s.sheet.doneButton()->click();
    EXPECT_TRUE(s.closes());
    EXPECT_EQ(s.settings->value(artworkIntervalKey), nlohmann::json(10.0));
}

}  // namespace
}  // namespace glimora
