#pragma once
// "Relancer tout le monde": one approved WhatsApp template sent to every
// contact whose follow-up is due, in one "broadcastTemplate" call per press
// (batches of 300, "followUpDue" true). The agent picks an approved
// template, fills its variables once for all, and sends; the server picks
// the recipients and answers how many went and how many remain. The count
// shown is the queue's, for the texts only.
#include "data/template_repository.h"
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace kovra {

class KovraSheet;

class RelanceAllSheet : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kAucunEnvoi = QStringLiteral(
        "Aucun envoi : le serveur ne trouve plus de relance due. Ces contacts ont sans doute répondu ou terminé leur "
        "séquence. Fermez et rouvrez l'écran pour rafraîchir la liste.");

    // Opens the sheet (close cross, scroll-controlled) and completes when it closes.
    static QCoro::Task<void> show(QPointer<QWidget> contexte, int count);
    static KovraSheet *ouvrir(QWidget *contexte, int count);

    // `tenantId` and `nomAuteur`: the session's when empty.
    RelanceAllSheet(int count, QString tenantId = {}, QString nomAuteur = {}, QWidget *parent = nullptr);

    // The message of an answer ("Relance envoyée à 300 contact(s) 📣 — 45 restant(s)…").
    static QString messageResultat(const BroadcastResult &r);
    // What one press sends with the template and the variables typed.
    struct Diffusion
    {
        QString renderedBody;
        BroadcastOptions options;
    };
    static Diffusion diffusion(const WhatsAppTemplate &modele, const QStringList &valeurs);

    // "chargement", "liste" or "configuration".
    QString vue() const;
    QListWidget *liste() const { return liste_; }
    QLabel *texteVide() const { return vide_; }
    void choisir(int index);
    void revenir();
    std::optional<WhatsAppTemplate> modele() const { return modele_; }
    QList<QLineEdit *> champs() const { return champs_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }
    QCoro::Task<void> envoyer();

Q_SIGNALS:
    void envoyee();

private:
    QCoro::Task<void> charger();
    void montrerListe();
    void configurer();

    int count_;
    QString tenantId_;
    QString nomAuteur_;
    QList<WhatsAppTemplate> approuves_;
    std::optional<WhatsAppTemplate> modele_;
    QList<QLineEdit *> champs_;
    bool envoi_ = false;
    QStackedLayout *pile_ = nullptr;
    QListWidget *liste_ = nullptr;
    QLabel *vide_ = nullptr;
    QWidget *config_ = nullptr;
    QVBoxLayout *colonneConfig_ = nullptr;
    QPushButton *envoyer_ = nullptr;
};

} // namespace kovra
