// Whether another program shows full screen on the screen of one of our
// windows, on the workspace shown: a window of another program, mapped,
// that the window manager keeps full screen (_NET_WM_STATE_FULLSCREEN) over
// that screen, or that covers the whole screen and has the focus (the
// active window). Desktop-typed windows (a file manager's desktop) cover it
// too but are no programs.
//
// What the root window holds is read again when the workspace or the active
// window changes, when one of its children is mapped or unmapped, and when
// one moves onto or off a whole screen (a window made full screen is moved
// there): only the children shown over the screen's centre are looked into.
//
// Use (after the window's native window exists; it ends with the window):
//   auto* watch = new FullScreenWatch(window);
//   QObject::connect(watch, &FullScreenWatch::changed, .., [..] { .. watch->covering() .. });
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <vector>

#include "platform/qt/coalesced_call.hpp"

class QWidget;

namespace glimora {

class FullScreenWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Off X11 it never sees one.
    explicit FullScreenWatch(QWidget& window);
    ~FullScreenWatch() override;

    // The root's children that hold such a program now (their frames, or
    // the programs' own windows where the window manager gives none).
    const std::vector<std::uint32_t>& covering() const { return covering_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    QRect screenPixels() const;
    void read();

    QWidget& window_;
    std::uint32_t root_ = 0;
    std::uint32_t idBase_ = 0;
    std::uint32_t idMask_ = 0;
    std::uint32_t wmStateAtom_ = 0;
    std::uint32_t activeAtom_ = 0;
    std::uint32_t currentDesktopAtom_ = 0;
    std::uint32_t stateAtom_ = 0;
    std::uint32_t fullScreenAtom_ = 0;
    std::uint32_t typeAtom_ = 0;
    std::uint32_t desktopTypeAtom_ = 0;
    std::vector<std::uint32_t> covering_;
    // A burst of notices (a workspace shown) makes one reading.
    CoalescedCall queuedRead_{this, [this] { read(); }};
};

}  // namespace glimora
