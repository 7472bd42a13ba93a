#include "ui/contacts/villes_sans_affectation_screen.h"

#include "data/callable_client.h"
#include "data/city_repository.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("VILLES");

QString texteDe(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return v.isNull() ? QString() : v.toString();
}

int nombreDe(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? int(d) : 0;
}

std::optional<QString> suiteDe(const QVariantMap &reponse)
{
    const QVariant v = reponse.value(QStringLiteral("suite"));
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    const QString s = v.toString();
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

} // namespace

// ---------------------------------------------------------------- Record

FicheSansVille FicheSansVille::fromMap(const QVariantMap &m)
{
    return {texteDe(m, QStringLiteral("id")), texteDe(m, QStringLiteral("nom")), texteDe(m, QStringLiteral("entreprise")),
            texteDe(m, QStringLiteral("numero"))};
}

QString FicheSansVille::titre() const
{
    if (!nom.trimmed().isEmpty())
        return nom;
    if (!entreprise.trimmed().isEmpty())
        return entreprise;
    return numero;
}

// ---------------------------------------------------------------- Model

void ModeleFichesSansVille::setFiches(const QList<FicheSansVille> &fiches, const QSet<QString> &cochees, bool pied,
                                      bool actif)
{
    if (fiches == fiches_ && pied == pied_) {
        cochees_ = cochees;
        actif_ = actif;
        if (!fiches_.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(fiches_.size()) - 1));
        return;
    }
    beginResetModel();
    fiches_ = fiches;
    cochees_ = cochees;
    pied_ = pied;
    actif_ = actif;
    endResetModel();
}

int ModeleFichesSansVille::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fiches_.size()) + (pied_ ? 1 : 0);
}

QVariant ModeleFichesSansVille::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() > fiches_.size())
        return {};
    const bool pied = index.row() == fiches_.size();
    if (role == PiedRole)
        return pied;
    if (pied)
        return {};
    const FicheSansVille &f = fiches_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return f.titre();
    case IdRole:
        return f.id;
    case CocheeRole:
        return cochees_.contains(f.id);
    default:
        return {};
    }
}

// ---------------------------------------------------------------- Row

QSize DelegueFicheSansVille::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 60);
}

