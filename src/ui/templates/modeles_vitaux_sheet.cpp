#include "ui/templates/modeles_vitaux_sheet.h"

#include "data/modeles_vitaux_repository.h"
#include "models/house_workspace.h"
#include "state/auth_controller.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/common/texte_limite.h"
#include "ui/common/typo.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "utils/async.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");
const QColor kRouge(0xE4, 0x32, 0x2B);
const QColor kVert(0x38, 0x8E, 0x3C);
const QColor kOrange(0xEF, 0x6C, 0x00);

// A plain function: g++ 12 miscompiles a lambda that captures a
// coroutine's parameters.
SheetBuilder constructeur(QList<WhatsAppTemplate> modeles, ServicesModelesVitaux services)
{
    return [modeles, services](KovraSheet &) -> QWidget * { return new ModelesVitauxSheet(modeles, services); };
}

QString tenantDeLaSession()
{
    AuthController *auth = ContexteSession::instance().auth();
    return auth && auth->user() ? auth->user()->tenantId() : QString();
}

} // namespace

ModelesVitauxSheet::ModelesVitauxSheet(QList<WhatsAppTemplate> modeles, ServicesModelesVitaux services,
                                       QWidget *parent)
    : QWidget(parent), templates_(std::move(modeles)), services_(std::move(services))
{
    setObjectName(QStringLiteral("modelesVitaux"));
    for (const WhatsAppTemplate &t : templates_)
        if (t.status.toUpper() == QLatin1String("APPROVED"))
            approuves_.append(t);

    tid_ = services_.tenantId ? *services_.tenantId : tenantDeLaSession();
    if (!services_.modulesOuverts) {
        QSet<QString> ouverts;
        if (TenantController *tenant = ContexteSession::instance().tenant())
            for (const QString &cle : modulesDesModelesVitaux())
                if (tenant->aModule(cle))
                    ouverts.insert(cle);
        services_.modulesOuverts = ouverts;
    }
    usages_ = modelesVitauxPour(services_.maison ? *services_.maison : house::isHouse(tid_), *services_.modulesOuverts);
    if (!services_.lire || !services_.ecrire) {
        auto repo = std::make_shared<ModelesVitauxRepository>(tid_);
        if (!services_.lire)
            services_.lire = [repo](QList<ModeleVital> besoins) { return repo->lire(std::move(besoins)); };
        if (!services_.ecrire)
            services_.ecrire = [repo](ModeleVital besoin, QString modele, QString langue) {
                return repo->ecrire(std::move(besoin), std::move(modele), std::move(langue));
            };
    }

    const ThemeColors &c = KovraTheme::current();
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    racine->addWidget(new SheetHeader(QStringLiteral("Modèles vitaux")));

    auto *corps = new QWidget;
    auto *v = new QVBoxLayout(corps);
    v->setContentsMargins(20, 4, 20, 20);
    v->setSpacing(12);
    racine->addWidget(zoneDefilanteDeFeuille(corps), 1);

    auto *intro = new QLabel(QStringLiteral("Ces messages partent quand le client n'a rien écrit depuis plus de 24 h. "
                                            "WhatsApp n'accepte alors qu'un modèle approuvé : sans nom déclaré ici, "
                                            "rien ne part — et rien ne le dit."));
    intro->setWordWrap(true);
    intro->setFont(policeDeTaille(intro->font(), 13.5));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
    v->addWidget(intro);

    attente_ = new IndicateurProgression(28);
    attente_->setObjectName(QStringLiteral("chargementVitaux"));
    v->addWidget(attente_, 0, Qt::AlignHCenter);

    alerte_ = new QFrame;
    alerte_->setObjectName(QStringLiteral("alerteVitaux"));
    QColor fond = kRouge;
    fond.setAlphaF(c.dark ? 0.16 : 0.07);
    alerte_->setStyleSheet(QStringLiteral("QFrame#alerteVitaux { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; }")
                               .arg(KovraTheme::css(fond), KovraTheme::css(kRouge)));
    auto *ha = new QHBoxLayout(alerte_);
    ha->setContentsMargins(12, 10, 12, 10);
    ha->setSpacing(10);
    auto *iconeAlerte = new QLabel;
    iconeAlerte->setPixmap(Icones::pixmap(QStringLiteral("error"), 22, kRouge, devicePixelRatioF()));
    ha->addWidget(iconeAlerte, 0, Qt::AlignTop);
    texteAlerte_ = new QLabel;
    texteAlerte_->setObjectName(QStringLiteral("texteAlerte"));
    texteAlerte_->setWordWrap(true);
    texteAlerte_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(KovraTheme::css(kRouge)));
    ha->addWidget(texteAlerte_, 1);
    v->addWidget(alerte_);

    zoneLignes_ = new QWidget;
    auto *zl = new QVBoxLayout(zoneLignes_);
    zl->setContentsMargins(0, 0, 0, 0);
    zl->setSpacing(10);
    v->addWidget(zoneLignes_);
    v->addStretch(1);
    construireLignes();
    actualiser();
    async::fireAndForget(charger(), kTag);
}

