#include "ui/inbox/send_template_picker.h"

#include "data/callable_client.h"
#include "data/template_repository.h"
#include "models/quick_reply.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "utils/async.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

SendTemplatePicker::Chargeur &chargeur()
{
    static SendTemplatePicker::Chargeur c = [](QString) { return TemplateRepository().list(); };
    return c;
}

// The picker's content: a waiting band, then the approved templates.
class ListeModeles : public QWidget
{
public:
    ListeModeles(KovraSheet &sheet, QString tenantId) : sheet_(&sheet)
    {
        setObjectName(QStringLiteral("listeModeles"));
        pile_ = new QStackedLayout(this);
        auto *attente = new QWidget;
        attente->setFixedHeight(160);
        auto *col = new QVBoxLayout(attente);
        col->addWidget(new IndicateurProgression(28), 0, Qt::AlignCenter);
        pile_->addWidget(attente);
        async::fireAndForget(charger(QPointer<ListeModeles>(this), chargeur(), std::move(tenantId)),
                             QStringLiteral("MODELES"));
    }

    static QCoro::Task<void> charger(QPointer<ListeModeles> self, SendTemplatePicker::Chargeur lire, QString tenant)
    {
        QList<WhatsAppTemplate> modeles;
        try {
            auto lecture = lire(tenant);
            modeles = co_await std::move(lecture);
        } catch (...) {
            // Told as an empty list: the user closes and tries again.
        }
        if (self)
            self->montrer(SendTemplatePicker::approuves(modeles));
    }

    void montrer(const QList<ModeleAEnvoyer> &modeles)
    {
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(16, 8, 16, 12);
        if (modeles.isEmpty()) {
            auto *vide = new QLabel(QStringLiteral("Aucun modèle approuvé disponible."));
            vide->setObjectName(QStringLiteral("aucunModele"));
            vide->setAlignment(Qt::AlignCenter);
            vide->setMinimumHeight(120);
            vide->setProperty("kovraRole", QStringLiteral("emptyText"));
            col->addWidget(vide);
        } else {
            auto *titre = new QLabel(QStringLiteral("Choisir un modèle"));
            QFont f = titre->font();
            f.setPixelSize(16);
            f.setWeight(QFont::Bold);
            titre->setFont(f);
            col->addWidget(titre);
            auto *liste = new QListWidget;
            liste->setObjectName(QStringLiteral("modelesApprouves"));
            liste->setFrameShape(QFrame::NoFrame);
            liste->setWordWrap(true);
            liste->setIconSize(QSize(24, 24));
            for (int i = 0; i < modeles.size(); ++i) {
                const ModeleAEnvoyer &m = modeles.at(i);
                QString corps = m.bodyText.simplified();
                if (corps.size() > 140)
                    corps = corps.left(139) + QStringLiteral("…");
                auto *item = new QListWidgetItem(Icones::icone(QStringLiteral("description"), KovraTheme::kProgress),
                                                 corps.isEmpty() ? m.name : m.name + QLatin1Char('\n') + corps);
                item->setData(Qt::UserRole, i);
                item->setSizeHint(QSize(0, corps.isEmpty() ? 40 : 64));
                liste->addItem(item);
            }
            liste->setMinimumHeight(std::min(int(modeles.size()) * 66 + 8, 460));
            KovraSheet *sheet = sheet_;
            connect(liste, &QListWidget::itemClicked, this,
                    [sheet](QListWidgetItem *item) { sheet->fermer(item->data(Qt::UserRole)); });
            col->addWidget(liste);
        }
        pile_->addWidget(page);
        pile_->setCurrentWidget(page);
        modeles_ = modeles;
    }

    QList<ModeleAEnvoyer> modeles_;

private:
    KovraSheet *sheet_;
    QStackedLayout *pile_ = nullptr;
};

struct EtatPicker
{
    QList<ModeleAEnvoyer> modeles;
};

SheetBuilder constructeurPicker(QString tenantId, std::shared_ptr<EtatPicker> etat)
{
    return [tenantId = std::move(tenantId), etat](KovraSheet &sheet) -> QWidget * {
        auto *l = new ListeModeles(sheet, tenantId);
        QObject::connect(&sheet, &KovraSheet::fermee, l, [l, etat] { etat->modeles = l->modeles_; });
        return l;
    };
}

