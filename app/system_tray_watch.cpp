/*
 * Follows two kinds of tray. One is a StatusNotifier host, re-asked on the session bus whenever
 * the watcher's name changes owner or the watcher announces a host coming or going. The other is
 * an XEmbed tray, reported by the X11 selection watch. set() stores both flags and emits changed
 * only when one of them differs, so repeated signals that change nothing stay silent.
 */
#include "app/system_tray_watch.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "platform/qt/x11_selection_watch.hpp"

namespace glimora {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// Whether a StatusNotifier watcher runs and a host (a tray that shows the
// items) has registered with it: what Qt asks before it takes that way.
bool notifierHostRegistered() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a connected bus, its interface, or a registered watcher name, no call is made and
    // the answer is no host.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcherService)) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that hangs must not hold the application for long.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    // An error reply, a timeout or an empty reply counts as no host.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

}  // namespace

SystemTrayWatch::SystemTrayWatch(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The owner change fires when the watcher starts, stops or is replaced, and each one
        // triggers a fresh query.
        auto* names = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this, &SystemTrayWatch::askNotifierWatcher);
        // This string-based connection needs askNotifierWatcher to stay declared as a slot.
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(watcherService, watcherPath, watcherService, QLatin1String(signal), this,
                        SLOT(askNotifierWatcher()));
    }
    auto* embedTray = new X11SelectionOwnerWatch("_NET_SYSTEM_TRAY_S", this);
    // Only the XEmbed flag comes from this watch, and the StatusNotifier flag is passed through
    // unchanged.
    connect(embedTray, &X11SelectionOwnerWatch::ownedChanged, this, [this](bool owned) { set(notifierHost_, owned); });
    // These are assigned directly rather than through set(), so construction emits no changed
    // signal.
    notifierHost_ = notifierHostRegistered();
    embedTray_ = embedTray->isOwned();
}

void SystemTrayWatch::askNotifierWatcher() { set(notifierHostRegistered(), embedTray_); }

void SystemTrayWatch::set(bool notifierHost, bool embedTray) {
    if (notifierHost == notifierHost_ && embedTray == embedTray_) return;
    notifierHost_ = notifierHost;
    embedTray_ = embedTray;
    emit changed();
}

}  // namespace glimora