QCoro::Task<void> ModelesVitauxSheet::show(QWidget *contexte, QList<WhatsAppTemplate> modeles,
                                           ServicesModelesVitaux services)
{
    SheetOptions options;
    // The close cross is the header's own (SheetHeader): a second one on the panel would double it.
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QCoro::Task<std::optional<QVariant>> ouverture =
        showKovraSheet(contexte, constructeur(std::move(modeles), std::move(services)), options);
    co_await std::move(ouverture);
}

int ModelesVitauxSheet::nombreBloquants() const
{
    int n = 0;
    for (const ModeleVital &b : usages_)
        if (b.bloquant(choix_.value(b.cle).modele))
            ++n;
    return n;
}

void ModelesVitauxSheet::construireLignes()
{
    const ThemeColors &c = KovraTheme::current();
    auto *zl = static_cast<QVBoxLayout *>(zoneLignes_->layout());
    for (const ModeleVital &besoin : usages_) {
        Ligne ligne;
        ligne.besoin = besoin;
        ligne.cadre = new QFrame;
        ligne.cadre->setObjectName(QStringLiteral("ligneVitale"));
        ligne.cadre->setProperty("cle", besoin.cle);
        ligne.cadre->setStyleSheet(QStringLiteral("QFrame#ligneVitale { background: %1; border: 1px solid %2; "
                                                  "border-radius: 12px; }")
                                       .arg(KovraTheme::css(c.surface), KovraTheme::css(c.divider)));
        auto *v = new QVBoxLayout(ligne.cadre);
        v->setContentsMargins(14, 10, 14, 12);
        v->setSpacing(8);

        auto *tete = new QHBoxLayout;
        tete->setSpacing(8);
        ligne.icone = new QLabel;
        ligne.icone->setObjectName(QStringLiteral("iconeEtat"));
        tete->addWidget(ligne.icone, 0, Qt::AlignTop);
        auto *titre = new QLabel(besoin.titre);
        titre->setWordWrap(true);
        titre->setFont(policeDeTaille(titre->font(), 14.5, QFont::DemiBold));
        tete->addWidget(titre, 1);
        if (besoin.nousSeuls) {
            auto *badge = new QLabel(QStringLiteral("Nous seuls"));
            badge->setObjectName(QStringLiteral("badgeNousSeuls"));
            badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; "
                                                "padding: 2px 8px; font-size: 11px; font-weight: 600; }")
                                     .arg(KovraTheme::css(c.primaryContainer), KovraTheme::css(c.onPrimaryContainer)));
            tete->addWidget(badge, 0, Qt::AlignTop);
        }
        v->addLayout(tete);

        ligne.choix = new QComboBox;
        ligne.choix->setObjectName(QStringLiteral("choixModele"));
        ligne.choix->addItem(besoin.defaut.isEmpty() ? QStringLiteral("Aucun — rien ne partira")
                                                     : QStringLiteral("Par défaut (%1)").arg(besoin.defaut),
                             QString());
        for (const WhatsAppTemplate &t : approuves_)
            ligne.choix->addItem(t.name, t.name);
        const QString cle = besoin.cle;
        QComboBox *combo = ligne.choix;
        connect(combo, &QComboBox::activated, this, [this, cle, combo](int index) {
            async::fireAndForget(choisir(cle, combo->itemData(index).toString()), kTag);
        });
        v->addWidget(ligne.choix);

        ligne.legende = new TexteLimite(QString(), 12);
        ligne.legende->setObjectName(QStringLiteral("legende"));
        ligne.legende->setTaillePixels(12.5);
        v->addWidget(ligne.legende);

        ligne.avertissement = new QLabel;
        ligne.avertissement->setObjectName(QStringLiteral("avertissement"));
        ligne.avertissement->setWordWrap(true);
        ligne.avertissement->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(kOrange)));
        v->addWidget(ligne.avertissement);

        zl->addWidget(ligne.cadre);
        lignes_.append(ligne);
    }
}

