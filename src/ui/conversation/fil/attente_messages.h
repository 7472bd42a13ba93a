#pragma once
// What the thread shows while the open conversation holds no message yet:
// "Aucun message." once the messages have answered (or failed); else the
// last message alone while the history loads; else a spinner with
// "Chargement de la conversation…" for 7 s, unless the server is known
// unreachable; then the offline notice with "Réessayer", which shows the
// spinner again for 7 s and asks the network to recycle its link.
#include <QDateTime>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QStackedLayout;

namespace kovra {

struct EtatAttenteMessages
{
    bool messagesLoaded = false;
    QString lastMessagePreview;
    QDateTime lastMessageTime;
    bool lastFromMe = false;
};

struct DependancesAttente
{
    // The hosted database is known unreachable (FirestoreHealth when empty).
    std::function<bool()> injoignable;
    // "Réessayer" (NetworkService::recycle(true) when empty).
    std::function<void()> relancerReseau;
    int attenteMs = 7000;
};

class AttenteMessages : public QWidget
{
    Q_OBJECT
public:
    enum class Vue { aucunMessage, dernierMessage, chargement, horsLigne };

    explicit AttenteMessages(QWidget *parent = nullptr, DependancesAttente dependances = {});

    void setEtat(const EtatAttenteMessages &etat);
    Vue vue() const { return vue_; }
    // The preview as the last-message view shows it ("Vous : " taken off the agent's own).
    QString apercu() const;
    // "Réessayer".
    void reessayer();

private:
    void armer();
    void actualiser();
    QWidget *construireDernier();

    DependancesAttente dependances_;
    EtatAttenteMessages etat_;
    bool expire_ = false;
    Vue vue_ = Vue::chargement;
    QTimer *attente_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QWidget *pages_[4] = {};
    QLabel *bulle_ = nullptr;
    QLabel *heure_ = nullptr;
    QWidget *ligneBulle_ = nullptr;
};

} // namespace kovra