QString auteur()
{
    const AuthController *a = ContexteSession::instance().auth();
    return a && a->user() ? a->user()->displayName() : QString();
}

// The sending sheet's content.
struct EtatEnvoi
{
    ModeleAEnvoyer modele;
    std::optional<QString> etape;
    std::optional<QString> campagne;
    bool occupe = false;
};

QCoro::Task<void> envoyerLot(QPointer<QWidget> feuille, std::shared_ptr<EtatEnvoi> etat, QStringList valeurs,
                             QPointer<QPushButton> bouton)
{
    if (etat->occupe)
        co_return;
    etat->occupe = true;
    if (bouton)
        bouton->setEnabled(false);
    const QVariantMap charge = chargeDiffusion(etat->modele, valeurs, etat->etape, auteur(), etat->campagne);
    QString echec;
    try {
        const CallableClient client;
        auto appel = client.call(QStringLiteral("broadcastTemplate"), charge);
        const QVariantMap reponse = co_await std::move(appel);
        const QVariant q = reponse.contains(QStringLiteral("queued")) ? reponse.value(QStringLiteral("queued"))
                                                                       : reponse.value(QStringLiteral("sent"));
        const int envoyes = q.toInt();
        const int restants = reponse.value(QStringLiteral("remaining")).toInt();
        const QString campagne = reponse.value(QStringLiteral("campaignId")).toString();
        if (!campagne.isEmpty())
            etat->campagne = campagne;
        QString texte = QStringLiteral("%1 message(s) envoyé(s).").arg(envoyes);
        if (restants > 0)
            texte += QStringLiteral(" Il en reste %1 : appuyez de nouveau sur « Envoyer le lot » pour continuer.")
                         .arg(restants);
        MessagerAuPremierPlan::afficher(feuille, BarreMessage::succes(texte, 4000));
        if (restants <= 0 && feuille)
            KovraSheet::fermerDepuis(feuille);
    } catch (const CallableException &e) {
        echec = e.message();
    } catch (...) {
        echec = QStringLiteral("Échec de l'opération. Réessayez.");
    }
    if (!echec.isEmpty()) {
        auto erreur = afficherErreurRacine(echec);
        co_await std::move(erreur);
    }
    etat->occupe = false;
    if (bouton)
        bouton->setEnabled(true);
}

SheetBuilder constructeurEnvoi(std::shared_ptr<EtatEnvoi> etat)
{
    return [etat](KovraSheet &) -> QWidget * {
        const ModeleAEnvoyer &m = etat->modele;
        auto *contenu = new QWidget;
        contenu->setObjectName(QStringLiteral("envoiModele"));
        auto *col = new QVBoxLayout(contenu);
        col->setContentsMargins(0, 0, 0, 12);
        col->addWidget(new SheetHeader(QStringLiteral("Envoyer « %1 »").arg(m.name), m.language));
        auto *corps = new QLabel(m.bodyText);
        corps->setObjectName(QStringLiteral("corpsModele"));
        corps->setWordWrap(true);
        corps->setContentsMargins(16, 4, 16, 8);
        col->addWidget(corps);
        QList<QLineEdit *> champs;
        for (int i = 1; i <= m.variableCount; ++i) {
            auto *champ = new QLineEdit;
            champ->setObjectName(QStringLiteral("variable_%1").arg(i));
            champ->setPlaceholderText(QStringLiteral("Valeur de {{%1}}").arg(i));
            auto *ligne = new QWidget;
            auto *l = new QVBoxLayout(ligne);
            l->setContentsMargins(16, 2, 16, 2);
            l->addWidget(champ);
            col->addWidget(ligne);
            champs.append(champ);
        }
        auto *audience = new QLabel(etat->etape ? QStringLiteral("Destinataires : les contacts à l'étape « %1 »")
                                                      .arg(*etat->etape)
                                                : QStringLiteral("Destinataires : tous les contacts"));
        audience->setObjectName(QStringLiteral("audienceModele"));
        audience->setContentsMargins(16, 8, 16, 8);
        audience->setProperty("kovraRole", QStringLiteral("emptyText"));
        col->addWidget(audience);
        auto *bouton = new QPushButton(Icones::icone(QStringLiteral("send"), Qt::white), QStringLiteral("Envoyer le lot"));
        bouton->setObjectName(QStringLiteral("envoyerLot"));
        bouton->setProperty("kovraRole", QStringLiteral("filled"));
        bouton->setMinimumHeight(44);
        auto *ligneBouton = new QWidget;
        auto *lb = new QVBoxLayout(ligneBouton);
        lb->setContentsMargins(16, 4, 16, 0);
        lb->addWidget(bouton);
        col->addWidget(ligneBouton);
        QPointer<QWidget> feuille(contenu);
        QPointer<QPushButton> b(bouton);
        QObject::connect(bouton, &QPushButton::clicked, contenu, [feuille, etat, champs, b] {
            QStringList valeurs;
            for (QLineEdit *c : champs) {
                if (c->text().trimmed().isEmpty()) {
                    MessagerAuPremierPlan::afficher(feuille,
                                                    BarreMessage::erreur(QStringLiteral("Renseignez chaque variable.")));
                    return;
                }
                valeurs.append(c->text().trimmed());
            }
            async::fireAndForget(envoyerLot(feuille, etat, valeurs, b), QStringLiteral("MODELES"));
        });
        return contenu;
    };
}

} // namespace

