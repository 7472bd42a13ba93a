#include "ui/templates/modeles_predefinis_sheet.h"

#include "data/modele_partage_repository.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/common/texte_limite.h"
#include "ui/common/typo.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "ui/reminders/puces_relances.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");

QCoro::Task<QList<ModelePartage>> lireBibliotheque()
{
    const ModelePartageRepository repo;
    QCoro::Task<QList<ModelePartage>> lecture = repo.fetch();
    co_return co_await std::move(lecture);
}

// A card reacts to a click anywhere outside its button.
class CarteCliquable : public QFrame
{
public:
    explicit CarteCliquable(std::function<void()> surClic) : surClic_(std::move(surClic))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            surClic_();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> surClic_;
};

QLabel *texteSimple(const QString &texte, const QColor &couleur, qreal taille, int poids = -1)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), taille, poids));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleur)));
    return l;
}

// A plain function: g++ 12 miscompiles a lambda that captures a
// coroutine's parameters.
SheetBuilder constructeur(ServicesModelesPredefinis services)
{
    return [services](KovraSheet &) -> QWidget * { return new ModelesPredefinisSheet(services); };
}

} // namespace

QList<QPair<QString, QList<ModelePartage>>> parFamille(const QList<ModelePartage> &entrees, const QString &requete)
{
    const QString q = KovraSearchField::normalise(requete);
    QList<QPair<QString, QList<ModelePartage>>> groupes;
    for (const FamillePartage &famille : famillesPartage()) {
        QList<ModelePartage> pris;
        for (const ModelePartage &e : entrees) {
            if (e.famille == famille.cle
                && KovraSearchField::correspondNormalisee(q, {e.titre, e.usage, e.id, e.apercu()}))
                pris.append(e);
        }
        std::stable_sort(pris.begin(), pris.end(),
                         [](const ModelePartage &a, const ModelePartage &b) { return a.ordre < b.ordre; });
        if (!pris.isEmpty())
            groupes.append({famille.cle, pris});
    }
    return groupes;
}

ModelesPredefinisSheet::ModelesPredefinisSheet(ServicesModelesPredefinis services, QWidget *parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("modelesPredefinis"));
    if (!services_.lire)
        services_.lire = lireBibliotheque;
    if (!services_.ouvrirComposeur)
        services_.ouvrirComposeur = &OuvertureComposeur::ouvrir;

    const ThemeColors &c = KovraTheme::current();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(8);
    v->addWidget(new SheetHeader(QStringLiteral("Modèles prédéfinis")));
    auto *intro = texteSimple(QStringLiteral("Des modèles déjà approuvés, prêts à reprendre. Le texte reste modifiable ; "
                                             "le vôtre repartira en approbation chez Meta sous votre propre nom."),
                              c.onSurfaceVariant, 13.5);
    intro->setContentsMargins(20, 0, 20, 0);
    v->addWidget(intro);

    recherche_ = new KovraSearchField(
        [this](const QString &texte) {
            query_ = texte;
            redessiner();
        },
        QStringLiteral("Facture, rappel, relance…"), QMargins(16, 4, 16, 4));
    recherche_->setVisible(false);
    v->addWidget(recherche_);

    auto *corps = new QWidget;
    liste_ = new QVBoxLayout(corps);
    liste_->setContentsMargins(16, 4, 16, 8);
    liste_->setSpacing(8);
    defile_ = zoneDefilanteDeFeuille(corps);
    defile_->setMinimumHeight(320);
    v->addWidget(defile_, 1);

    redessiner();
    async::fireAndForget(charger(), kTag);
}

QCoro::Task<bool> ModelesPredefinisSheet::show(QWidget *contexte, ServicesModelesPredefinis services)
{
    SheetOptions options;
    // The close cross is the header's own (SheetHeader): a second one on the panel would double it.
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QCoro::Task<std::optional<QVariant>> ouverture = showKovraSheet(contexte, constructeur(std::move(services)), options);
    const std::optional<QVariant> valeur = co_await std::move(ouverture);
    co_return valeur && valeur->toBool();
}

