// Ombriq's configuration dialog ("ombriq-saver --configure"): the change
// interval and the two switches, saved to the saver's settings with "Done"
// (Return), dropped with "Cancel" (Escape). Each opening starts from the
// stored settings. A save that fails keeps the dialog open and says so.
#pragma once

#include <memory>

#include <QDialog>

#include "saver/screen_saver_settings.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace glimora {

class OmbriqScreenSaverConfigurationController : public QDialog {
    Q_OBJECT

public:
    // The picker's items: text and seconds.
    struct IntervalItem {
        const char* text;
        double seconds;
    };
    static constexpr IntervalItem intervalItems[] = {
        {"Every 30 seconds", 30}, {"Every 90 seconds", 90}, {"Every 3 minutes", 180}, {"Every 10 minutes", 600}};

    explicit OmbriqScreenSaverConfigurationController(std::shared_ptr<ScreenSaverDefaults> settings,
                                                      QWidget* parent = nullptr);

    // The form's state, as it would be saved now.
    double interval() const { return interval_; }
    bool favoritesOnly() const;
    bool animateArtwork() const;

    QComboBox* intervalPicker() const { return picker_; }
    QCheckBox* favoritesToggle() const { return favorites_; }
    QCheckBox* animateToggle() const { return animate_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* doneButton() const { return done_; }
    // "Could not save the settings", shown after "Done" failed to save.
    QLabel* saveFailureLabel() const { return failure_; }
    // Whether the latest "Done" failed to save: the program then ends with 1.
    bool saveFailed() const { return saveFailed_; }

    // Saves the form, then closes; when the save fails, says so and stays open.
    void saveAndClose();
    // Closes without saving.
    void closeConfigurationSheet();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadFromSettings();

    std::shared_ptr<ScreenSaverDefaults> settings_;
    double interval_ = 90;
    QComboBox* picker_;
    QCheckBox* favorites_;
    QCheckBox* animate_;
    QPushButton* cancel_;
    QPushButton* done_;
    QLabel* failure_;
    bool saveFailed_ = false;
};

}  // namespace glimora
