// The diagnosis sheet's parts: name and badges, sections and rows, quality,
// calling, and the billing block.
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/templates/chargement_modeles.h"
#include "ui/templates/compte_whatsapp.h"
#include "ui/templates/templates_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

using namespace compte_whatsapp;

namespace {

const QColor kGrisLibelle(0x66, 0x77, 0x81);
const QColor kVertOfficiel(0x25, 0xD3, 0x66);
const QColor kBleuVerifie(0x08, 0x66, 0xFF);

bool sombre()
{
    return KovraTheme::current().dark;
}

QColor teinte(QColor c, qreal part)
{
    c.setAlphaF(part);
    return c;
}

QLabel *label(const QString &texte, const QString &style = {}, const QString &nom = {})
{
    auto *l = new QLabel(texte);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    if (!nom.isEmpty())
        l->setObjectName(nom);
    return l;
}

QLabel *noteGrise(const QString &texte, const QString &nom = {})
{
    return label(texte, QStringLiteral("color: %1; font-size: 12px;").arg(kGris.name()), nom);
}

QLabel *icone(const QString &nom, const QColor &couleur, int taille, const QWidget *pour)
{
    auto *l = new QLabel;
    l->setPixmap(Icones::pixmap(nom, taille, couleur, pour ? pour->devicePixelRatioF() : 1.0));
    l->setFixedSize(taille, taille);
    return l;
}

// A rounded pill of an icon (or a dot) and a label, in its colour on a tint.
QWidget *pilule(const QString &texte, const QColor &couleur, const QString &nomIcone, const QString &nom)
{
    auto *p = new QFrame;
    p->setObjectName(nom);
    p->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 11px; }")
                         .arg(nom, KovraTheme::css(teinte(couleur, 0.15))));
    auto *h = new QHBoxLayout(p);
    h->setContentsMargins(8, 3, 10, 3);
    h->setSpacing(5);
    if (nomIcone.isEmpty()) {
        auto *point = new QLabel;
        point->setFixedSize(8, 8);
        point->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(couleur.name()));
        h->addWidget(point, 0, Qt::AlignVCenter);
    } else {
        h->addWidget(icone(nomIcone, couleur, 15, p), 0, Qt::AlignVCenter);
    }
    auto *l = new QLabel(texte);
    l->setObjectName(nom + QStringLiteral("Libelle"));
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 12px; background: transparent;")
                         .arg(couleur.name()));
    h->addWidget(l);
    return p;
}

QVariantMap carte(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

} // namespace

// ---- Pure helpers ----

QString compte_whatsapp::texte(const QVariant &valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return QStringLiteral("—");
    if (valeur.typeId() == QMetaType::Bool)
        return valeur.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return valeur.toString();
}

QString compte_whatsapp::tier(const QString &tier)
{
    const QString t = tier.toUpper();
    if (t == QLatin1String("TIER_50"))
        return QStringLiteral("50 / jour");
    if (t == QLatin1String("TIER_250"))
        return QStringLiteral("250 / jour");
    if (t == QLatin1String("TIER_1K"))
        return QStringLiteral("1 000 / jour");
    if (t == QLatin1String("TIER_10K"))
        return QStringLiteral("10 000 / jour");
    if (t == QLatin1String("TIER_100K"))
        return QStringLiteral("100 000 / jour");
    if (t == QLatin1String("TIER_UNLIMITED"))
        return QStringLiteral("Illimité");
    return tier;
}

QPair<QColor, QString> compte_whatsapp::qualite(const QVariant &rating)
{
    const QString r = texte(rating).toUpper();
    if (r == QLatin1String("GREEN") || r == QLatin1String("HIGH"))
        return {kVert, QStringLiteral("Élevée")};
    if (r == QLatin1String("YELLOW") || r == QLatin1String("MEDIUM"))
        return {kOrange, QStringLiteral("Moyenne")};
    if (r == QLatin1String("RED") || r == QLatin1String("LOW"))
        return {kRouge, QStringLiteral("Faible")};
    if (r == QStringLiteral("—"))
        return {kGris, QStringLiteral("Inconnue")};
    return {kGris, r};
}

