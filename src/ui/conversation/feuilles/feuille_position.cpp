#include "ui/conversation/feuilles/feuille_position.h"

#include "theme/kovra_theme.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("POSITION");
// The map service's short links: its link shortener and its mobile app's.
const char *const kHotesRaccourcis[] = {"goo.gl/maps", "maps.app.goo.gl"};

SheetBuilder constructeur(ServicesPosition services, std::shared_ptr<std::optional<PositionPartagee>> resultat)
{
    return [services, resultat](KovraSheet &sheet) -> QWidget * {
        return new EnvoyerPositionSheet(
            [&sheet, resultat](PositionPartagee p) {
                *resultat = std::move(p);
                sheet.fermer(true);
            },
            services);
    };
}

QCoro::Task<ResultatPosition> demanderAuPoste()
{
    QCoro::Task<ResultatPosition> lecture = PositionAppareil::instance().demander();
    const ResultatPosition r = co_await std::move(lecture);
    co_return r;
}

} // namespace

std::optional<std::pair<double, double>> coordonneesDe(const QString &texte)
{
    static const QRegularExpression paire(QStringLiteral("(-?\\d{1,3}\\.\\d{3,})\\s*,\\s*(-?\\d{1,3}\\.\\d{3,})"));
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = paire.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const double lat = m.captured(1).toDouble();
    const double lng = m.captured(2).toDouble();
    if (lat < -90 || lat > 90 || lng < -180 || lng > 180)
        return std::nullopt;
    return std::make_pair(lat, lng);
}

bool estUnLienRaccourci(const QString &texte)
{
    for (const char *hote : kHotesRaccourcis)
        if (texte.contains(QLatin1String(hote), Qt::CaseInsensitive))
            return true;
    return false;
}

ServicesPosition ServicesPosition::parDefaut()
{
    ServicesPosition s;
    s.demander = demanderAuPoste;
    s.ouvrirReglages = [](EtatPosition e) { return PositionAppareil::instance().ouvrirReglages(e); };
    return s;
}

