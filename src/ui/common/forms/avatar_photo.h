#pragma once
// A person shown as a round photo, or as their initials on a colour taken
// from their name when there is no photo (or while it loads, or when it
// fails). With taps on, a click opens the photo full screen.
//
//   auto *a = new AvatarPhoto({.photo = agent.photoUrl, .nom = agent.nom, .rayon = 22});
#include <QColor>
#include <QImage>
#include <QWidget>

namespace kovra {

class AvatarPhoto : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString photo; // address; blank: initials only
        QString nom;
        qreal rayon = 20;
        bool ouvrable = true;
    };

    explicit AvatarPhoto(Options options, QWidget *parent = nullptr);

    // "?" for a blank name; else the first character of the first word and,
    // with two words or more, of the last, in capitals.
    static QString initiales(const QString &nom);
    // The same name always gets the same of the eight colours.
    static QColor couleur(const QString &nom);

    bool affichePhoto() const { return !photo_.isNull(); }
    const Options &options() const { return options_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // A tap asked for the photo full screen (after it was opened).
    void photoOuverte(const QString &adresse);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void charger();
    void ouvrir();
    bool cliquable() const;

    Options options_;
    QImage photo_;
};

} // namespace kovra