QString compte_whatsapp::libelleFacturation(const QString &category)
{
    const QString c = category.toUpper();
    if (c == QLatin1String("MARKETING"))
        return QStringLiteral("Marketing");
    if (c == QLatin1String("UTILITY"))
        return QStringLiteral("Utilitaire");
    if (c == QLatin1String("AUTHENTICATION"))
        return QStringLiteral("Authentification");
    if (c == QLatin1String("SERVICE"))
        return QStringLiteral("Service (gratuit)");
    return category;
}

// ---- Sections and rows ----

QWidget *TemplatesScreen::diagSection(const QString &title, const QString &icon, const QList<QWidget *> &rows)
{
    auto *boite = new QFrame;
    boite->setObjectName(QStringLiteral("diagSection"));
    boite->setProperty("titre", title);
    boite->setStyleSheet(QStringLiteral("QFrame#diagSection { background: %1; border-radius: 14px; }")
                             .arg(sombre() ? QStringLiteral("#202C33") : QStringLiteral("#F0F2F5")));
    auto *v = new QVBoxLayout(boite);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    const QColor couleurTete = sombre() ? QColor(0x86, 0x96, 0xA0) : kGrisLibelle;
    auto *tete = new QHBoxLayout;
    tete->setSpacing(6);
    tete->addWidget(icone(icon, couleurTete, 16, boite));
    auto *t = new QLabel(title.toUpper());
    t->setObjectName(QStringLiteral("titreSection"));
    t->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px; background: transparent;")
                         .arg(couleurTete.name()));
    tete->addWidget(t, 1);
    v->addLayout(tete);
    for (QWidget *r : rows)
        v->addWidget(r);
    return boite;
}

QWidget *TemplatesScreen::diagRow(const QString &label, const QString &value)
{
    auto *rangee = new QWidget;
    rangee->setObjectName(QStringLiteral("diagRow"));
    rangee->setProperty("libelle", label);
    auto *h = new QHBoxLayout(rangee);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto *l = new QLabel(label);
    l->setObjectName(QStringLiteral("libelleDiag"));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kGrisLibelle.name()));
    auto *v = new QLabel(value);
    v->setObjectName(QStringLiteral("valeurDiag"));
    v->setTextFormat(Qt::PlainText);
    v->setWordWrap(true);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setStyleSheet(QStringLiteral("font-weight: 600; background: transparent;"));
    h->addWidget(l, 4);
    h->addWidget(v, 5);
    return rangee;
}

QWidget *TemplatesScreen::nameWithBadges(const QVariantMap &report)
{
    const QVariantMap phone = carte(report.value(QStringLiteral("phone")));
    QString nom = phone.value(QStringLiteral("verified_name")).toString();
    if (nom.isEmpty())
        nom = report.value(QStringLiteral("name")).toString();
    if (nom.isEmpty())
        nom = QStringLiteral("—");
    const QVariant o = phone.value(QStringLiteral("is_official_voravoda_account"));
    const bool officiel = o.typeId() == QMetaType::Bool && o.toBool();
    const bool verifie =
        texte(report.value(QStringLiteral("voravoda_verification_status"))).toLower() == QLatin1String("verified");

    auto *bloc = new QWidget;
    bloc->setObjectName(QStringLiteral("nameWithBadges"));
    auto *v = new QVBoxLayout(bloc);
    v->setContentsMargins(2, 4, 2, 12);
    v->setSpacing(6);
    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    auto *n = label(nom, QStringLiteral("font-size: 18px; font-weight: 700;"), QStringLiteral("nomCompte"));
    n->setWordWrap(false);
    ligne->addWidget(n);
    if (officiel) {
        QWidget *b = pilule(QStringLiteral("Compte officiel"), kVertOfficiel, QStringLiteral("verified"),
                            QStringLiteral("badgeOfficiel"));
        b->setToolTip(QStringLiteral("Coche verte WhatsApp : décernée par Meta aux marques notoires. Elle ne se demande pas."));
        ligne->addWidget(b);
    }
    if (verifie) {
        QWidget *b = pilule(QStringLiteral("Entreprise vérifiée"), kBleuVerifie, QStringLiteral("business"),
                            QStringLiteral("badgeVerifie"));
        b->setToolTip(QStringLiteral("Vérification d'entreprise validée par Meta : c'est elle qui débloque les quotas d'envoi."));
        ligne->addWidget(b);
    }
    ligne->addStretch(1);
    v->addLayout(ligne);
    if (!officiel || !verifie) {
        QStringList phrases;
        if (!verifie)
            phrases.append(QStringLiteral("Entreprise non vérifiée — vos quotas d'envoi restent bridés."));
        if (!officiel)
            phrases.append(QStringLiteral("Pas de coche verte : Meta la décerne, elle ne se demande pas."));
        v->addWidget(noteGrise(phrases.join(QLatin1Char(' ')), QStringLiteral("badgesManquants")));
    }
    return bloc;
}

