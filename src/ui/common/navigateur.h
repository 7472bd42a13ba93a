#pragma once
// A stack of full-window pages: the first page stays at the bottom, each
// pushed page covers the ones below it until it is closed. The application
// puts its root view in the root navigator (Navigateur::racine()); screens
// push their detail pages on the nearest navigator above them
// (Navigateur::de()). A page asked to close receives a close event and may
// refuse it (ignore()); a closed page is deleted.
#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace kovra {

class Navigateur : public QWidget
{
    Q_OBJECT
public:
    // `premiere` becomes the bottom page (none: an empty navigator).
    explicit Navigateur(QWidget *premiere = nullptr, QWidget *parent = nullptr);
    ~Navigateur() override;

    // The root navigator of the application (none before the root is built
    // and after it is gone).
    static Navigateur *racine();
    static void setRacine(Navigateur *navigateur);
    // The nearest navigator above `widget`, else the root one.
    static Navigateur *de(const QWidget *widget);

    void pousser(QWidget *page);
    // More than one page.
    bool peutReculer() const { return pages_.size() > 1; }
    // Asks the top page to close (not the bottom one); true when it closed.
    bool demanderRetour();
    // Closes every page above the bottom one, without asking them.
    void retourALaRacine();
    int profondeur() const { return int(pages_.size()); }
    QWidget *pageCourante() const;
    // The page of the stack that holds `widget` (none when it is not inside).
    QWidget *pageDe(const QWidget *widget) const;
    // Whether `widget` sits on a page above the bottom one.
    bool surUnePagePoussee(const QWidget *widget) const;

Q_SIGNALS:
    void pileChangee();

private:
    void retirer(QWidget *page);

    QStackedLayout *pile_ = nullptr;
    QList<QPointer<QWidget>> pages_;
};

} // namespace kovra
