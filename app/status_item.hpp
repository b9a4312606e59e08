// The application's item in the desktop's status area: an icon with a menu.
#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/logger.hpp"

class QSystemTrayIcon;

namespace glimora {

class StatusItem {
public:
    virtual ~StatusItem() = default;
    // Shows the item with its icon, tooltip and menu (the menu stays the caller's).
    virtual void show(QMenu* menu, const QIcon& icon, const QString& toolTip) = 0;
    // Whether the desktop shows it; without, its menu needs another way in.
    virtual bool isAvailable() const { return true; }
    // Called when isAvailable() changes (a tray came or went).
    virtual void setOnAvailabilityChange(std::function<void()> callback) { (void)callback; }
};

class SystemTrayWatch;

// A QSystemTrayIcon, in whichever tray the desktop has, whenever it comes
// up: made once a tray runs (see SystemTrayWatch). Shown while none does, it
// says so in the log once.
class SystemTrayStatusItem final : public StatusItem {
public:
    explicit SystemTrayStatusItem(std::shared_ptr<Logger> logger);
    ~SystemTrayStatusItem() override;
    void show(QMenu* menu, const QIcon& icon, const QString& toolTip) override;
    bool isAvailable() const override;
    void setOnAvailabilityChange(std::function<void()> callback) override;

private:
    void trayChanged();
    void showIcon();

    std::shared_ptr<Logger> logger_;
    std::unique_ptr<SystemTrayWatch> watch_;
    std::function<void()> onAvailabilityChange_;
    QPointer<QMenu> menu_;
    QIcon icon_;
    QString toolTip_;
    bool shown_ = false;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
};

// Our own picture for the status item, drawn at the usual tray sizes: a
// rounded tile with a gradient in the spirit of the default design and a
// pixel step along its edge. It keeps its colours (not a template image).
QIcon statusItemIcon();

}  // namespace glimora