QList<QWidget *> TemplatesScreen::qualityRows(const QVariantMap &phone)
{
    QList<QWidget *> out;
    const auto [couleur, libelle] = qualite(phone.value(QStringLiteral("quality_rating")));
    auto *cotation = new QWidget;
    cotation->setObjectName(QStringLiteral("cotationMeta"));
    auto *h = new QHBoxLayout(cotation);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(label(QStringLiteral("Cotation Meta : "), QStringLiteral("background: transparent;")));
    h->addWidget(pilule(libelle, couleur, QString(), QStringLiteral("piluleQualite")));
    h->addStretch(1);
    out.append(cotation);
    const QVariant palier = phone.value(QStringLiteral("messaging_limit_tier"));
    out.append(diagRow(QStringLiteral("Palier de volume"),
                       palier.isNull() || !palier.isValid() ? QStringLiteral("—") : tier(palier.toString())));
    out.append(diagRow(QStringLiteral("Numéro"), texte(phone.value(QStringLiteral("display_phone_number")))));
    out.append(diagRow(QStringLiteral("Nom vérifié"), texte(phone.value(QStringLiteral("verified_name")))));
    out.append(noteGrise(QStringLiteral(
        "La cotation reflète la qualité perçue par les destinataires (blocages / signalements). Élevée = tout va bien ; "
        "Faible = risque de restriction. Le palier plafonne le nombre de conversations initiées par jour.")));
    return out;
}

QList<QWidget *> TemplatesScreen::callingRows(const QVariantMap &report)
{
    QList<QWidget *> out;
    const QVariant appels = report.value(QStringLiteral("calling"));
    const auto statut = [](const QString &nomIcone, const QColor &couleur, const QString &texteStatut) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("statutAppels"));
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(icone(nomIcone, couleur, 18, w));
        auto *l = label(texteStatut, QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(couleur.name()),
                        QStringLiteral("texteStatutAppels"));
        h->addWidget(l, 1);
        return w;
    };
    if (appels.typeId() == QMetaType::QVariantMap) {
        const QVariantMap c = appels.toMap();
        const QVariant s = c.value(QStringLiteral("status"));
        const QString etat = (s.isNull() || !s.isValid() ? QString() : s.toString()).toUpper();
        QColor couleur = kGris;
        QString libelle = etat;
        QString note = QStringLiteral("Appels désactivés. Activer l'icône seule ne suffit pas à décrocher (module vocal requis).");
        const bool actif = etat == QLatin1String("ENABLED");
        if (actif) {
            couleur = kVert;
            libelle = QStringLiteral("Activé");
            note = QStringLiteral("✅ Appels activés. Pour DÉCROCHER dans Kovra, il faut le module vocal (WebRTC).");
        } else if (etat.isEmpty() || etat == QLatin1String("NOT_SET")) {
            couleur = kOrange;
            libelle = QStringLiteral("Non configuré (API disponible)");
            note = QStringLiteral(
                "🟠 L'API Appels répond sur ta WABA (bon signe) mais n'a jamais été configurée. La preuve définitive = "
                "tenter de l'activer. Attention : activer l'icône SANS le module vocal = les clients appellent sans réponse.");
        }
        out.append(statut(actif ? QStringLiteral("phone_enabled") : QStringLiteral("phone_disabled"), couleur,
                          QStringLiteral("Statut : ") + libelle));
        out.append(diagRow(QStringLiteral("Visibilité de l'icône"), texte(c.value(QStringLiteral("call_icon_visibility")))));
        out.append(noteGrise(note, QStringLiteral("noteAppels")));
        return out;
    }
    out.append(statut(QStringLiteral("phone_disabled"), kGris, QStringLiteral("Appels non disponibles sur cette WABA")));
    const QVariant erreur = report.value(QStringLiteral("callingError"));
    if (erreur.typeId() == QMetaType::QString && !erreur.toString().isEmpty())
        out.append(noteGrise(QStringLiteral("Meta : ") + erreur.toString() +
                                 QStringLiteral("\nLa fonctionnalité Appels WhatsApp Voravoda est déployée progressivement — "
                                                "elle n'est pas (encore) activée pour ton numéro."),
                             QStringLiteral("noteAppels")));
    else
        out.append(noteGrise(
            QStringLiteral("La fonctionnalité Appels n'est pas activée pour ton numéro (déploiement Meta progressif)."),
            QStringLiteral("noteAppels")));
    return out;
}