void DelegueFicheSansVille::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleFichesSansVille *>(index.model());
    if (!m || index.row() >= m->fiches().size())
        return;
    const FicheSansVille &f = m->fiches().at(index.row());
    const ThemeColors &th = KovraTheme::current();
    const QRect r = option.rect;
    const bool cochee = m->estCochee(f.id);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver && m->actif())
        p->fillRect(r, th.dark ? QColor(0x20, 0x26, 0x2B) : QColor(0xF5, 0xF6, 0xF7));
    // The check box, in the accent colour when ticked, greyed while assigning.
    const QRectF boite(r.left() + 18, r.center().y() - 10, 20, 20);
    QColor accent = th.primary;
    QColor bord = th.onSurfaceVariant;
    if (!m->actif()) {
        accent.setAlphaF(0.4f);
        bord.setAlphaF(0.4f);
    }
    if (cochee) {
        p->setPen(Qt::NoPen);
        p->setBrush(accent);
        p->drawRoundedRect(boite, 3, 3);
        Icones::dessiner(*p, boite.adjusted(2, 2, -2, -2), QStringLiteral("check"), th.onPrimary);
    } else {
        p->setPen(QPen(bord, 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(boite.adjusted(1, 1, -1, -1), 3, 3);
    }
    const int gauche = r.left() + 56;
    const int largeur = std::max(0, r.right() - 16 - gauche);
    QFont fo = option.font;
    fo.setPixelSize(15);
    fo.setWeight(QFont::DemiBold);
    p->setFont(fo);
    p->setPen(th.onSurface);
    p->drawText(QRect(gauche, r.top() + 10, largeur, 20), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(f.titre(), Qt::ElideRight, largeur));
    QStringList bas;
    if (!f.entreprise.trimmed().isEmpty())
        bas << f.entreprise;
    bas << f.numero;
    fo.setPixelSize(12);
    fo.setWeight(QFont::Normal);
    p->setFont(fo);
    p->setPen(th.onSurfaceVariant);
    p->drawText(QRect(gauche, r.top() + 32, largeur, 18), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(bas.join(QStringLiteral(" · ")), Qt::ElideRight, largeur));
    p->setPen(th.divider);
    p->drawLine(QPoint(gauche, r.bottom()), QPoint(r.right(), r.bottom()));
    p->restore();
}

// ---------------------------------------------------------------- Screen

VillesSansAffectationScreen::VillesSansAffectationScreen(VillesSansAffectationTimings timings, QWidget *parent)
    : QWidget(parent), timings_(timings)
{
    setObjectName(QStringLiteral("villesSansAffectationScreen"));
    if (AuthController *auth = ContexteSession::instance().auth(); auth && auth->user())
        tenantId_ = auth->user()->tenantId();
    reessai_.setSingleShot(true);
    connect(&reessai_, &QTimer::timeout, this, [this] {
        enPause_ = false;
        verifierFin();
    });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new KovraAppBar(QStringLiteral("Clients sans succursale"));
    bar_->setRetour(true);
    toutRien_ = new QPushButton(QStringLiteral("Tout"));
    toutRien_->setObjectName(QStringLiteral("toutRien"));
    // Over the title bar's colour, in light as in dark.
    toutRien_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                            " font-weight: 600; padding: 6px 14px; }"
                                            "QPushButton:disabled { color: rgba(255, 255, 255, 0.5); }"));
    toutRien_->setCursor(Qt::PointingHandCursor);
    connect(toutRien_, &QPushButton::clicked, this, &VillesSansAffectationScreen::toutOuRien);
    bar_->setActions({toutRien_});
    col->addWidget(bar_);

    auto *haut = new QVBoxLayout;
    haut->setContentsMargins(16, 12, 16, 8);
    haut->setSpacing(6);
    auto *libelle = new QLabel(QStringLiteral("Rattacher à la succursale"));
    libelle->setProperty("kovraRole", QStringLiteral("emptyText"));
    haut->addWidget(libelle);
    choix_ = new QComboBox;
    choix_->setObjectName(QStringLiteral("choixSuccursale"));
    choix_->setMinimumHeight(40);
    choix_->setPlaceholderText(QStringLiteral("Choisir une succursale"));
    connect(choix_, &QComboBox::activated, this,
            [this](int i) { choisirSuccursale(choix_->itemData(i).toString()); });
    haut->addWidget(choix_);
    auto *ligneEtat = new QHBoxLayout;
    ligneEtat->setSpacing(8);
    etat_ = new QLabel;
    etat_->setObjectName(QStringLiteral("ligneEtat"));
    etat_->setProperty("kovraRole", QStringLiteral("emptyText"));
    etat_->setWordWrap(true);
    ligneEtat->addWidget(etat_, 1);
    anneau_ = new IndicateurProgression(14);
    ligneEtat->addWidget(anneau_);
    haut->addLayout(ligneEtat);
    messageLabel_ = new QLabel;
    messageLabel_->setObjectName(QStringLiteral("messageEchec"));
    messageLabel_->setWordWrap(true);
    messageLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::kProgress)));
    haut->addWidget(messageLabel_);
    col->addLayout(haut);
    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setFixedHeight(1);
    trait->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(KovraTheme::css(KovraTheme::current().divider)));
    col->addWidget(trait);

    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    modele_ = new ModeleFichesSansVille(this);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeFiches"));
    vue_->setModel(modele_);
    vue_->setItemDelegate(new DelegueFicheSansVille(vue_));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setFocusPolicy(Qt::NoFocus);
    vue_->setMouseTracking(true);
    vue_->setUniformItemSizes(true);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vue_->viewport()->installEventFilter(this);
    connect(vue_->verticalScrollBar(), &QScrollBar::valueChanged, this, &VillesSansAffectationScreen::verifierFin);
    connect(vue_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &VillesSansAffectationScreen::verifierFin);
    pile_->addWidget(vue_);
    vide_ = new QLabel(QStringLiteral("Toutes les fiches portent une succursale."));
    vide_->setObjectName(QStringLiteral("toutesRattachees"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    vide_->setProperty("kovraRole", QStringLiteral("emptyText"));
    pile_->addWidget(vide_);
    col->addWidget(corps, 1);

    auto *bas = new QVBoxLayout;
    bas->setContentsMargins(16, 8, 16, 16);
    bas->setSpacing(8);
    barre_ = new QProgressBar;
    barre_->setObjectName(QStringLiteral("barreAffectation"));
    barre_->setRange(0, 0);
    barre_->setTextVisible(false);
    barre_->setFixedHeight(4);
    bas->addWidget(barre_);
    progression_ = new QLabel;
    progression_->setObjectName(QStringLiteral("ligneProgression"));
    progression_->setProperty("kovraRole", QStringLiteral("emptyText"));
    bas->addWidget(progression_);
    boutons_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *boutons = boutons_;
    boutons->setSpacing(12);
    coches_ = new QPushButton(Icones::icone(QStringLiteral("check"), Qt::white), QString());
    coches_->setObjectName(QStringLiteral("affecterCoches"));
    coches_->setProperty("kovraRole", QStringLiteral("raised"));
    coches_->setMinimumHeight(40);
    connect(coches_, &QPushButton::clicked, this, [this] { async::fireAndForget(affecterCoches(), kTag); });
    boutons->addWidget(coches_, 1);
    tout_ = new QPushButton(Icones::icone(QStringLiteral("done_all")), QStringLiteral("Affecter TOUTES les fiches sans ville"));
    tout_->setObjectName(QStringLiteral("affecterTout"));
    tout_->setProperty("kovraRole", QStringLiteral("outlined"));
    tout_->setMinimumHeight(40);
    connect(tout_, &QPushButton::clicked, this, [this] { async::fireAndForget(affecterTout(), kTag); });
    boutons->addWidget(tout_, 1);
    bas->addLayout(boutons);
    col->addLayout(bas);

    actualiser();
    async::fireAndForget(demarrer(), kTag);
}

QCoro::Task<void> VillesSansAffectationScreen::demarrer()
{
    QPointer<VillesSansAffectationScreen> moi(this);
    if (tenantId_.isEmpty())
        co_return;
    QList<City> villes;
    bool lues = false;
    try {
        CityRepository depot(tenantId_);
        auto lecture = depot.fetch();
        villes = co_await std::move(lecture);
        lues = true;
    } catch (...) {
        log::failure(kTag, QStringLiteral("lecture des succursales"), messageErreur(std::current_exception()));
    }
    if (!moi)
        co_return;
    if (lues) {
        succursales_ = villes;
        if (succursales_.size() == 1)
            succursale_ = succursales_.first().cityId;
        actualiser();
    }
    auto page = pageSuivante();
    co_await std::move(page);
}

void VillesSansAffectationScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Side by side while both long labels fit, one above the other below.
    boutons_->setDirection(width() < 640 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void VillesSansAffectationScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    verifierFin();
}

// The last row stands for the rest of the scan: once it is in view, the next
// page is asked for.
void VillesSansAffectationScreen::verifierFin()
{
    if (termine_ || chargement_ || enPause_ || !modele_->aUnPied() || !isVisible())
        return;
    const QRect fin = vue_->visualRect(modele_->index(int(fiches_.size())));
    if (fin.isValid() && fin.intersects(vue_->viewport()->rect()))
        async::fireAndForget(pageSuivante(), kTag);
}

QCoro::Task<void> VillesSansAffectationScreen::pageSuivante()
{
    if (chargement_ || termine_)
        co_return;
    QPointer<VillesSansAffectationScreen> moi(this);
    chargement_ = true;
    message_.clear();
    actualiser();
    bool encore = true;
    while (encore) {
        encore = false;
        QVariantMap envoi;
        if (curseur_)
            envoi.insert(QStringLiteral("apres"), *curseur_);
        ++pagesDemandees_;
        std::exception_ptr echec;
        QVariantMap reponse;
        try {
            CallableClient client;
            auto appel = client.call(QStringLiteral("clientsSansVille"), envoi);
            reponse = co_await std::move(appel);
        } catch (...) {
            echec = std::current_exception();
        }
        if (!moi)
            co_return;
        if (echec) {
            chargement_ = false;
            message_ = messageErreur(echec);
            // Asked again after a pause while the list's end stays in view.
            enPause_ = true;
            reessai_.start(timings_.reessaiMs);
            actualiser();
            co_return;
        }
        int nouvelles = 0;
        for (const QVariant &v : reponse.value(QStringLiteral("fiches")).toList()) {
            if (v.typeId() != QMetaType::QVariantMap)
                continue;
            fiches_.append(FicheSansVille::fromMap(v.toMap()));
            ++nouvelles;
        }
        parcourues_ += nombreDe(reponse.value(QStringLiteral("vues")));
        curseur_ = suiteDe(reponse);
        termine_ = !curseur_.has_value();
        // A page that brought nothing is followed at once by the next one.
        encore = !termine_ && nouvelles == 0;
        actualiser();
    }
    chargement_ = false;
    actualiser();
}

QString VillesSansAffectationScreen::nomDe(const QString &cityId) const
{
    for (const City &c : succursales_)
        if (c.cityId == cityId)
            return c.name;
    return cityId;
}

void VillesSansAffectationScreen::choisirSuccursale(const QString &cityId)
{
    if (affectation_)
        return;
    succursale_ = cityId.isEmpty() ? std::nullopt : std::optional<QString>(cityId);
    actualiser();
}

void VillesSansAffectationScreen::basculer(const QString &id)
{
    if (affectation_)
        return;
    if (cochees_.contains(id))
        cochees_.remove(id);
    else
        cochees_.insert(id);
    actualiser();
}

void VillesSansAffectationScreen::toutOuRien()
{
    if (affectation_)
        return;
    if (texteToutRien() == QLatin1String("Rien")) {
        cochees_.clear();
    } else {
        cochees_.clear();
        for (const FicheSansVille &f : fiches_)
            cochees_.insert(f.id);
    }
    actualiser();
}

QCoro::Task<void> VillesSansAffectationScreen::affecterTout()
{
    if (!succursale_ || affectation_)
        co_return;
    QPointer<VillesSansAffectationScreen> moi(this);
    const QString city = *succursale_;
    const QString nom = nomDe(city);
    auto question = confirmer(
        QPointer<QWidget>(this), QStringLiteral("Affecter TOUTES les fiches sans succursale à « %1 » ?").arg(nom),
        QStringLiteral("Cela concerne aussi celles que cet écran n'a pas encore affichées. L'opération avance par pages "
                       "et peut prendre un moment ; elle se relance sans danger si elle est interrompue."),
        QStringLiteral("Affecter"), false);
    const bool oui = co_await std::move(question);
    if (!oui || !moi || affectation_)
        co_return;
    affectation_ = true;
    rattachees_ = 0;
    message_.clear();
    actualiser();
    std::optional<QString> suite;
    try {
        do {
            QVariantMap envoi{{QStringLiteral("city"), city}, {QStringLiteral("tous"), true}};
            if (suite)
                envoi.insert(QStringLiteral("apres"), *suite);
            CallableClient client;
            auto appel = client.call(QStringLiteral("affecterVilleEnMasse"), envoi);
            const QVariantMap reponse = co_await std::move(appel);
            if (!moi)
                co_return;
            rattachees_ += nombreDe(reponse.value(QStringLiteral("faits")));
            suite = suiteDe(reponse);
            actualiser();
        } while (suite);
    } catch (...) {
        if (!moi)
            co_return;
        affectation_ = false;
        message_ = QStringLiteral("Interrompu après %1 fiche(s) : %2").arg(rattachees_).arg(messageErreur(std::current_exception()));
        actualiser();
        co_return;
    }
    fiches_.clear();
    cochees_.clear();
    curseur_.reset();
    termine_ = true;
    parcourues_ = 0;
    affectation_ = false;
    actualiser();
    MessagerAuPremierPlan::afficher(
        this, BarreMessage::succes(QStringLiteral("%1 fiche(s) rattachée(s) à « %2 ».").arg(rattachees_).arg(nom)));
}

QCoro::Task<void> VillesSansAffectationScreen::affecterCoches()
{
    if (!succursale_ || cochees_.isEmpty() || affectation_)
        co_return;
    QPointer<VillesSansAffectationScreen> moi(this);
    const QString city = *succursale_;
    const QString nom = nomDe(city);
    const QSet<QString> cochees = cochees_;
    auto question = confirmer(QPointer<QWidget>(this),
                              QStringLiteral("Affecter %1 fiche(s) à « %2 » ?").arg(cochees.size()).arg(nom),
                              QStringLiteral("Elles cesseront d'être visibles de tout le monde et rejoindront cette "
                                             "succursale."),
                              QStringLiteral("Affecter"), false);
    const bool oui = co_await std::move(question);
    if (!oui || !moi || affectation_)
        co_return;
    affectation_ = true;
    message_.clear();
    actualiser();
    // The server gets the ticked records in the order they are listed.
    QStringList ids;
    for (const FicheSansVille &f : fiches_)
        if (cochees.contains(f.id))
            ids.append(f.id);
    int faits = 0;
    try {
        CallableClient client;
        auto appel = client.call(QStringLiteral("affecterVilleEnMasse"),
                                 {{QStringLiteral("city"), city}, {QStringLiteral("ids"), ids}});
        const QVariantMap reponse = co_await std::move(appel);
        faits = nombreDe(reponse.value(QStringLiteral("faits")));
    } catch (...) {
        if (!moi)
            co_return;
        affectation_ = false;
        message_ = messageErreur(std::current_exception());
        actualiser();
        co_return;
    }
    if (!moi)
        co_return;
    QList<FicheSansVille> restantes;
    for (const FicheSansVille &f : fiches_)
        if (!cochees.contains(f.id))
            restantes.append(f);
    fiches_ = restantes;
    cochees_.clear();
    affectation_ = false;
    actualiser();
    MessagerAuPremierPlan::afficher(
        this, BarreMessage::succes(QStringLiteral("%1 fiche(s) rattachée(s) à « %2 ».").arg(faits).arg(nom)));
}

// ---------------------------------------------------------------- Drawing

QString VillesSansAffectationScreen::ligneEtat() const
{
    if (fiches_.isEmpty() && termine_)
        return QStringLiteral("Aucune fiche sans succursale.");
    QString out = QStringLiteral("%1 fiche(s) sans succursale").arg(fiches_.size());
    if (!termine_)
        out += QStringLiteral(" — %1 fiche(s) parcourue(s)").arg(parcourues_);
    if (!cochees_.isEmpty())
        out += QStringLiteral(" · %1 cochée(s)").arg(cochees_.size());
    return out;
}

QString VillesSansAffectationScreen::ligneProgression() const
{
    return rattachees_ < 1 ? QStringLiteral("Affectation en cours…")
                           : QStringLiteral("%1 fiche(s) rattachée(s)…").arg(rattachees_);
}

QString VillesSansAffectationScreen::texteBoutonCoches() const
{
    return cochees_.isEmpty() ? QStringLiteral("Affecter les cochées")
                              : QStringLiteral("Affecter les %1 cochées").arg(cochees_.size());
}

QString VillesSansAffectationScreen::texteToutRien() const
{
    if (fiches_.isEmpty())
        return QStringLiteral("Tout");
    for (const FicheSansVille &f : fiches_)
        if (!cochees_.contains(f.id))
            return QStringLiteral("Tout");
    return QStringLiteral("Rien");
}

void VillesSansAffectationScreen::actualiser()
{
    toutRien_->setVisible(!fiches_.isEmpty());
    toutRien_->setText(texteToutRien());
    toutRien_->setEnabled(!affectation_);

    const QString choisi = succursale_.value_or(QString());
    QStringList actuels;
    for (int i = 0; i < choix_->count(); ++i)
        actuels << choix_->itemData(i).toString();
    QStringList voulus;
    for (const City &c : succursales_)
        voulus << c.cityId;
    if (actuels != voulus) {
        choix_->clear();
        for (const City &c : succursales_)
            choix_->addItem(c.name, c.cityId);
    }
    choix_->setCurrentIndex(choix_->findData(choisi));
    choix_->setEnabled(!affectation_ && !succursales_.isEmpty());

    etat_->setText(ligneEtat());
    anneau_->setVisible(chargement_);
    messageLabel_->setText(message_);
    messageLabel_->setVisible(!message_.isEmpty());

    modele_->setFiches(fiches_, cochees_, !termine_, !affectation_);
    pile_->setCurrentIndex(fiches_.isEmpty() && termine_ ? 1 : 0);
    if (modele_->aUnPied() && !vue_->indexWidget(modele_->index(int(fiches_.size())))) {
        auto *anneau = new QWidget;
        auto *l = new QHBoxLayout(anneau);
        l->setContentsMargins(0, 8, 0, 8);
        l->addWidget(new IndicateurProgression(22), 0, Qt::AlignCenter);
        vue_->setIndexWidget(modele_->index(int(fiches_.size())), anneau);
    }

    barre_->setVisible(affectation_);
    progression_->setVisible(affectation_);
    progression_->setText(ligneProgression());
    coches_->setText(texteBoutonCoches());
    coches_->setEnabled(succursale_.has_value() && !cochees_.isEmpty() && !affectation_);
    tout_->setEnabled(succursale_.has_value() && !affectation_);
    QMetaObject::invokeMethod(this, &VillesSansAffectationScreen::verifierFin, Qt::QueuedConnection);
}

bool VillesSansAffectationScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vue_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex index = vue_->indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && index.isValid() && index.row() < fiches_.size())
            basculer(fiches_.at(index.row()).id);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kovra
