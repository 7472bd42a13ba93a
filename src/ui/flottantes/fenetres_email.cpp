#include "ui/flottantes/fenetres_email.h"

#include "ui/common/navigateur.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace kovra {

namespace {

void retirerFocus()
{
    if (QWidget *w = QApplication::focusWidget())
        w->clearFocus();
}

} // namespace

FenetresEmail &FenetresEmail::instance()
{
    static FenetresEmail *seule = new FenetresEmail;
    return *seule;
}

void FenetresEmail::session(const std::optional<QString> &cleCompte)
{
    if (cleCompte == compte_)
        return;
    const bool avait = compte_.has_value();
    compte_ = cleCompte;
    if (!avait)
        return;
    // Called while the root view rebuilds: the windows go once it is done.
    QTimer::singleShot(0, this, &FenetresEmail::purgerAutresSessions);
}

void FenetresEmail::purgerAutresSessions()
{
    QList<EcritureEmail> gardees;
    bool retiree = false;
    for (const EcritureEmail &e : fenetres_) {
        if (compte_ && e.session == *compte_) {
            gardees.append(e);
        } else {
            navigateurs_.remove(e.cle);
            retiree = true;
        }
    }
    if (!retiree)
        return;
    if (active_ && std::none_of(gardees.cbegin(), gardees.cend(),
                                [&](const EcritureEmail &e) { return e.cle == *active_; }))
        active_.reset();
    publier(std::move(gardees));
}

QList<EcritureEmail> FenetresEmail::borner(QList<EcritureEmail> liste)
{
    while (liste.size() > kMaxFenetres) {
        navigateurs_.remove(liste.first().cle);
        liste.removeFirst();
    }
    return liste;
}

bool FenetresEmail::ouvrirFenetre(const EcritureEmail &ecriture)
{
    if (!compte_ || ecriture.session != *compte_)
        return false;
    if (active_)
        capturer(*active_);
    QList<EcritureEmail> liste;
    for (const EcritureEmail &e : fenetres_)
        if (e.cle != ecriture.cle)
            liste.append(e);
    liste.append(ecriture);
    active_ = ecriture.cle;
    publier(borner(std::move(liste)));
    return true;
}

void FenetresEmail::deplier(const QString &cle)
{
    if (std::none_of(fenetres_.cbegin(), fenetres_.cend(), [&](const EcritureEmail &e) { return e.cle == cle; }))
        return;
    if (active_ == cle)
        return;
    if (active_)
        capturer(*active_);
    active_ = cle;
    Q_EMIT changed();
}

void FenetresEmail::reduireActive()
{
    if (!active_)
        return;
    capturer(*active_);
    retirerFocus();
    active_.reset();
    Q_EMIT changed();
}

bool FenetresEmail::reduire(const EcritureEmail &ecriture)
{
    QList<EcritureEmail> liste;
    for (const EcritureEmail &e : fenetres_)
        if (e.cle != ecriture.cle)
            liste.append(e);
    liste.append(ecriture);
    if (active_ == ecriture.cle)
        active_.reset();
    publier(borner(std::move(liste)));
    return true;
}

void FenetresEmail::fermer(const QString &cle)
{
    QList<EcritureEmail> liste;
    for (const EcritureEmail &e : fenetres_)
        if (e.cle != cle)
            liste.append(e);
    navigateurs_.remove(cle);
    const bool etaitActive = active_ == cle;
    if (etaitActive) {
        retirerFocus();
        active_.reset();
    }
    if (liste.size() != fenetres_.size())
        publier(std::move(liste));
    else if (etaitActive)
        Q_EMIT changed();
}

std::optional<EcritureEmail> FenetresEmail::parBrouillon(const QString &draftId) const
{
    if (draftId.isEmpty())
        return std::nullopt;
    for (const EcritureEmail &e : fenetres_)
        if (e.draftId == draftId)
            return e;
    return std::nullopt;
}

void FenetresEmail::memoriser(const EcritureEmail &ecriture)
{
    QList<EcritureEmail> liste = fenetres_;
    for (EcritureEmail &e : liste) {
        if (e.cle == ecriture.cle) {
            e = ecriture;
            publier(std::move(liste));
            return;
        }
    }
}

std::optional<EcritureEmail> FenetresEmail::capturer(const QString &cle)
{
    const auto it = captures_.constFind(cle);
    if (cle.isEmpty() || it == captures_.constEnd() || !it->capture)
        return std::nullopt;
    const EcritureEmail e = it->capture();
    memoriser(e);
    return e;
}

quint64 FenetresEmail::inscrire(const QString &cle, Capture capture)
{
    const quint64 jeton = prochainJeton_++;
    captures_.insert(cle, Inscription{jeton, std::move(capture)});
    return jeton;
}

void FenetresEmail::desinscrire(const QString &cle, quint64 jeton)
{
    const auto it = captures_.constFind(cle);
    if (it != captures_.constEnd() && it->jeton == jeton)
        captures_.remove(cle);
}

void FenetresEmail::retour()
{
    if (!active_)
        return;
    Navigateur *n = navigateurDe(*active_);
    if (n && n->peutReculer())
        n->demanderRetour();
    else
        reduireActive();
}

void FenetresEmail::setNavigateur(const QString &cle, Navigateur *navigateur)
{
    if (navigateur)
        navigateurs_.insert(cle, navigateur);
    else
        navigateurs_.remove(cle);
}

Navigateur *FenetresEmail::navigateurDe(const QString &cle) const
{
    return navigateurs_.value(cle).data();
}

QList<EcritureEmail> FenetresEmail::fenetresDuCompte() const
{
    QList<EcritureEmail> out;
    if (!compte_)
        return out;
    for (const EcritureEmail &e : fenetres_)
        if (e.session == *compte_)
            out.append(e);
    return out;
}

void FenetresEmail::reinitialiser()
{
    fenetres_.clear();
    active_.reset();
    compte_.reset();
    captures_.clear();
    navigateurs_.clear();
    Q_EMIT changed();
}

void FenetresEmail::publier(QList<EcritureEmail> liste)
{
    fenetres_ = std::move(liste);
    Q_EMIT changed();
}

} // namespace kovra
