#include "ui/common/navigateur.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QStackedLayout>

namespace kovra {

namespace {

QPointer<Navigateur> &racineCourante()
{
    static QPointer<Navigateur> racine;
    return racine;
}

} // namespace

Navigateur::Navigateur(QWidget *premiere, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigateur"));
    pile_ = new QStackedLayout(this);
    pile_->setContentsMargins(0, 0, 0, 0);
    if (premiere)
        pousser(premiere);
}

Navigateur::~Navigateur()
{
    // The pages go with the widget after the members: they must not call back.
    for (const QPointer<QWidget> &page : std::as_const(pages_))
        if (page)
            disconnect(page, nullptr, this, nullptr);
    if (racineCourante() == this)
        racineCourante() = nullptr;
    // The pages go with the widget after this body, when the page list is
    // gone already: their ends must not reach it.
    for (const QPointer<QWidget> &page : std::as_const(pages_))
        if (page)
            disconnect(page, nullptr, this, nullptr);
}

Navigateur *Navigateur::racine()
{
    return racineCourante();
}

void Navigateur::setRacine(Navigateur *navigateur)
{
    racineCourante() = navigateur;
}

Navigateur *Navigateur::de(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *n = qobject_cast<Navigateur *>(const_cast<QWidget *>(w)))
            return n;
    }
    return racine();
}

void Navigateur::pousser(QWidget *page)
{
    if (!page)
        return;
    pages_.append(page);
    pile_->addWidget(page);
    pile_->setCurrentWidget(page);
    connect(page, &QObject::destroyed, this, [this](QObject *o) {
        pages_.removeIf([o](const QPointer<QWidget> &p) { return p.isNull() || p.data() == o; });
        if (QWidget *haut = pageCourante())
            pile_->setCurrentWidget(haut);
        Q_EMIT pileChangee();
    });
    Q_EMIT pileChangee();
}

QWidget *Navigateur::pageCourante() const
{
    for (auto it = pages_.crbegin(); it != pages_.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

bool Navigateur::demanderRetour()
{
    if (!peutReculer())
        return false;
    QWidget *haut = pageCourante();
    QCloseEvent evenement;
    QCoreApplication::sendEvent(haut, &evenement);
    if (!evenement.isAccepted())
        return false;
    retirer(haut);
    return true;
}

void Navigateur::retourALaRacine()
{
    while (pages_.size() > 1)
        retirer(pages_.last());
}

void Navigateur::retirer(QWidget *page)
{
    if (!page) {
        pages_.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
        return;
    }
    disconnect(page, &QObject::destroyed, this, nullptr);
    pages_.removeAll(page);
    pile_->removeWidget(page);
    page->hide();
    page->deleteLater();
    if (QWidget *haut = pageCourante())
        pile_->setCurrentWidget(haut);
    Q_EMIT pileChangee();
}

QWidget *Navigateur::pageDe(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == this)
            return const_cast<QWidget *>(w);
    }
    return nullptr;
}

bool Navigateur::surUnePagePoussee(const QWidget *widget) const
{
    QWidget *page = pageDe(widget);
    return page && !pages_.isEmpty() && pages_.first() != page;
}

} // namespace kovra
