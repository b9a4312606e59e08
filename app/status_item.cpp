#include "app/status_item.hpp"

#include "app/system_tray_watch.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <optional>
#include <utility>

namespace glimora {

namespace {

// Qt's StatusNotifier item drops the place on the screen that the tray
// passes with Activate(x, y): it only writes it to its debug category,
// just before it reports the click. Under XWayland that place is the only
// true one, as X saw the pointer last wherever it last was over one of X's
// windows. So the category's lines are read here, and passed on only when
// the user asked for them.
const char* const trayCategory = "qt.qpa.tray";
QLoggingCategory::CategoryFilter previousFilter = nullptr;
QtMessageHandler previousHandler = nullptr;
std::atomic<bool> userWantsTrayLines = false;
std::optional<QPoint> lastTrayPoint;  // main thread only

void readTrayCategory(QLoggingCategory* category) {
    if (previousFilter) previousFilter(category);
    if (qstrcmp(category->categoryName(), trayCategory) != 0) return;
    userWantsTrayLines = category->isDebugEnabled();
    category->setEnabled(QtDebugMsg, true);
}

void takeTrayPoints(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg && context.category && qstrcmp(context.category, trayCategory) == 0) {
        const QStringList numbers = message.split(QLatin1Char(' '));
        bool xRead = false, yRead = false;
        const int x = numbers.size() == 2 ? numbers[0].toInt(&xRead) : 0;
        const int y = numbers.size() == 2 ? numbers[1].toInt(&yRead) : 0;
        const QCoreApplication* application = QCoreApplication::instance();
        if (xRead && yRead && application && QThread::currentThread() == application->thread())
            lastTrayPoint = QPoint(x, y);
        if (!userWantsTrayLines) return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void readTrayPointsFromNowOn() {
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(takeTrayPoints);
        previousFilter = QLoggingCategory::installFilter(readTrayCategory);
        return true;
    }();
    (void)installed;
}

// Where the status menu opens for a click on the icon.
QPoint menuPoint(const QSystemTrayIcon& icon, const QMenu& menu) {
    // The XEmbed icon is a window of ours: below it, or above where the
    // menu would not fit below.
    if (const QRect at = icon.geometry(); at.isValid()) {
        const QScreen* screen = QGuiApplication::screenAt(at.center());
        const int height = menu.sizeHint().height();
        if (screen && at.bottom() + 1 + height > screen->geometry().bottom() + 1)
            return {at.left(), at.top() - height};
        return at.bottomLeft() + QPoint(0, 1);
    }
    if (const auto told = std::exchange(lastTrayPoint, std::nullopt)) return *told;
    return QCursor::pos();
}

}  // namespace

SystemTrayStatusItem::SystemTrayStatusItem(std::shared_ptr<Logger> logger)
    : logger_(std::move(logger)), watch_(std::make_unique<SystemTrayWatch>()) {
    QObject::connect(watch_.get(), &SystemTrayWatch::changed, watch_.get(), [this] { trayChanged(); });
}

SystemTrayStatusItem::~SystemTrayStatusItem() = default;

void SystemTrayStatusItem::show(QMenu* menu, const QIcon& icon, const QString& toolTip) {
    menu_ = menu;
    icon_ = icon;
    toolTip_ = toolTip;
    if (!shown_ && !watch_->hasTray() && logger_)
        logger_->log("Glimora has no status item yet: no system tray is running");
    shown_ = true;
    if (watch_->hasTray() || trayIcon_) showIcon();
}

bool SystemTrayStatusItem::isAvailable() const { return watch_->hasTray(); }

void SystemTrayStatusItem::setOnAvailabilityChange(std::function<void()> callback) {
    onAvailabilityChange_ = std::move(callback);
}

void SystemTrayStatusItem::trayChanged() {
    // Once made, Qt keeps the icon in its tray as the tray restarts.
    if (shown_ && watch_->hasTray()) showIcon();
    if (onAvailabilityChange_) onAvailabilityChange_();
}

void SystemTrayStatusItem::showIcon() {
    if (!trayIcon_) {
        readTrayPointsFromNowOn();
        trayIcon_ = std::make_unique<QSystemTrayIcon>();
        // A left click opens the menu too, as the status item's click does.
        QObject::connect(trayIcon_.get(), &QSystemTrayIcon::activated, trayIcon_.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (!menu_) return;
                             // Read for every click, so that no point outlives its own.
                             const QPoint at = menuPoint(*trayIcon_, *menu_);
                             if (reason == QSystemTrayIcon::Trigger) menu_->popup(at);
                         });
    }
    trayIcon_->setIcon(icon_);
    trayIcon_->setToolTip(toolTip_);
    trayIcon_->setContextMenu(menu_);
    trayIcon_->show();
}

namespace {

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QPainterPath outline;
    outline.addRoundedRect(tile, size * 0.22, size * 0.22);

    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0.0, QColor(38, 20, 84));
    gradient.setColorAt(0.45, QColor(214, 64, 148));
    gradient.setColorAt(1.0, QColor(255, 196, 92));
    painter.fillPath(outline, gradient);

    // A staircase of square cells across the lower right: the pixel grid.
    painter.setClipPath(outline);
    painter.setPen(Qt::NoPen);
    const int cells = 4;
    const double cell = tile.width() / cells;
    for (int row = 0; row < cells; ++row) {
        for (int column = cells - 1 - row; column < cells; ++column) {
            const double shade = 0.55 + 0.15 * (row + column - cells + 1);
            painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(std::min(0.9, shade * 0.5))));
            painter.drawRect(QRectF(tile.left() + column * cell, tile.top() + row * cell, cell, cell)
                                 .adjusted(cell * 0.08, cell * 0.08, -cell * 0.08, -cell * 0.08));
        }
    }
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 70), std::max(1.0, size / 32.0)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    return pixmap;
}

}  // namespace

QIcon statusItemIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace glimora
