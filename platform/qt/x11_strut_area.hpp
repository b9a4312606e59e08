// The part of a screen that the bars along its edges leave free, to the
// device pixel: the work area the window manager publishes (_NET_WORKAREA),
// which Qt rounds to whole points, or where it publishes none (awesome,
// bspwm, i3; Qt then takes the whole screen for available) the screen less
// the struts (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT) of the windows
// mapped on it. A bar of an odd number of device pixels at 2 pixels a point
// ends between two points (27 pixels: 13.5 points): what hangs below it goes
// there. Followed as bars and the work area come and go.
//
// Use:
//   auto* struts = new X11StrutArea(owner);
//   QRectF free = struts->availableGeometry(*screen).value_or(screen->availableGeometry());
//   QObject::connect(struts, &X11StrutArea::changed, owner, [..] { measure again });
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QScreen>

#include <optional>
#include <vector>

#include "platform/qt/coalesced_call.hpp"

namespace glimora {

// The free part of a screen, in device pixels, given its frame there and
// the struts (left, right, top, bottom; each with its start and end along
// its edge, as in _NET_WM_STRUT_PARTIAL) reaching into it: a strut whose
// span misses the screen takes nothing.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStart = 0, leftEnd = 0, rightStart = 0, rightEnd = 0;
    int topStart = 0, topEnd = 0, bottomStart = 0, bottomEnd = 0;
};
QRect freeScreenArea(const QRect& screenPixels, const QSize& rootPixels, const std::vector<Strut>& struts);

class X11StrutArea final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit X11StrutArea(QObject* parent = nullptr);
    ~X11StrutArea() override;

    // In points, each edge where its device pixel falls (not always a whole
    // point); none off X11. Asks the X server only the first time for a
    // screen at its size.
    std::optional<QRectF> availableGeometry(QScreen& screen);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The answer for the screen last asked about differs from the last one
    // given: a bar came or went, or the work area changed.
    void changed();

private:
    struct Answer {
        std::optional<QRectF> free;
        bool fromStruts = false;  // no work area published: bars count as they come and go
        bool operator==(const Answer&) const = default;
    };
    Answer measure(const QScreen& screen) const;
    void queueCheck();
    void recheck();

    // The last answer, kept until an event or another screen (or size) asks again.
    QPointer<QScreen> screen_;
    QRect screenGeometry_;
    double screenRatio_ = 0;
    std::optional<Answer> answer_;
    // A burst of maps (a workspace shown) makes one check; most maps (menus,
    // tooltips, programs) change nothing.
    CoalescedCall queuedCheck_{this, [this] { recheck(); }};
    unsigned int root_ = 0;
    unsigned int workAreaAtom_ = 0;
    unsigned int strutAtom_ = 0;
    unsigned int strutPartialAtom_ = 0;
};

}  // namespace glimora