EnvoyerPositionSheet::EnvoyerPositionSheet(std::function<void(PositionPartagee)> surChoix, ServicesPosition services,
                                           QWidget *parent)
    : QWidget(parent), surChoix_(std::move(surChoix)), services_(std::move(services))
{
    const ServicesPosition d = ServicesPosition::parDefaut();
    if (!services_.demander)
        services_.demander = d.demander;
    if (!services_.ouvrirReglages)
        services_.ouvrirReglages = d.ouvrirReglages;

    setObjectName(QStringLiteral("feuillePosition"));
    const ThemeColors &c = KovraTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    col->addWidget(new SheetHeader(QStringLiteral("Envoyer une position")));
    auto *corps = new QVBoxLayout;
    corps->setContentsMargins(20, 4, 20, 0);
    corps->setSpacing(10);

    maPosition_ = new QPushButton(Icones::icone(QStringLiteral("my_location"), c.primary),
                                  QStringLiteral("Envoyer ma position actuelle"), this);
    maPosition_->setObjectName(QStringLiteral("maPosition"));
    maPosition_->setProperty("kovraRole", QStringLiteral("outlined"));
    maPosition_->setMinimumHeight(44);
    maPosition_->setCursor(Qt::PointingHandCursor);
    auto *dansBouton = new QHBoxLayout(maPosition_);
    dansBouton->setContentsMargins(14, 0, 0, 0);
    attente_ = new IndicateurProgression(18, maPosition_);
    attente_->hide();
    dansBouton->addWidget(attente_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    dansBouton->addStretch(1);
    connect(maPosition_, &QPushButton::clicked, this, [this] { async::fireAndForget(maPosition(), kTag); });
    corps->addWidget(maPosition_);

    precision_ = new QLabel(this);
    precision_->setObjectName(QStringLiteral("precision"));
    precision_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    corps->addWidget(precision_);

    auto *aide = new QLabel(QStringLiteral("Ou un autre lieu — dans Google Maps : appui long sur le lieu → Partager → "
                                           "copier le lien. Collez-le ci-dessous."),
                            this);
    aide->setWordWrap(true);
    aide->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    corps->addWidget(aide);

    lien_ = new QLineEdit(this);
    lien_->setObjectName(QStringLiteral("lienCarte"));
    lien_->setClearButtonEnabled(true);
    DecorationChamp dLien(QStringLiteral("Lien Maps, ou « latitude, longitude »"));
    dLien.exemple = QStringLiteral("https://maps.google.com/?q=-4.3276,15.3136");
    corps->addWidget(decorationChamp(lien_, dLien));
    connect(lien_, &QLineEdit::textChanged, this, &EnvoyerPositionSheet::relire);

    erreur_ = new QLabel(this);
    erreur_->setObjectName(QStringLiteral("erreurPosition"));
    erreur_->setWordWrap(true);
    erreur_->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    corps->addWidget(erreur_);
    trouvees_ = new QLabel(this);
    trouvees_->setObjectName(QStringLiteral("coordonneesTrouvees"));
    corps->addWidget(trouvees_);

    nom_ = new QLineEdit(this);
    nom_->setObjectName(QStringLiteral("nomLieu"));
    DecorationChamp dNom(QStringLiteral("Nom du lieu"));
    dNom.exemple = QStringLiteral("Notre magasin de la Gombe");
    corps->addWidget(decorationChamp(nom_, dNom));
    adresse_ = new QLineEdit(this);
    adresse_->setObjectName(QStringLiteral("adresseLieu"));
    corps->addWidget(decorationChamp(adresse_, DecorationChamp(QStringLiteral("Adresse (facultative)"))));
    auto *legende = new QLabel(QStringLiteral("Le nom s'affiche sur la carte que reçoit le client."), this);
    legende->setWordWrap(true);
    legende->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(c.onSurfaceVariant.name()));
    corps->addWidget(legende);

    envoyer_ = new QPushButton(Icones::icone(QStringLiteral("place"), c.onPrimary), QStringLiteral("Envoyer la position"),
                               this);
    envoyer_->setObjectName(QStringLiteral("envoyerPosition"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setMinimumHeight(44);
    envoyer_->setCursor(Qt::PointingHandCursor);
    connect(envoyer_, &QPushButton::clicked, this, &EnvoyerPositionSheet::envoyer);
    corps->addSpacing(4);
    corps->addWidget(envoyer_);
    col->addLayout(corps);
    actualiser();
}

QCoro::Task<std::optional<PositionPartagee>> EnvoyerPositionSheet::show(QWidget *contexte, ServicesPosition services)
{
    auto resultat = std::make_shared<std::optional<PositionPartagee>>();
    SheetOptions o;
    o.closeButton = false;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, constructeur(std::move(services), resultat), o);
    const std::optional<QVariant> ferme = co_await std::move(feuille);
    if (!ferme)
        co_return std::nullopt;
    const std::optional<PositionPartagee> p = *resultat;
    co_return p;
}

QString EnvoyerPositionSheet::erreur() const
{
    return texteErreur_;
}

void EnvoyerPositionSheet::relire()
{
    const QString texte = lien_->text();
    coordonnees_ = coordonneesDe(texte);
    precisionM_.reset();
    if (!coordonnees_ && !texte.trimmed().isEmpty())
        texteErreur_ = estUnLienRaccourci(texte)
                           ? QStringLiteral("Ce lien est raccourci : ouvrez-le dans Maps, puis recopiez le lien complet "
                                            "de la barre d'adresse.")
                           : QStringLiteral("Aucune coordonnée là-dedans. Collez le lien Maps du lieu, ou tapez "
                                            "« latitude, longitude ».");
    else
        texteErreur_.clear();
    actualiser();
}

QCoro::Task<void> EnvoyerPositionSheet::maPosition()
{
    if (recherche_)
        co_return;
    recherche_ = true;
    texteErreur_.clear();
    actualiser();
    QPointer<EnvoyerPositionSheet> self(this);
    const std::function<bool(EtatPosition)> reglages = services_.ouvrirReglages;
    QCoro::Task<ResultatPosition> lecture = services_.demander();
    const ResultatPosition r = co_await std::move(lecture);
    if (!self)
        co_return;
    recherche_ = false;
    if (r.etat != EtatPosition::ok || !r.pos) {
        switch (r.etat) {
        case EtatPosition::service:
            texteErreur_ = QStringLiteral("La localisation de l'appareil est éteinte : allumez-la, puis réessayez.");
            break;
        case EtatPosition::refusee:
        case EtatPosition::bloquee:
            texteErreur_ = QStringLiteral("Kovra n'a pas l'autorisation de localisation (Réglages › Autorisations de "
                                          "l'appareil).");
            break;
        default:
            texteErreur_ = QStringLiteral("Position introuvable pour l'instant (pas de signal GPS). Réessayez à "
                                          "découvert.");
            break;
        }
        actualiser();
        if ((r.etat == EtatPosition::service || r.etat == EtatPosition::bloquee) && reglages)
            reglages(r.etat);
        co_return;
    }
    {
        const QSignalBlocker bloque(lien_);
        lien_->setText(nombreDeCarte(r.pos->latitude) + QStringLiteral(", ") + nombreDeCarte(r.pos->longitude));
    }
    coordonnees_ = std::make_pair(r.pos->latitude, r.pos->longitude);
    precisionM_ = r.pos->precisionM;
    actualiser();
    PositionPartagee p;
    p.latitude = r.pos->latitude;
    p.longitude = r.pos->longitude;
    if (surChoix_)
        surChoix_(p);
}

void EnvoyerPositionSheet::envoyer()
{
    if (!coordonnees_ || !surChoix_)
        return;
    PositionPartagee p;
    p.latitude = coordonnees_->first;
    p.longitude = coordonnees_->second;
    p.name = nom_->text().trimmed();
    p.address = adresse_->text().trimmed();
    surChoix_(p);
}

void EnvoyerPositionSheet::actualiser()
{
    maPosition_->setEnabled(!recherche_);
    maPosition_->setText(recherche_ ? QStringLiteral("Recherche de la position…")
                                    : QStringLiteral("Envoyer ma position actuelle"));
    maPosition_->setIcon(recherche_ ? QIcon()
                                    : Icones::icone(QStringLiteral("my_location"), KovraTheme::current().primary));
    attente_->setVisible(recherche_);
    precision_->setVisible(precisionM_.has_value());
    if (precisionM_)
        precision_->setText(QStringLiteral("Précision : environ %1 m").arg(qRound64(*precisionM_)));
    erreur_->setText(texteErreur_);
    erreur_->setVisible(!texteErreur_.isEmpty());
    trouvees_->setVisible(coordonnees_.has_value());
    if (coordonnees_)
        trouvees_->setText(QStringLiteral("<span style=\"color:#2E7D32\">✔</span> %1, %2")
                               .arg(nombreDeCarte(coordonnees_->first), nombreDeCarte(coordonnees_->second)));
    envoyer_->setEnabled(coordonnees_.has_value());
    Q_EMIT etatChange();
}

} // namespace kovra