QCoro::Task<void> ModelesPredefinisSheet::charger()
{
    QPointer<ModelesPredefinisSheet> self(this);
    QList<ModelePartage> lues;
    bool lu = false;
    try {
        QCoro::Task<QList<ModelePartage>> lecture = services_.lire();
        lues = co_await std::move(lecture);
        lu = true;
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("bibliothèque de modèles illisible"), QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    if (lu)
        items_ = std::move(lues);
    loading_ = false;
    redessiner();
}

void ModelesPredefinisSheet::basculer(const QString &id)
{
    ouvert_ = ouvert_ == id ? std::nullopt : std::optional<QString>(id);
    redessiner();
}

QCoro::Task<void> ModelesPredefinisSheet::reprendre(ModelePartage entree)
{
    QPointer<ModelesPredefinisSheet> self(this);
    QCoro::Task<bool> composeur = services_.ouvrirComposeur(this, std::nullopt, entree.modele());
    const bool cree = co_await std::move(composeur);
    if (!cree || !self)
        co_return;
    if (KovraSheet *sheet = KovraSheet::de(self))
        sheet->fermer(true);
}

void ModelesPredefinisSheet::redessiner()
{
    while (QLayoutItem *item = liste_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once (a search of the children no longer
            // finds it); deleted once the event that removed it is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    recherche_->setVisible(items_.size() > 5);
    if (loading_) {
        auto *anneau = new IndicateurProgression(28);
        anneau->setObjectName(QStringLiteral("chargementBibliotheque"));
        liste_->addWidget(anneau, 0, Qt::AlignHCenter);
        liste_->addStretch(1);
        return;
    }
    const auto groupes = parFamille(items_, query_);
    if (groupes.isEmpty()) {
        liste_->addWidget(vide());
        liste_->addStretch(1);
        return;
    }
    const ThemeColors &c = KovraTheme::current();
    for (const auto &[famille, entrees] : groupes) {
        auto *titre = texteSimple(libelleFamille(famille).toUpper(), c.onSurfaceVariant, 11.5, QFont::DemiBold);
        titre->setObjectName(QStringLiteral("famille_") + famille);
        titre->setContentsMargins(4, 8, 0, 0);
        liste_->addWidget(titre);
        for (const ModelePartage &e : entrees)
            liste_->addWidget(carte(e, ouvert_ == e.id));
    }
    liste_->addStretch(1);
}

QWidget *ModelesPredefinisSheet::vide() const
{
    const ThemeColors &c = KovraTheme::current();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("bibliothequeVide"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(24, 32, 24, 32);
    v->setSpacing(10);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("library_books"), 44, c.onSurfaceVariant, devicePixelRatioF()));
    v->addWidget(icone, 0, Qt::AlignHCenter);
    const QString texte = query_.trimmed().isEmpty()
                              ? QStringLiteral("La bibliothèque est vide pour l'instant.\n\nLes modèles proposés y "
                                               "apparaîtront dès que la maison mère en aura mis à disposition.")
                              : QStringLiteral("Aucun modèle ne correspond à cette recherche.");
    auto *l = texteSimple(texte, c.onSurfaceVariant, 14);
    l->setObjectName(QStringLiteral("texteVide"));
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    return w;
}

QWidget *ModelesPredefinisSheet::carte(const ModelePartage &e, bool ouverte)
{
    const ThemeColors &c = KovraTheme::current();
    const QString id = e.id;
    auto *carte = new CarteCliquable([this, id] { basculer(id); });
    carte->setObjectName(QStringLiteral("carteModele"));
    carte->setProperty("entree", e.id);
    carte->setProperty("ouverte", ouverte);
    carte->setStyleSheet(QStringLiteral("QFrame#carteModele { background: %1; border: 1px solid %2; "
                                        "border-radius: 12px; }")
                             .arg(KovraTheme::css(c.surface),
                                  KovraTheme::css(ouverte ? c.primary : c.divider)));
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(14, 12, 12, 12);
    v->setSpacing(8);

    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *titre = texteSimple(e.titre, c.onSurface, 15, QFont::DemiBold);
    titre->setObjectName(QStringLiteral("titreCarte"));
    textes->addWidget(titre);
    auto *usage = new TexteLimite(e.usage.isEmpty() ? e.apercu() : e.usage, ouverte ? 8 : 4);
    usage->setObjectName(QStringLiteral("usageCarte"));
    usage->setTaillePixels(13);
    textes->addWidget(usage);
    ligne->addLayout(textes, 1);
    auto *fleche = new QLabel;
    fleche->setPixmap(Icones::pixmap(ouverte ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"),
                                     24, c.onSurfaceVariant, devicePixelRatioF()));
    ligne->addWidget(fleche, 0, Qt::AlignTop);
    v->addLayout(ligne);

    if (!ouverte)
        return carte;

    const WhatsAppTemplate modele = e.modele();
    auto *panneau = new QFrame;
    panneau->setObjectName(QStringLiteral("contenuModele"));
    panneau->setStyleSheet(QStringLiteral("QFrame#contenuModele { background: %1; border-radius: 10px; }")
                               .arg(KovraTheme::css(c.inputFill)));
    auto *p = new QVBoxLayout(panneau);
    p->setContentsMargins(12, 10, 12, 10);
    p->setSpacing(6);
    if (const auto entete = modele.headerText())
        p->addWidget(texteSimple(*entete, c.onSurface, 14, QFont::Bold));
    auto *corps = texteSimple(modele.bodyText(), c.onSurface, 14);
    corps->setObjectName(QStringLiteral("corpsModele"));
    p->addWidget(corps);
    if (const auto pied = modele.footerText(); pied && !pied->isEmpty())
        p->addWidget(texteSimple(*pied, c.onSurfaceVariant, 12.5));
    const QStringList boutons = modele.buttonLabels();
    if (!boutons.isEmpty()) {
        auto *zone = new QWidget;
        auto *flux = new FluxPuces(zone, 6);
        for (const QString &b : boutons) {
            auto *puce = new QLabel(b);
            puce->setObjectName(QStringLiteral("puceBouton"));
            puce->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 13px; padding: 3px 10px; "
                                               "color: %2; }")
                                    .arg(KovraTheme::css(c.outline), KovraTheme::css(c.primary)));
            flux->addWidget(puce);
        }
        p->addWidget(zone);
    }
    v->addWidget(panneau);

    auto *pied = new QHBoxLayout;
    auto *meta = texteSimple(e.categorie + QStringLiteral(" · ") + e.langue, c.onSurfaceVariant, 12);
    meta->setObjectName(QStringLiteral("categorieLangue"));
    pied->addWidget(meta, 1);
    auto *creer = new QPushButton(QStringLiteral("Créer comme celui-ci"));
    creer->setObjectName(QStringLiteral("creerCommeCeluiCi"));
    creer->setProperty("kovraRole", QStringLiteral("raised"));
    creer->setCursor(Qt::PointingHandCursor);
    connect(creer, &QPushButton::clicked, this, [this, e] { async::fireAndForget(reprendre(e), kTag); });
    pied->addWidget(creer);
    v->addLayout(pied);
    return carte;
}

} // namespace kovra