void SendTemplatePicker::setChargeur(Chargeur c)
{
    chargeur() = c ? std::move(c) : [](QString) { return TemplateRepository().list(); };
}

QList<ModeleAEnvoyer> SendTemplatePicker::approuves(const QList<WhatsAppTemplate> &modeles)
{
    QList<ModeleAEnvoyer> out;
    for (const WhatsAppTemplate &m : modeles)
        if (m.approuve())
            out.append(ModeleAEnvoyer{m.name, m.language, m.variableCount(), m.bodyText(), m.headerText(),
                                      m.footerText(), m.buttonLabels()});
    return out;
}

QVariantMap chargeDiffusion(const ModeleAEnvoyer &modele, const QStringList &valeurs,
                            const std::optional<QString> &etape, const QString &auteur,
                            const std::optional<QString> &campagne)
{
    QVariantMap d;
    d.insert(QStringLiteral("templateName"), modele.name);
    d.insert(QStringLiteral("templateLang"), modele.language);
    if (!valeurs.isEmpty())
        d.insert(QStringLiteral("params"), valeurs);
    if (etape && !etape->isEmpty())
        d.insert(QStringLiteral("stages"), QStringList{*etape});
    const QString rendu = remplirVariables(modele.bodyText, valeurs);
    if (!rendu.isEmpty())
        d.insert(QStringLiteral("renderedBody"), rendu);
    if (modele.headerText && !modele.headerText->isEmpty())
        d.insert(QStringLiteral("header"), *modele.headerText);
    if (modele.footerText && !modele.footerText->isEmpty())
        d.insert(QStringLiteral("footer"), *modele.footerText);
    if (!modele.buttonLabels.isEmpty())
        d.insert(QStringLiteral("buttons"), modele.buttonLabels);
    if (!auteur.isEmpty())
        d.insert(QStringLiteral("createdByName"), auteur);
    d.insert(QStringLiteral("batchSize"), 300);
    if (campagne)
        d.insert(QStringLiteral("campaignId"), *campagne);
    return d;
}

QCoro::Task<void> SendTemplatePicker::show(QPointer<QWidget> contexte, std::optional<QString> etape, QString tenantId)
{
    auto etat = std::make_shared<EtatPicker>();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, constructeurPicker(tenantId, etat), options);
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!choix || !contexte)
        co_return;
    const int i = choix->toInt();
    if (i < 0 || i >= etat->modeles.size() || !CrochetsDiscussions::instance().envoyerModele)
        co_return;
    auto envoi = CrochetsDiscussions::instance().envoyerModele(contexte, etat->modeles.at(i), tenantId, etape);
    co_await std::move(envoi);
}

QCoro::Task<void> envoyerModeleMinimal(QPointer<QWidget> contexte, ModeleAEnvoyer modele, QString,
                                       std::optional<QString> etapeInitiale)
{
    auto etat = std::make_shared<EtatEnvoi>();
    etat->modele = std::move(modele);
    etat->etape = std::move(etapeInitiale);
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false;
    auto feuille = showKovraSheet(contexte, constructeurEnvoi(etat), options);
    co_await std::move(feuille);
}

} // namespace kovra
