#pragma once
// The bell of the inbox panel's app bar: its tooltip "Notifications", the
// ringing glyph and a red badge with the unread count of
// BoiteNotifications ("99+" from 100) while there is one. A click counts
// the follow-ups due by the end of today in the local store and pushes
// NotificationsScreen, whose "À relancer aujourd'hui" row opens the
// follow-ups screen.
#include <QToolButton>
#include <functional>

namespace kovra {

class ClocheNotifications : public QToolButton
{
    Q_OBJECT
public:
    explicit ClocheNotifications(QWidget *parent = nullptr);

    int compte() const { return compte_; }
    // The badge's text: "" under 1, "99+" from 100.
    static QString texteBadge(int compte);
    // What the follow-ups row opens; default: the follow-ups screen's
    // place (its module comes later).
    void setOuvrirRelances(std::function<void()> ouvrir) { ouvrirRelances_ = std::move(ouvrir); }

    void ouvrirNotifications();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void actualiser(int compte);

    int compte_ = 0;
    std::function<void()> ouvrirRelances_;
};

} // namespace kovra