QWidget *TemplatesScreen::contenuDiagnostic(const QVariantMap &report, const TemplateRepository &repo,
                                            std::function<void()> copier, std::function<void()> fermer)
{
    const QString fond = sombre() ? QStringLiteral("#111B21") : QStringLiteral("#FFFFFF");
    auto *racine = new QWidget;
    racine->setObjectName(QStringLiteral("diagnosticMeta"));
    auto *v = new QVBoxLayout(racine);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *tete = new QHBoxLayout;
    tete->setContentsMargins(20, 0, 10, 8);
    auto *titres = new QVBoxLayout;
    titres->setSpacing(2);
    titres->addWidget(label(QStringLiteral("Diagnostic Meta"), QStringLiteral("font-size: 18px; font-weight: 700;"),
                            QStringLiteral("titreDiagnostic")));
    titres->addWidget(label(QStringLiteral("Compte WhatsApp Voravoda"),
                            QStringLiteral("color: %1; font-size: 12px;").arg(kGris.name())));
    tete->addLayout(titres, 1);
    const QColor encre = KovraTheme::current().onSurfaceVariant;
    const auto bouton = [&](const QString &nom, const QString &nomIcone, const QString &infobulle, std::function<void()> f) {
        auto *b = new QToolButton;
        b->setObjectName(nom);
        b->setAutoRaise(true);
        b->setIcon(Icones::icone(nomIcone, encre));
        b->setIconSize(QSize(22, 22));
        b->setToolTip(infobulle);
        b->setAccessibleName(infobulle);
        b->setCursor(Qt::PointingHandCursor);
        QObject::connect(b, &QToolButton::clicked, b, [f = std::move(f)] {
            if (f)
                f();
        });
        tete->addWidget(b);
    };
    bouton(QStringLiteral("copierRapport"), QStringLiteral("content_copy"), QStringLiteral("Copier le rapport brut"),
           std::move(copier));
    bouton(QStringLiteral("fermerDiagnostic"), QStringLiteral("close"), QStringLiteral("Fermer"), std::move(fermer));
    v->addLayout(tete);
    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().divider)));
    v->addWidget(trait);

    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuDiagnostic"));
    contenu->setAttribute(Qt::WA_StyledBackground);
    contenu->setStyleSheet(QStringLiteral("QWidget#contenuDiagnostic { background: %1; }").arg(fond));
    auto *liste = new QVBoxLayout(contenu);
    liste->setContentsMargins(16, 14, 16, 20);
    liste->setSpacing(12);
    if (report.contains(QStringLiteral("error"))) {
        auto *boite = new QFrame;
        boite->setObjectName(QStringLiteral("erreurDiagnostic"));
        boite->setStyleSheet(QStringLiteral("QFrame#erreurDiagnostic { background: %1; border-radius: 12px; }")
                                 .arg(KovraTheme::css(teinte(kRouge, 0.10))));
        auto *h = new QHBoxLayout(boite);
        h->setContentsMargins(12, 12, 12, 12);
        h->setSpacing(10);
        h->addWidget(icone(QStringLiteral("error_outline"), kRouge, 22, boite), 0, Qt::AlignTop);
        h->addWidget(label(texte(report.value(QStringLiteral("error"))), QStringLiteral("background: transparent;"),
                           QStringLiteral("texteErreurDiagnostic")),
                     1);
        liste->addWidget(boite);
    } else {
        liste->addWidget(nameWithBadges(report));
        liste->addWidget(diagSection(
            QStringLiteral("Compte"), QStringLiteral("badge"),
            {diagRow(QStringLiteral("WABA ID"), texte(report.value(QStringLiteral("wabaId")))),
             diagRow(QStringLiteral("Revue du compte"), texte(report.value(QStringLiteral("account_review_status")))),
             diagRow(QStringLiteral("Vérification entreprise"),
                     texte(report.value(QStringLiteral("voravoda_verification_status")))),
             diagRow(QStringLiteral("Namespace modèles"), texte(report.value(QStringLiteral("message_template_namespace"))))}));
        liste->addWidget(diagSection(QStringLiteral("Facturation Meta"), QStringLiteral("receipt"), {new BillingBlock(repo)}));
        const QVariant phone = report.value(QStringLiteral("phone"));
        if (phone.typeId() == QMetaType::QVariantMap)
            liste->addWidget(diagSection(QStringLiteral("Qualité du compte"), QStringLiteral("speed"), qualityRows(phone.toMap())));
        liste->addWidget(diagSection(QStringLiteral("Appels (Calling)"), QStringLiteral("call"), callingRows(report)));
    }
    liste->addWidget(noteGrise(
        QStringLiteral("Pour créer des modèles, « Revue du compte » doit être APPROVED et la WABA doit être celle de ton "
                       "vrai numéro (pas un numéro de test). Le token doit être un token « Système » admin."),
        QStringLiteral("noteFinale")));
    liste->addStretch(1);

    auto *zone = new QScrollArea;
    zone->setObjectName(QStringLiteral("zoneDiagnostic"));
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zone->setStyleSheet(QStringLiteral("QScrollArea#zoneDiagnostic, QScrollArea#zoneDiagnostic > QWidget#qt_scrollarea_viewport"
                                       " { background: %1; border: none; }")
                            .arg(fond));
    zone->setWidget(contenu);
    v->addWidget(zone, 1);
    return racine;
}

