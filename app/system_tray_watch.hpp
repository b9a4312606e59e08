// Whether the desktop has a system tray for a status item, followed as trays
// come and go: a StatusNotifier host on the session bus (Plasma's tray, the
// GNOME and Xfce extensions) or, under X11, an XEmbed tray (the owner of
// _NET_SYSTEM_TRAY_S<n>).
//
// Qt's QSystemTrayIcon chooses between the two when it is made, and looks
// for a StatusNotifier host only once per process: made before the host is
// up, it never registers with it. So the icon is made only once this watch
// sees a tray, and never asked about trays before.
#pragma once

#include <QObject>

namespace glimora {

class SystemTrayWatch final : public QObject {
    Q_OBJECT

public:
    explicit SystemTrayWatch(QObject* parent = nullptr);

    bool hasTray() const { return notifierHost_ || embedTray_; }

signals:
    // Either kind of tray came or went.
    void changed();

private slots:
    void askNotifierWatcher();

private:
    void set(bool notifierHost, bool embedTray);

    bool notifierHost_ = false;
    bool embedTray_ = false;
};

}  // namespace glimora
