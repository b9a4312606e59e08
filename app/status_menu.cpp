// The status item's menu and its actions.
#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "app/app_delegate.hpp"
#include "app/notch_placement_settings_view.hpp"

namespace glimora {

// Each placement maps to its menu title. The return after the switch is reached only for a value
// outside the four enumerators, and such a value falls back to "Top".
std::string_view AppDelegate::placementTitle(NotchPlacement placement) {
    switch (placement) {
    case NotchPlacement::top: return "Top";
    case NotchPlacement::left: return "Left";
    case NotchPlacement::right: return "Right";
    case NotchPlacement::bottom: return "Bottom";
    }
    return "Top";
}

void AppDelegate::buildStatusItem() {
    // Without a factory the item stays null. The menu, its actions and the placement map are built
    // either way.
    statusItem_ = environment_.makeStatusItem ? environment_.makeStatusItem() : nullptr;

    statusMenu_ = std::make_unique<QMenu>();
    QMenu* menu = statusMenu_.get();
    // This adds an action with a UTF-8 title. Its triggered signal uses the menu as the context
    // object, so the connection ends when the menu is destroyed. The action is returned so that
    // the caller can make it checkable, set a shortcut or disable it.
    const auto item = [menu](const char* title, auto action) {
        QAction* added = menu->addAction(QString::fromUtf8(title));
        QObject::connect(added, &QAction::triggered, menu, action);
        return added;
    };

    item("Show Gradient Controls", [this] { showGradientControls(); });
    QMenu* placements = menu->addMenu(QStringLiteral("Notch Position"));
    // Each placement gets a checkable action whose data is its raw value as a QString.
    // selectNotchPlacement reads that string back through fromRawValue, so the two must stay in
    // step. insert_or_assign keeps one action per placement.
    for (const NotchPlacement placement : allCases<NotchPlacement>()) {
        QAction* choice = placements->addAction(placementTitleText(placement));
        choice->setData(QString::fromUtf8(rawValue(placement).data(), qsizetype(rawValue(placement).size())));
        choice->setCheckable(true);
        QObject::connect(choice, &QAction::triggered, menu, [this, choice] { selectNotchPlacement(choice); });
        notchPlacementMenuItems_.insert_or_assign(placement, choice);
    }
    item("Open Recipe Library", [this] { showRecipeLibrary(); });
    item("Set Up Screen Saver…", [this] { showScreenSaverSetup(); });
    item("Choose Output Folder…", [this] { chooseOutputFolder(); });
    menu->addSeparator();
    launchAtLoginItem_ = item("Launch at Login", [this] { toggleLaunchAtLogin(); });
    launchAtLoginItem_->setCheckable(true);
    menu->addSeparator();
    // The controller is checked when the action fires, not when it is built. The enabled state is
    // read only once, here.
    QAction* checkForUpdates = item("Check for Updates…", [this] {
        if (updaterController_) updaterController_->checkForUpdates();
    });
    checkForUpdates->setEnabled(isUpdaterConfigured());
    menu->addSeparator();
    QAction* quitItem = item("Quit Chromafold", [this] { quit(); });
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitItem->setMenuRole(QAction::QuitRole);

    if (statusItem_) {
        statusItem_->show(menu, statusItemIcon(), QStringLiteral("Chromafold"));
        // A tray that comes up later takes the menu over from the panel.
        statusItem_->setOnAvailabilityChange([this] { offerStatusMenuOnPanel(); });
    }
    // The checks are set only after every action exists, so the refreshes find their entries.
    updateLaunchAtLoginItem();
    updatePlacementMenuState();
}

// Checks are compared by raw value. For example, with the model at left, only "Left" ends up
// checked and the other three are unchecked. A placement with no action is skipped.
void AppDelegate::updatePlacementMenuState() {
    for (const NotchPlacement placement : allCases<NotchPlacement>()) {
        const auto found = notchPlacementMenuItems_.find(placement);
        if (found == notchPlacementMenuItems_.end()) continue;
        found->second->setChecked(rawValue(placement) == rawValue(model_->notchPlacement()));
    }
}

void AppDelegate::showGradientControls() {
    model_->setExpanded(true);
    model_->setSelectedTab(NotchTab::shape);
    if (notchWindowController_) notchWindowController_->bringNotchToFront();
}

void AppDelegate::showRecipeLibrary() {
    model_->setExpanded(true);
    model_->setSelectedTab(NotchTab::history);
    if (notchWindowController_) notchWindowController_->bringNotchToFront();
}

// A null sender, data that is not a string, or an unknown raw value returns without touching the
// model. Triggering a checkable action toggles it, and these actions share no group. The refresh
// afterwards re-checks a re-clicked current choice and unchecks the previous one.
void AppDelegate::selectNotchPlacement(QAction* sender) {
    if (!sender) return;
    const QVariant represented = sender->data();
    if (represented.typeId() != QMetaType::QString) return;
    const auto placement = fromRawValue<NotchPlacement>(represented.toString().toStdString());
    if (!placement) return;
    model_->setNotchPlacement(*placement);
    updatePlacementMenuState();
}

void AppDelegate::showScreenSaverSetup() { openScreenSaverBundle(); }

void AppDelegate::chooseOutputFolder() { model_->chooseOutputFolder(); }

void AppDelegate::toggleLaunchAtLogin() {
    if (!environment_.loginItem) return;
    LoginItem& loginItem = *environment_.loginItem;
    const bool wasEnabled = loginItem.status() == LoginItem::Status::enabled;
    // The preference stores the requested state before the register call, so it keeps the request
    // even when registering fails.
    model_->services().preferences->setValue(launchAtLoginKey, !wasEnabled);
    const auto failure = wasEnabled ? loginItem.unregisterItem() : loginItem.registerItem();
    if (failure) log("Chromafold could not update launch at login: " + *failure);
    updateLaunchAtLoginItem();
}

void AppDelegate::quit() {
    // This does nothing when the environment gives no terminate function.
    if (environment_.terminate) environment_.terminate();
}

}  // namespace glimora
