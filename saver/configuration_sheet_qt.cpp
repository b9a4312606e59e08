/*
 * A fixed-size dialog whose constructor builds the widgets and wiring, then fills them from the
 * stored settings. The chosen interval lives in interval_, apart from the picker: it changes only
 * when the user activates an item, so a stored value that matches no item survives a save
 * untouched. Each showEvent reloads the stored settings, so a cancelled edit never carries over.
 * "Done" saves through ScreenSaverDefaults and asks it for saveFailure(): on failure the dialog
 * stays open with a label whose tooltip holds the reason, otherwise it accepts. "Cancel" rejects
 * without saving.
 */
#include "saver/configuration_sheet_qt.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "saver/screen_saver_settings.hpp"

namespace glimora {

OmbriqScreenSaverConfigurationController::OmbriqScreenSaverConfigurationController(
    std::shared_ptr<ScreenSaverDefaults> settings, QWidget* parent)
    : QDialog(parent),
      settings_(std::move(settings)),
      picker_(new QComboBox(this)),
      favorites_(new QCheckBox(QStringLiteral("Only show favorites"), this)),
      animate_(new QCheckBox(QStringLiteral("Play saved animations"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      done_(new QPushButton(QStringLiteral("Done"), this)),
      failure_(new QLabel(QStringLiteral("Could not save the settings"), this)) {
    setWindowTitle(QStringLiteral("Ombriq Screen Saver"));
    // Titled and closable only: no minimise, no maximise, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The failure label has to fit beside the buttons within this height.
    setFixedSize(420, 260);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Ombriq"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(QStringLiteral("Your saved wallpapers, moving quietly across the screen."), this);
    // The placeholder-text role dims the subtitle under the title.
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(title);
    header->addWidget(subtitle);
    outer->addLayout(header);

    // Each item's data holds its seconds as a double, which is read back both when an item is
    // activated and when the stored value is matched in loadFromSettings.
    for (const IntervalItem& item : intervalItems) picker_->addItem(QString::fromUtf8(item.text), item.seconds);
    picker_->setAccessibleName(QStringLiteral("Change artwork"));
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Change artwork"), picker_);
    outer->addLayout(form);
    outer->addWidget(favorites_);
    outer->addWidget(animate_);
    outer->addStretch(1);

    auto* buttons = new QHBoxLayout;
    // Beside the buttons, where the fixed height still has room.
    failure_->setAccessibleName(QStringLiteral("Could not save the settings"));
    failure_->hide();
    buttons->addWidget(failure_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(done_);
    outer->addLayout(buttons);

    cancel_->setAutoDefault(false);
    // Return triggers "Done". "Cancel" is kept from becoming the default when it has focus, so
    // Return never cancels.
    done_->setDefault(true);
    // activated fires only on the user's choice, never on setCurrentIndex, so loading the settings
    // leaves interval_ as stored.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) interval_ = picker_->itemData(index).toDouble();
    });
    connect(cancel_, &QPushButton::clicked, this, &OmbriqScreenSaverConfigurationController::closeConfigurationSheet);
    connect(done_, &QPushButton::clicked, this, &OmbriqScreenSaverConfigurationController::saveAndClose);
    // Loading here makes the accessors give the stored state even before the first show.
    loadFromSettings();
}

bool OmbriqScreenSaverConfigurationController::favoritesOnly() const { return favorites_->isChecked(); }

bool OmbriqScreenSaverConfigurationController::animateArtwork() const { return animate_->isChecked(); }

void OmbriqScreenSaverConfigurationController::loadFromSettings() {
    const ScreenSaverSettings stored = loadScreenSaverSettings(*settings_);
    interval_ = stored.interval;
    // A stored interval that is none of the items stays as it is, with no item chosen.
    int chosen = -1;
    // The comparison is exact, and the last matching item wins.
    for (int i = 0; i < picker_->count(); ++i)
        if (picker_->itemData(i).toDouble() == interval_) chosen = i;
    // An index of -1 leaves no item shown as chosen.
    picker_->setCurrentIndex(chosen);
    favorites_->setChecked(stored.favoritesOnly);
    animate_->setChecked(stored.animateArtwork);
}

void OmbriqScreenSaverConfigurationController::showEvent(QShowEvent* event) {
    // Every opening shows what is stored, not what a cancelled one left.
    loadFromSettings();
    failure_->hide();
    // Focus starts on "Done".
    done_->setFocus();
    QDialog::showEvent(event);
}

void OmbriqScreenSaverConfigurationController::saveAndClose() {
    // interval_ is saved, not the picker's current item, so an unmatched stored interval is
    // written back unchanged.
    saveScreenSaverSettings(*settings_, interval_, favoritesOnly(), animateArtwork());
    // The reason went to the log; the dialog says it in a line and the
    // reason is at hand under the pointer.
    const auto failure = settings_->saveFailure();
    // Reset on every "Done", so a later successful save clears an earlier failure.
    saveFailed_ = failure.has_value();
    if (failure) {
        failure_->setToolTip(QString::fromStdString(*failure));
        failure_->show();
        return;
    }
    accept();
}

// reject() closes the dialog with a Rejected result and writes nothing.
void OmbriqScreenSaverConfigurationController::closeConfigurationSheet() { reject(); }

}  // namespace glimora
