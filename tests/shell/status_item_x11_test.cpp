// The built glimora's status item when the tray comes up after it, under
// openbox: a StatusNotifier watcher of the test's own that appears on the
// session bus (ctest runs this program inside dbus-run-session), and an
// XEmbed tray, the owner of _NET_SYSTEM_TRAY_S0, that the test becomes; each
// 4 s after glimora started. Until then glimora says it has no tray yet.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

// Xlib last: its macros break the Qt headers before it.
#include "tests/shell/x11_harness.hpp"

#include <iterator>

namespace glimora {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new WindowManager);

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const std::string noTrayYet = "Glimora has no status item yet: no system tray is running";

// A tray's StatusNotifier watcher: items register with it, and it says that
// a host shows them.
class NotifierWatcher final : public QDBusVirtualObject {
public:
    QStringList items;  // the services registered, in order

    // Qt reads the host's property through an interface it builds from this.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get")) {
            const QString property = arguments.value(1).toString();
            QVariant value;
            if (property == QLatin1String("IsStatusNotifierHostRegistered")) value = true;
            else if (property == QLatin1String("ProtocolVersion")) value = 0;
            else if (property == QLatin1String("RegisteredStatusNotifierItems")) value = items;
            else return false;
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        if (message.interface() != watcherService) return false;
        if (message.member() == QLatin1String("RegisterStatusNotifierItem"))
            items.append(arguments.value(0).toString());
        else if (message.member() != QLatin1String("RegisterStatusNotifierHost"))
            return false;
        return connection.send(message.createReply());
    }
};

class TrayComingUpLater : public ::testing::Test {
protected:
    void SetUp() override {
        application();  // this process serves the watcher from Qt's event loop
        ASSERT_NE(x11.display(), nullptr) << "run under Xvfb";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside dbus-run-session";
    }

    void TearDown() override { glimora.stop(x11); }

    // Starts glimora, its output kept, and returns 4 s after its start.
    void startGlimora(const std::string& name) {
        output_ = artefactPath("status_item_x11_test/" + name + "-output.txt");
        const auto started = x11test::Clock::now();
        ASSERT_NO_FATAL_FAILURE(glimora.start(x11, "top", output_.string()));
        std::this_thread::sleep_until(started + 4s);
    }

    std::string output() const {
        std::ifstream in(output_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    X11 x11;
    GlimoraProcess glimora;

private:
    std::filesystem::path output_;
};

// The item registers with the watcher; a left click the tray passes on
// (Activate with the click's place on the screen) opens the menu there,
// wherever X last saw the pointer (under XWayland: where it last was over
// an X window).
TEST_F(TrayComingUpLater, AStatusNotifierWatcherGetsTheItemAndItsClickOpensTheMenuWhereTheTraySays) {
    ASSERT_NO_FATAL_FAILURE(startGlimora("status-notifier"));
    EXPECT_NE(output().find(noTrayYet), std::string::npos) << output();

    QDBusConnection bus = QDBusConnection::sessionBus();
    NotifierWatcher watcher;
    ASSERT_TRUE(bus.registerVirtualObject(watcherPath, &watcher));
    ASSERT_TRUE(bus.registerService(watcherService));
    const bool registeredItem = processEventsUntil([&] { return !watcher.items.isEmpty(); }, 10000);
    bus.unregisterService(watcherService);
    bus.unregisterObject(watcherPath);
    ASSERT_TRUE(registeredItem) << "no item registered within 10 s of the watcher's coming up";
    ASSERT_EQ(watcher.items.size(), 1);
    const QString item = watcher.items.front();
    EXPECT_EQ(bus.interface()->servicePid(item).value(), uint(glimora.pid)) << item.toStdString();

    ASSERT_TRUE(xdotool({"mousemove", "100", "900"}));
    QDBusMessage activate = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 1500 << 30;
    const QDBusMessage answer = bus.call(activate, QDBus::Block, 5000);
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    std::vector<Window> menus;
    ASSERT_TRUE(waitUntil([&] { return !(menus = x11.popupMenus()).empty(); }, 5s)) << "no menu opened";
    x11.screenshot("status_item_x11_test/menu-at-the-tray");
    const Frame menu = x11.frame(menus.front());
    EXPECT_EQ(menu.x, 1500) << menu;
    EXPECT_EQ(menu.y, 30) << menu;
}

// The item docks: glimora asks the new tray to take its icon window.
TEST_F(TrayComingUpLater, AnXEmbedTrayGetsTheItem) {
    ASSERT_NO_FATAL_FAILURE(startGlimora("xembed"));
    EXPECT_NE(output().find(noTrayYet), std::string::npos) << output();

    Display* display = x11.display();
    const Window tray = XCreateSimpleWindow(display, x11.root(), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = x11.atom("_NET_SYSTEM_TRAY_S0");
    XSetSelectionOwner(display, selection, tray, CurrentTime);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = x11.root();
    manager.xclient.message_type = x11.atom("MANAGER");
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(tray);
    XSendEvent(display, x11.root(), False, StructureNotifyMask, &manager);
    XSync(display, False);

    const Atom opcode = x11.atom("_NET_SYSTEM_TRAY_OPCODE");
    Window icon = 0;
    waitUntil([&] {
        while (XPending(display)) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == tray && event.xclient.message_type == opcode &&
                event.xclient.data.l[1] == 0 /* SYSTEM_TRAY_REQUEST_DOCK */)
                icon = Window(event.xclient.data.l[2]);
        }
        return icon != 0;
    });
    // Read while the tray lasts: glimora lets go of its icon window when the tray goes.
    const auto owner = icon ? x11.property(icon, "_NET_WM_PID", XA_CARDINAL) : std::vector<unsigned long>{};
    XDestroyWindow(display, tray);
    XSync(display, False);
    ASSERT_NE(icon, 0u) << "no dock request within 10 s of the tray's coming up";
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(pid_t(owner.front()), glimora.pid);
}

}  // namespace
}  // namespace glimora