// ---- Billing ----

BillingBlock::BillingBlock(TemplateRepository repo, std::function<QCoro::Task<QVariantMap>()> facturation,
                           QWidget *parent)
    : QWidget(parent), repo_(std::move(repo))
{
    setObjectName(QStringLiteral("billingBlock"));
    colonne_ = new QVBoxLayout(this);
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(6);
    if (!facturation)
        facturation = [repo = repo_]() { return repo.billing(); };
    chargement_ = new ChargementFacturation(std::move(facturation), this);
    connect(chargement_, &ChargementFacturation::change, this, &BillingBlock::actualiser);
    actualiser();
}

bool BillingBlock::loading() const
{
    return chargement_->enChargement();
}

const std::optional<QString> &BillingBlock::error() const
{
    return chargement_->erreur();
}

const std::optional<QVariantMap> &BillingBlock::data() const
{
    return chargement_->reponse();
}

std::optional<double> BillingBlock::montant(const QVariant &valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return valeur.toDouble();
    default:
        return std::nullopt;
    }
}

QString BillingBlock::money(std::optional<double> amount, const QString &currency)
{
    if (!amount)
        return QStringLiteral("—");
    QString s = QString::number(*amount, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    if (!currency.isEmpty())
        s += QLatin1Char(' ') + currency;
    return s;
}

QStringList BillingBlock::textes() const
{
    QStringList out;
    for (QLabel *l : findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out.append(l->text());
    return out;
}

void BillingBlock::actualiser()
{
    while (QLayoutItem *item = colonne_->takeAt(0)) {
        delete item->widget();
        if (QLayout *l = item->layout())
            while (QLayoutItem *sous = l->takeAt(0)) {
                delete sous->widget();
                delete sous;
            }
        delete item;
    }
    if (chargement_->enChargement()) {
        colonne_->addWidget(new IndicateurProgression(18), 0, Qt::AlignLeft);
        return;
    }
    if (chargement_->erreur()) {
        colonne_->addWidget(noteGrise(*chargement_->erreur(), QStringLiteral("erreurFacturation")));
        return;
    }
    const QVariantMap data = chargement_->reponse().value_or(QVariantMap());
    const QVariant c = data.value(QStringLiteral("currency"));
    const QString devise = c.isNull() || !c.isValid() ? QString() : c.toString();
    const QVariantMap totals = carte(data.value(QStringLiteral("totals")));

    auto *tete = new QHBoxLayout;
    tete->setSpacing(8);
    tete->addWidget(label(money(montant(totals.value(QStringLiteral("cost"))), devise),
                          QStringLiteral("font-size: 24px; font-weight: 800; background: transparent;"),
                          QStringLiteral("coutTotal")));
    tete->addWidget(label(QStringLiteral("sur 30 jours"), QStringLiteral("color: %1;").arg(kGris.name())), 1,
                    Qt::AlignBottom);
    colonne_->addLayout(tete);
    const QVariant conv = totals.value(QStringLiteral("conversations"));
    colonne_->addWidget(label((conv.isNull() || !conv.isValid() ? QStringLiteral("0") : conv.toString()) +
                                  QStringLiteral(" unités facturées · moyenne ") +
                                  money(montant(totals.value(QStringLiteral("avgPerConversation"))), devise),
                              QStringLiteral("background: transparent;"), QStringLiteral("moyenneFacturation")));
    const QVariant parCategorie = data.value(QStringLiteral("byCategory"));
    if (parCategorie.typeId() == QMetaType::QVariantList)
        for (const QVariant &r : parCategorie.toList()) {
            if (r.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap ligne = r.toMap();
            auto *h = new QHBoxLayout;
            h->setSpacing(8);
            h->addWidget(label(libelleFacturation(ligne.value(QStringLiteral("category")).toString()),
                               QStringLiteral("background: transparent;"), QStringLiteral("categorieFacturation")),
                         1);
            const QVariant n = ligne.value(QStringLiteral("conversations"));
            h->addWidget(label(n.isNull() || !n.isValid() ? QStringLiteral("0") : n.toString(),
                               QStringLiteral("color: %1; background: transparent;").arg(kGris.name())));
            auto *cout = label(money(montant(ligne.value(QStringLiteral("cost"))), devise),
                               QStringLiteral("font-weight: 700; background: transparent;"));
            cout->setWordWrap(false);
            h->addWidget(cout);
            colonne_->addLayout(h);
        }
    const QVariant credit = data.value(QStringLiteral("credit"));
    if (credit.typeId() == QMetaType::QVariantMap) {
        const QVariantMap cr = credit.toMap();
        const QVariant entite = cr.value(QStringLiteral("legalEntityName"));
        colonne_->addWidget(label(QStringLiteral("Ligne de crédit ") +
                                      (entite.isNull() || !entite.isValid() ? QString() : entite.toString()) +
                                      QStringLiteral(" — solde ") + money(montant(cr.value(QStringLiteral("balance"))), devise) +
                                      QStringLiteral(" sur ") + money(montant(cr.value(QStringLiteral("maxBalance"))), devise),
                                  QStringLiteral("background: transparent;"), QStringLiteral("ligneCredit")));
    }
    colonne_->addWidget(noteGrise(QStringLiteral(
        "Montant estimé par Meta d'après votre usage réel. Les sommes déjà réglées, les factures et le solde restant dû ne "
        "sont exposés par aucune API WhatsApp : consultez-les dans le Gestionnaire d'entreprise › Facturation.")));
}

} // namespace kovra
