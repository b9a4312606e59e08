// Whether some client owns the selection <prefix><screen> of the X screen,
// followed as owners come and go: how X programs say they serve the screen
// (a compositing manager _NET_WM_CM_S, an XEmbed tray _NET_SYSTEM_TRAY_S).
// XFixes tells every change of the owner, so nothing polls.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace glimora {

class X11SelectionOwnerWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Off the X11 platform (or without XFixes) it never sees an owner.
    X11SelectionOwnerWatch(const char* selectionPrefix, QObject* parent = nullptr);
    ~X11SelectionOwnerWatch() override;

    bool isOwned() const { return owned_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void ownedChanged(bool owned);

private:
    unsigned long selection_ = 0;  // the atom <prefix><screen>
    int fixesEventBase_ = -1;
    bool owned_ = false;
};

}  // namespace glimora