void ModelesVitauxSheet::actualiser()
{
    attente_->setVisible(loading_);
    zoneLignes_->setVisible(!loading_);
    const int bloquants = loading_ ? 0 : nombreBloquants();
    alerte_->setVisible(bloquants > 0);
    texteAlerte_->setText(bloquants == 1 ? QStringLiteral("1 message ne peut pas partir aujourd'hui.")
                                         : QStringLiteral("%1 messages ne peuvent pas partir aujourd'hui.").arg(bloquants));
    for (Ligne &l : lignes_)
        actualiserLigne(l);
}

void ModelesVitauxSheet::actualiserLigne(Ligne &ligne)
{
    const ThemeColors &c = KovraTheme::current();
    const ModeleVital &b = ligne.besoin;
    const QString nom = choix_.value(b.cle).modele;
    const bool bloque = b.bloquant(nom);
    bool approuve = false;
    for (const WhatsAppTemplate &t : approuves_)
        if (t.name == nom)
            approuve = true;

    QString icone = QStringLiteral("info_outline");
    QColor couleur = c.onSurfaceVariant;
    if (bloque) {
        icone = QStringLiteral("error");
        couleur = kRouge;
    } else if (!nom.isEmpty()) {
        icone = QStringLiteral("check_circle");
        couleur = kVert;
    }
    ligne.icone->setPixmap(Icones::pixmap(icone, 20, couleur, devicePixelRatioF()));
    ligne.icone->setProperty("etat", bloque ? QStringLiteral("bloque")
                                     : nom.isEmpty() ? QStringLiteral("defaut")
                                                     : QStringLiteral("declare"));

    {
        const QSignalBlocker bloqueur(ligne.choix);
        ligne.choix->setCurrentIndex(approuve ? ligne.choix->findData(nom) : 0);
    }
    ligne.choix->setStyleSheet(QStringLiteral("QComboBox { border: %1px solid %2; border-radius: 8px; padding: 6px 10px; }")
                                   .arg(bloque ? QStringLiteral("1.5") : QStringLiteral("1"),
                                        KovraTheme::css(bloque ? kRouge : c.outline)));

    if (bloque) {
        ligne.legende->setTexte(QStringLiteral("⛔ ") + b.pourquoi);
        ligne.legende->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(kRouge)));
    } else {
        ligne.legende->setTexte(nom.isEmpty() ? QStringLiteral("Le modèle « %1 » sera employé.").arg(b.defaut)
                                              : b.pourquoi);
        ligne.legende->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
    }
    const bool absent = !nom.isEmpty() && !approuve;
    ligne.avertissement->setVisible(absent);
    if (absent)
        ligne.avertissement->setText(QStringLiteral("⚠ « %1 » est déclaré mais ne figure pas parmi vos modèles "
                                                    "approuvés. Il a pu être supprimé ou refusé chez Meta.")
                                         .arg(nom));
}

QCoro::Task<void> ModelesVitauxSheet::charger()
{
    QPointer<ModelesVitauxSheet> self(this);
    std::exception_ptr echec;
    QHash<QString, ChoixVital> lus;
    try {
        QCoro::Task<QHash<QString, ChoixVital>> lecture = services_.lire(usages_);
        lus = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    if (!echec)
        choix_ = std::move(lus);
    loading_ = false;
    actualiser();
    if (echec) {
        QCoro::Task<void> dialogue = afficherErreur(QPointer<QWidget>(self.data()), echec, QStringLiteral("Réglages illisibles"));
        co_await std::move(dialogue);
    }
}

QCoro::Task<void> ModelesVitauxSheet::choisir(QString cle, QString nom)
{
    QPointer<ModelesVitauxSheet> self(this);
    const ModeleVital *besoin = nullptr;
    for (const ModeleVital &b : usages_)
        if (b.cle == cle)
            besoin = &b;
    if (!besoin)
        co_return;
    const ModeleVital copie = *besoin;
    QString langue = QStringLiteral("fr");
    if (!nom.isEmpty()) {
        for (const WhatsAppTemplate &t : approuves_) {
            if (t.name == nom) {
                langue = t.language;
                break;
            }
        }
    }
    QHash<QString, ChoixVital> nouveau = choix_;
    nouveau.insert(cle, ChoixVital{langue, nom});
    choix_ = std::move(nouveau);
    actualiser();

    std::exception_ptr echec;
    try {
        QCoro::Task<void> ecriture = services_.ecrire(copie, nom, langue);
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec || !self)
        co_return;
    QCoro::Task<void> relecture = charger();
    co_await std::move(relecture);
    if (!self)
        co_return;
    QCoro::Task<void> dialogue = afficherErreur(QPointer<QWidget>(self.data()), echec, QStringLiteral("Le réglage n'a pas pu être enregistré"));
    co_await std::move(dialogue);
}

} // namespace kovra
