#include "ui/admin/journal_screen.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/texte_limite.h"
#include "ui/common/kovra_search_field.h"
#include "ui/reminders/puces_relances.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("JOURNAL");
constexpr qint64 kJourMs = 24LL * 3600 * 1000;
const QDate kPremierJour(2026, 1, 1);

const AideEcran kAideJournal{
    .titre = QStringLiteral("Le journal d'activité"),
    .introduction = QStringLiteral(
        "Le journal dit qui a fait quoi et quand dans l'entreprise : comptes et accès, ventes, caisse, stock, RH, "
        "comptabilité, tickets, clients, campagnes, réglages. Il est réservé à l'administrateur de l'entreprise."),
    .etapes = {{QStringLiteral("Choisir la période"),
                QStringLiteral("Les puces du haut : « Aujourd'hui », « Hier », « Cette semaine », « Ce mois », « Mois "
                               "dernier », ou « Entre deux dates » pour choisir les jours dans le calendrier.")},
               {QStringLiteral("Filtrer et chercher"),
                QStringLiteral("Les deux listes déroulantes gardent une famille d'actions (ventes, caisse, comptes…) et "
                               "un résultat (abouties, refusées, en échec). La recherche trouve une personne, une "
                               "action ou un compte visé ; elle part un instant après la dernière touche.")},
               {QStringLiteral("Lire une action"),
                QStringLiteral("Les actions sont rangées sous le titre de leur jour, la plus récente en haut. Touchez "
                               "une ligne pour tout voir : qui, sur quoi, le résultat, le motif d'un refus et les "
                               "détails. « Charger plus » remonte le temps ; l'icône d'actualisation relit la période.")},
               {QStringLiteral("Demander à l'assistant"),
                QStringLiteral("L'assistant IA répond aussi à partir du journal (« qui a supprimé une vente hier ? »), "
                               "pour l'administrateur seulement.")}},
    .casTitre = QStringLiteral("Un cas concret"),
    .cas = {QStringLiteral("Le mot de passe d'un employé a été changé ce matin et personne ne sait par qui : gardez « "
                           "Aujourd'hui », tapez « mot de passe » dans la recherche. La ligne dit qui l'a fait, à "
                           "quelle heure et sur quel compte ; touchez-la pour le détail.")},
    .bonASavoir = {QStringLiteral("Une action « Refusée » est une tentative sans le droit nécessaire : elle n'a rien "
                                  "changé, mais elle est enregistrée."),
                   QStringLiteral("Le groupe OVREL peut lire le journal d'une entreprise cliente quand c'est nécessaire "
                                  "(« Autre entreprise ») ; ses interventions dans une entreprise sont marquées « "
                                  "(Groupe OVREL) »."),
                   QStringLiteral("Aucune entreprise ne voit jamais le journal d'une autre, ni à l'écran ni par "
                                  "l'assistant."),
                   QStringLiteral("Les actions restent 400 jours dans le journal.")},
};

QFont police(const QFont &base, qreal pixels, bool gras, bool italique = false)
{
    QFont f = base;
    f.setPixelSize(qRound(pixels));
    f.setWeight(gras ? QFont::DemiBold : QFont::Normal);
    f.setItalic(italique);
    return f;
}


constexpr int kMarge = 16;
constexpr int kColonneHeure = 56;

// Draws the journal's rows: the count line, the day titles and the entries
// (time, title coloured by result, second line on two lines at most).
class DelegueJournal : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Mise
    {
        QStringList titre;
        QStringList sousTitre;
        int hauteur = 0;
    };

    static Mise disposer(const LigneJournal &l, const QFont &base, int largeur)
    {
        Mise m;
        const int w = largeur - 2 * kMarge - kColonneHeure;
        const QFont ft = police(base, 14, true);
        const QFont fs = police(base, 12.5, false);
        m.titre = lignesCoupees(l.libelle(), ft, w, 2);
        m.sousTitre = lignesCoupees(JournalScreen::sousTitre(l), fs, w, 2);
        const int h = 10 + int(m.titre.size()) * QFontMetrics(ft).lineSpacing()
                      + (m.sousTitre.isEmpty() ? 0 : 3 + int(m.sousTitre.size()) * QFontMetrics(fs).lineSpacing()) + 10;
        m.hauteur = std::max(h, 52);
        return m;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *modele = static_cast<const ModeleJournal *>(index.model());
        const int largeur = option.widget ? option.widget->width() : 480;
        switch (modele->genre(index.row())) {
        case ModeleJournal::Genre::Entete:
            return {largeur, 34};
        case ModeleJournal::Genre::Jour:
            return {largeur, 38};
        case ModeleJournal::Genre::Suite:
            return {largeur, 60};
        case ModeleJournal::Genre::Fin:
            return {largeur, 20};
        case ModeleJournal::Genre::Entree:
            break;
        }
        const LigneJournal *l = modele->entree(index.row());
        return {largeur, l ? disposer(*l, option.font, largeur).hauteur : 52};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *modele = static_cast<const ModeleJournal *>(index.model());
        const ThemeColors &t = KovraTheme::current();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        switch (modele->genre(index.row())) {
        case ModeleJournal::Genre::Entete:
            p->setFont(police(option.font, 12.5, true));
            p->setPen(t.onSurfaceVariant);
            p->drawText(r.adjusted(kMarge, 0, -kMarge, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        index.data(Qt::DisplayRole).toString());
            break;
        case ModeleJournal::Genre::Jour: {
            const QRect bande = r.adjusted(kMarge - 6, 6, -kMarge + 6, -4);
            QColor fond = t.primary;
            fond.setAlphaF(t.dark ? 0.16 : 0.07);
            p->setPen(Qt::NoPen);
            p->setBrush(fond);
            p->drawRoundedRect(bande, 8, 8);
            p->setFont(police(option.font, 13, true));
            p->setPen(t.onSurface);
            p->drawText(bande.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        index.data(Qt::DisplayRole).toString());
            break;
        }
        case ModeleJournal::Genre::Entree:
            if (const LigneJournal *l = modele->entree(index.row()))
                peindreEntree(p, option, *l, t);
            break;
        case ModeleJournal::Genre::Suite:
        case ModeleJournal::Genre::Fin:
            break;
        }
        p->restore();
    }

private:
    static void peindreEntree(QPainter *p, const QStyleOptionViewItem &option, const LigneJournal &l, const ThemeColors &t)
    {
        const QRect r = option.rect;
        if (option.state.testFlag(QStyle::State_MouseOver)) {
            p->setPen(Qt::NoPen);
            p->setBrush(t.inputFill);
            p->drawRect(r);
        }
        const Mise m = disposer(l, option.font, r.width());
        const QFont fh = police(option.font, 13, true);
        p->setFont(fh);
        p->setPen(t.onSurface);
        p->drawText(QRect(r.left() + kMarge, r.top() + 10, kColonneHeure, QFontMetrics(fh).lineSpacing()),
                    Qt::AlignLeft | Qt::AlignVCenter, JournalScreen::heure(l.at()));
        const int x = r.left() + kMarge + kColonneHeure;
        const int w = r.width() - 2 * kMarge - kColonneHeure;
        int y = r.top() + 10;
        const QFont ft = police(option.font, 14, true);
        const QColor couleur = JournalScreen::couleurTitre(l.resultat());
        p->setFont(ft);
        p->setPen(couleur.isValid() ? couleur : t.onSurface);
        for (const QString &ligne : m.titre) {
            p->drawText(QRect(x, y, w, QFontMetrics(ft).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, ligne);
            y += QFontMetrics(ft).lineSpacing();
        }
        const QFont fs = police(option.font, 12.5, false);
        p->setFont(fs);
        p->setPen(t.onSurfaceVariant);
        y += 3;
        for (const QString &ligne : m.sousTitre) {
            p->drawText(QRect(x, y, w, QFontMetrics(fs).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, ligne);
            y += QFontMetrics(fs).lineSpacing();
        }
        p->setPen(t.divider);
        p->drawLine(x, r.bottom(), r.right() - kMarge, r.bottom());
    }
};

// Two lines per workspace of the chooser: its name over its identifier.
class DelegueEntreprise : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), 54};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &t = KovraTheme::current();
        const QRect r = option.rect.adjusted(12, 0, -12, 0);
        p->save();
        if (option.state.testFlag(QStyle::State_MouseOver)) {
            p->setPen(Qt::NoPen);
            p->setBrush(t.inputFill);
            p->drawRect(option.rect);
        }
        const QFont f1 = police(option.font, 14, true);
        const QFont f2 = police(option.font, 12, false);
        p->setFont(f1);
        p->setPen(t.onSurface);
        p->drawText(QRect(r.left(), r.top() + 8, r.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f1).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width()));
        p->setFont(f2);
        p->setPen(t.onSurfaceVariant);
        p->drawText(QRect(r.left(), r.top() + 29, r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f2).elidedText(index.data(Qt::UserRole).toString(), Qt::ElideRight, r.width()));
        p->setPen(t.divider);
        p->drawLine(r.left(), option.rect.bottom(), r.right(), option.rect.bottom());
        p->restore();
    }
};

QListView *listeSimple(const QString &nom)
{
    auto *l = new QListView;
    l->setObjectName(nom);
    l->setFrameShape(QFrame::NoFrame);
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setResizeMode(QListView::Adjust);
    l->setUniformItemSizes(false);
    l->setSelectionMode(QAbstractItemView::NoSelection);
    l->setMouseTracking(true);
    l->viewport()->setAttribute(Qt::WA_Hover);
    return l;
}

} // namespace

// --- services -----------------------------------------------------------------------------

ServicesJournal ServicesJournal::session()
{
    ServicesJournal s;
    s.utilisateur = []() -> std::optional<AppUser> {
        if (AuthController *auth = ContexteSession::instance().auth())
            return auth->user();
        return std::nullopt;
    };
    s.client = [] { return CallableClient(); };
    return s;
}

// --- model --------------------------------------------------------------------------------

void ModeleJournal::setLignes(const QList<LigneJournal> &lignes, qint64 suite)
{
    const bool ajout = !lignes_.isEmpty() && lignes.size() > lignes_.size() && !rangees_.isEmpty()
                       && std::equal(lignes_.cbegin(), lignes_.cend(), lignes.cbegin(),
                                     [](const LigneJournal &a, const LigneJournal &b) { return a.map() == b.map(); });
    if (!ajout) {
        beginResetModel();
        lignes_ = lignes;
        rangees_.clear();
        if (!lignes_.isEmpty()) {
            rangees_.append({Genre::Entete, -1});
            QString jour;
            for (int i = 0; i < lignes_.size(); ++i) {
                const QString d = JournalScreen::date(lignes_.at(i).at());
                if (i == 0 || d != jour)
                    rangees_.append({Genre::Jour, i});
                jour = d;
                rangees_.append({Genre::Entree, i});
            }
            rangees_.append({suite >= 1 ? Genre::Suite : Genre::Fin, -1});
        }
        entete_ = JournalScreen::entete(lignes_);
        endResetModel();
        return;
    }
    // More entries below the loaded ones: the rows above stay where they are,
    // so that the reading does not jump.
    const int dernier = int(rangees_.size()) - 1;
    beginRemoveRows({}, dernier, dernier);
    rangees_.removeLast();
    endRemoveRows();
    const int avant = int(lignes_.size());
    QList<Rangee> nouvelles;
    QString jour = JournalScreen::date(lignes_.last().at());
    for (int i = avant; i < lignes.size(); ++i) {
        const QString d = JournalScreen::date(lignes.at(i).at());
        if (d != jour)
            nouvelles.append({Genre::Jour, i});
        jour = d;
        nouvelles.append({Genre::Entree, i});
    }
    nouvelles.append({suite >= 1 ? Genre::Suite : Genre::Fin, -1});
    const int debut = int(rangees_.size());
    beginInsertRows({}, debut, debut + int(nouvelles.size()) - 1);
    lignes_ = lignes;
    rangees_.append(nouvelles);
    endInsertRows();
    entete_ = JournalScreen::entete(lignes_);
    Q_EMIT dataChanged(index(0), index(0));
}

ModeleJournal::Genre ModeleJournal::genre(int ligne) const
{
    return ligne >= 0 && ligne < rangees_.size() ? rangees_.at(ligne).genre : Genre::Fin;
}

const LigneJournal *ModeleJournal::entree(int ligne) const
{
    if (ligne < 0 || ligne >= rangees_.size() || rangees_.at(ligne).genre != Genre::Entree)
        return nullptr;
    return &lignes_.at(rangees_.at(ligne).index);
}

int ModeleJournal::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rangees_.size());
}

QVariant ModeleJournal::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rangees_.size())
        return {};
    const Rangee &r = rangees_.at(index.row());
    if (role == kRoleGenre)
        return int(r.genre);
    if (role == kRoleIndexLigne)
        return r.index;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (r.genre) {
    case Genre::Entete:
        return entete_;
    case Genre::Jour:
        return JournalScreen::date(lignes_.at(r.index).at());
    case Genre::Entree: {
        const LigneJournal &l = lignes_.at(r.index);
        return QString(JournalScreen::heure(l.at()) + QStringLiteral(" ") + l.libelle());
    }
    case Genre::Suite:
        return QStringLiteral("Charger plus");
    case Genre::Fin:
        return {};
    }
    return {};
}

// --- company chooser ----------------------------------------------------------------------

ChoixEntreprise::ChoixEntreprise(ServicesJournal services, QWidget *parent)
    : QDialog(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("choixEntreprise"));
    setWindowTitle(QStringLiteral("Autre entreprise"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(360);
    setMaximumWidth(520);
    const ThemeColors &t = KovraTheme::current();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 22, 24, 16);
    colonne->setSpacing(10);

    auto *titre = new QLabel(QStringLiteral("Autre entreprise"), this);
    titre->setObjectName(QStringLiteral("titreChoix"));
    titre->setFont(police(titre->font(), 20, true));
    colonne->addWidget(titre);

    champ_ = new QLineEdit(this);
    champ_->setObjectName(QStringLiteral("rechercheEntreprise"));
    champ_->setClearButtonEnabled(true);
    champ_->addAction(Icones::icone(QStringLiteral("search"), t.onSurfaceVariant), QLineEdit::LeadingPosition);
    DecorationChamp decoration;
    decoration.exemple = QStringLiteral("Début de l'identifiant");
    ChampDecore *decore = decorationChamp(champ_, decoration);
    decore->label()->hide();
    colonne->addWidget(decore);

    barre_ = new QProgressBar(this);
    barre_->setObjectName(QStringLiteral("barreChargement"));
    barre_->setRange(0, 0);
    barre_->setTextVisible(false);
    barre_->setFixedHeight(3);
    barre_->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                         "QProgressBar::chunk { background: %2; }")
                              .arg(KovraTheme::css(t.divider), KovraTheme::css(KovraTheme::kProgress)));
    // The bar keeps its room while hidden, so that the list does not jump.
    QSizePolicy sp = barre_->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    barre_->setSizePolicy(sp);
    barre_->hide();
    colonne->addWidget(barre_);

    modele_ = new QStandardItemModel(this);
    liste_ = listeSimple(QStringLiteral("listeEntreprises"));
    liste_->setModel(modele_);
    liste_->setItemDelegate(new DelegueEntreprise(liste_));
    liste_->setMinimumHeight(300);
    liste_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex &i) { choisirLigne(i.row()); });
    colonne->addWidget(liste_, 1);

    auto *pied = new QHBoxLayout;
    pied->addStretch(1);
    QPushButton *fermer = boutonPlein(this, QStringLiteral("Fermer"), t.primary, t.onPrimary);
    fermer->setObjectName(QStringLiteral("fermerChoix"));
    fermer->setAutoDefault(false);
    connect(fermer, &QPushButton::clicked, this, &QDialog::reject);
    pied->addWidget(fermer);
    colonne->addLayout(pied);

    connect(champ_, &QLineEdit::textChanged, this, [this] { planifier(); });
    planifier();
}

ChoixEntreprise::~ChoixEntreprise() = default;

void ChoixEntreprise::planifier()
{
    QPointer<ChoixEntreprise> self(this);
    minuterie_ = services_.horlogeEffective().apres(services_.delaiEntrepriseMs, [self] {
        if (self)
            async::fireAndForget(self->chercher(), kTag);
    });
}

void ChoixEntreprise::setChargement(bool enCours)
{
    chargement_ = enCours;
    barre_->setVisible(enCours);
}

QCoro::Task<void> ChoixEntreprise::chercher()
{
    QPointer<ChoixEntreprise> self(this);
    const quint64 generation = ++generation_;
    setChargement(true);
    const QString recherche = champ_->text().trimmed().toLower();
    std::optional<TenantParc> parc;
    std::exception_ptr echec;
    try {
        SuperAdminRepository depot(services_.client ? services_.client() : CallableClient());
        auto lecture = depot.listTenants(std::nullopt, recherche);
        parc = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    if (generation == generation_) {
        if (parc) {
            modele_->clear();
            for (const TenantSummary &s : parc->tenants()) {
                const QString nom = s.displayName().isEmpty() ? s.name() : s.displayName();
                auto *item = new QStandardItem(nom.isEmpty() ? s.id() : nom);
                item->setData(s.id(), Qt::UserRole);
                item->setData(nom, Qt::UserRole + 1);
                item->setEditable(false);
                modele_->appendRow(item);
            }
        }
        setChargement(false);
    }
    if (echec)
        co_await afficherErreur(self.data(), echec);
}

void ChoixEntreprise::choisirLigne(int ligne)
{
    if (ligne < 0 || ligne >= modele_->rowCount())
        return;
    const QModelIndex i = modele_->index(ligne, 0);
    choix_ = EntrepriseChoisie{i.data(Qt::UserRole).toString(), i.data(Qt::UserRole + 1).toString()};
    accept();
}

QCoro::Task<std::optional<EntrepriseChoisie>> ChoixEntreprise::choisir(QPointer<QWidget> contexte,
                                                                        ServicesJournal services)
{
    if (!contexte)
        co_return std::nullopt;
    // Kept until its choice is read (a dialog deleted on close could be gone by then).
    QPointer<ChoixEntreprise> dialogue = new ChoixEntreprise(std::move(services), contexte->window());
    montrerDialogue(dialogue, dialogue->champ());
    const int code = co_await attendreFermeture(dialogue.data());
    std::optional<EntrepriseChoisie> choix;
    if (dialogue) {
        if (code == QDialog::Accepted)
            choix = dialogue->choix();
        dialogue->deleteLater();
    }
    co_return choix;
}

// --- screen -------------------------------------------------------------------------------

const QList<JournalScreen::Periode> &JournalScreen::periodes()
{
    static const QList<Periode> l = {Periode::aujourdhui, Periode::hier,        Periode::semaine,
                                     Periode::mois,       Periode::moisDernier, Periode::entre};
    return l;
}

QString JournalScreen::libellePeriode(Periode p)
{
    switch (p) {
    case Periode::aujourdhui:
        return QStringLiteral("Aujourd'hui");
    case Periode::hier:
        return QStringLiteral("Hier");
    case Periode::semaine:
        return QStringLiteral("Cette semaine");
    case Periode::mois:
        return QStringLiteral("Ce mois");
    case Periode::moisDernier:
        return QStringLiteral("Mois dernier");
    case Periode::entre:
        return QStringLiteral("Entre deux dates");
    }
    return {};
}

const QList<ChoixFiltre> &JournalScreen::familles()
{
    static const QList<ChoixFiltre> l = {
        {QString(), QStringLiteral("Toutes les actions")},
        {QStringLiteral("comptes"), QStringLiteral("Comptes et accès")},
        {QStringLiteral("ventes"), QStringLiteral("Ventes et factures")},
        {QStringLiteral("caisse"), QStringLiteral("Caisse et dépenses")},
        {QStringLiteral("stock"), QStringLiteral("Stock")},
        {QStringLiteral("abonnements"), QStringLiteral("Abonnements")},
        {QStringLiteral("rh"), QStringLiteral("RH et présence")},
        {QStringLiteral("comptabilite"), QStringLiteral("Comptabilité")},
        {QStringLiteral("tickets"), QStringLiteral("Tickets")},
        {QStringLiteral("clients"), QStringLiteral("Clients")},
        {QStringLiteral("communications"), QStringLiteral("Campagnes et relances")},
        {QStringLiteral("reglages"), QStringLiteral("Réglages")},
        {QStringLiteral("plateforme"), QStringLiteral("Plateforme")},
        {QStringLiteral("autre"), QStringLiteral("Autres actions")},
    };
    return l;
}

const QList<ChoixFiltre> &JournalScreen::resultats()
{
    static const QList<ChoixFiltre> l = {
        {QString(), QStringLiteral("Tous")},
        {QStringLiteral("ok"), QStringLiteral("Abouties")},
        {QStringLiteral("refus"), QStringLiteral("Refusées")},
        {QStringLiteral("echec"), QStringLiteral("En échec")},
    };
    return l;
}

std::pair<QDateTime, QDateTime> JournalScreen::bornes(Periode periode, const std::optional<PlageDates> &plage,
                                                      const QDateTime &maintenant)
{
    const QDateTime local = maintenant.toLocalTime();
    const QDate aujourdhui = local.date();
    const QDateTime minuit(aujourdhui, QTime(0, 0));
    const QDateTime demain = minuit.addMSecs(kJourMs);
    const QDate premierDuMois(aujourdhui.year(), aujourdhui.month(), 1);
    switch (periode) {
    case Periode::aujourdhui:
        break;
    case Periode::hier:
        return {minuit.addMSecs(-kJourMs), minuit};
    case Periode::semaine:
        return {minuit.addMSecs(-qint64(aujourdhui.dayOfWeek() - 1) * kJourMs), demain};
    case Periode::mois:
        return {QDateTime(premierDuMois, QTime(0, 0)), demain};
    case Periode::moisDernier:
        return {QDateTime(premierDuMois.addMonths(-1), QTime(0, 0)), QDateTime(premierDuMois, QTime(0, 0))};
    case Periode::entre:
        if (plage && plage->premier.isValid() && plage->dernier.isValid())
            return {QDateTime(plage->premier, QTime(0, 0)), QDateTime(plage->dernier, QTime(0, 0)).addMSecs(kJourMs)};
        break;
    }
    return {minuit, demain};
}

QString JournalScreen::date(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString JournalScreen::heure(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString JournalScreen::entete(const QList<LigneJournal> &lignes)
{
    QSet<QString> noms;
    for (const LigneJournal &l : lignes)
        noms.insert(l.nom());
    return QString::number(lignes.size()) + QStringLiteral(" action(s) · ") + QString::number(noms.size())
           + QStringLiteral(" personne(s)");
}

QString JournalScreen::sousTitre(const LigneJournal &l)
{
    QStringList morceaux;
    morceaux << l.nom() + (l.plateforme() ? QStringLiteral(" (Groupe OVREL)") : QString());
    if (!l.cible().isEmpty())
        morceaux << l.cible();
    if (l.resultat() == QLatin1String("refus"))
        morceaux << QStringLiteral("Refusée");
    else if (l.resultat() == QLatin1String("echec"))
        morceaux << QStringLiteral("En échec");
    return morceaux.join(QStringLiteral(" · "));
}

QColor JournalScreen::couleurTitre(const QString &resultat)
{
    if (resultat == QLatin1String("ok"))
        return {};
    if (resultat == QLatin1String("refus"))
        return kOrange800;
    if (resultat == QLatin1String("echec"))
        return kRouge700;
    return kRougeAutre;
}

QString JournalScreen::texteDetail(const LigneJournal &l)
{
    QStringList lignes;
    lignes << QStringLiteral("Le ") + date(l.at()) + QStringLiteral(" à ") + heure(l.at());
    QString par = QStringLiteral("Par : ") + l.nom();
    if (!l.email().isEmpty())
        par += QStringLiteral(" (") + l.email() + QStringLiteral(")");
    if (!l.role().isEmpty())
        par += QStringLiteral(" - ") + l.role();
    lignes << par;
    if (l.plateforme())
        lignes << QStringLiteral("Intervention de Groupe OVREL");
    if (!l.cible().isEmpty())
        lignes << QStringLiteral("Sur : ") + l.cible();
    if (!l.entrepriseVisee().isEmpty())
        lignes << QStringLiteral("Entreprise : ") + l.entrepriseVisee();
    const QString r = l.resultat();
    lignes << QStringLiteral("Résultat : ")
                  + (r == QLatin1String("refus")   ? QStringLiteral("refusée")
                     : r == QLatin1String("echec") ? QStringLiteral("en échec")
                                                   : QStringLiteral("aboutie"));
    if (!l.erreur().isEmpty())
        lignes << QStringLiteral("Motif : ") + l.erreur();
    const QVariantMap details = l.details();
    if (!details.isEmpty()) {
        lignes << QString();
        for (auto it = details.cbegin(); it != details.cend(); ++it)
            lignes << it.key() + QStringLiteral(" : ") + LigneJournal::texte(it.value());
    }
    lignes << QString() << QStringLiteral("Action : ") + l.action();
    return lignes.join(QLatin1Char('\n'));
}

JournalScreen::JournalScreen(ServicesJournal services, QWidget *parent) : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("journalScreen"));
    if (!services_.client)
        services_.client = [] { return CallableClient(); };
    utilisateur_ = services_.utilisateur ? services_.utilisateur() : std::nullopt;
    const ThemeColors &t = KovraTheme::current();

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *barre = new KovraAppBar(QStringLiteral("Journal d'activité"));
    actualiser_ = new QToolButton;
    actualiser_->setObjectName(QStringLiteral("actualiserJournal"));
    actualiser_->setIcon(Icones::icone(QStringLiteral("refresh")));
    actualiser_->setIconSize(QSize(22, 22));
    actualiser_->setToolTip(QStringLiteral("Actualiser"));
    actualiser_->setAutoRaise(true);
    actualiser_->setCursor(Qt::PointingHandCursor);
    connect(actualiser_, &QToolButton::clicked, this, [this] { relire(); });
    barre->setActions({static_cast<QWidget *>(actualiser_), static_cast<QWidget *>(menuAide(kAideJournal))});
    v->addWidget(barre);

    auto *haut = new QWidget;
    auto *colonne = new QVBoxLayout(haut);
    colonne->setContentsMargins(12, 8, 12, 0);
    colonne->setSpacing(8);

    if (utilisateur_ && utilisateur_->role() == QLatin1String("super_admin")) {
        auto *ligne = new QFrame;
        ligne->setObjectName(QStringLiteral("ligneEntreprise"));
        ligne->setAttribute(Qt::WA_StyledBackground);
        ligne->setStyleSheet(QStringLiteral("#ligneEntreprise { border: 1px solid %1; border-radius: 12px; }")
                                 .arg(KovraTheme::css(t.divider)));
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(12, 6, 8, 6);
        h->setSpacing(10);
        auto *icone = new QLabel;
        icone->setPixmap(Icones::pixmap(QStringLiteral("domain"), 22, t.onSurfaceVariant, devicePixelRatioF()));
        h->addWidget(icone);
        titreEntreprise_ = new QLabel;
        titreEntreprise_->setObjectName(QStringLiteral("titreEntreprise"));
        titreEntreprise_->setFont(police(font(), 14, true));
        titreEntreprise_->setTextFormat(Qt::PlainText);
        titreEntreprise_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(titreEntreprise_, 1);
        revenir_ = new QToolButton;
        revenir_->setObjectName(QStringLiteral("revenirEntreprise"));
        revenir_->setIcon(Icones::icone(QStringLiteral("close")));
        revenir_->setToolTip(QStringLiteral("Revenir à mon entreprise"));
        revenir_->setAutoRaise(true);
        revenir_->setCursor(Qt::PointingHandCursor);
        connect(revenir_, &QToolButton::clicked, this, &JournalScreen::revenirAMonEntreprise);
        h->addWidget(revenir_);
        autreEntreprise_ = new QPushButton(QStringLiteral("Autre entreprise"));
        autreEntreprise_->setObjectName(QStringLiteral("autreEntreprise"));
        autreEntreprise_->setProperty("kovraRole", QStringLiteral("text"));
        autreEntreprise_->setCursor(Qt::PointingHandCursor);
        autreEntreprise_->setAutoDefault(false);
        connect(autreEntreprise_, &QPushButton::clicked, this,
                [this] { async::fireAndForget(choisirEntreprise(), kTag); });
        h->addWidget(autreEntreprise_);
        ligneEntreprise_ = ligne;
        colonne->addWidget(ligne);
    }

    // The period chips scroll sideways in a narrow window rather than wrap.
    auto *defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("pucesPeriode"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *rangee = new QWidget;
    rangee->setAutoFillBackground(false);
    auto *rh = new QHBoxLayout(rangee);
    rh->setContentsMargins(0, 2, 0, 6);
    rh->setSpacing(8);
    for (Periode p : periodes()) {
        QPushButton *b = puceRelance(libellePeriode(p));
        b->setObjectName(QStringLiteral("periode_") + QString::number(int(p)));
        connect(b, &QPushButton::clicked, this, [this, p] { async::fireAndForget(choisirPeriode(p), kTag); });
        puces_.append(b);
        rh->addWidget(b);
    }
    rh->addStretch(1);
    defilement->setWidget(rangee);
    defilement->viewport()->setAutoFillBackground(false);
    defilement->setFixedHeight(52);
    colonne->addWidget(defilement);

    auto *filtres = new QHBoxLayout;
    filtres->setSpacing(10);
    famille_ = new QComboBox;
    famille_->setObjectName(QStringLiteral("choixFamille"));
    for (const ChoixFiltre &c : familles())
        famille_->addItem(c.libelle, c.valeur);
    resultatChoix_ = new QComboBox;
    resultatChoix_->setObjectName(QStringLiteral("choixResultat"));
    for (const ChoixFiltre &c : resultats())
        resultatChoix_->addItem(c.libelle, c.valeur);
    for (QComboBox *c : {famille_, resultatChoix_}) {
        ChampDecore *d = decorationChamp(c, DecorationChamp());
        d->label()->hide();
        filtres->addWidget(d, c == famille_ ? 3 : 2);
    }
    connect(famille_, &QComboBox::activated, this, &JournalScreen::choisirFamille);
    connect(resultatChoix_, &QComboBox::activated, this, &JournalScreen::choisirResultat);
    colonne->addLayout(filtres);
    v->addWidget(haut);

    champ_ = new KovraSearchField([this](const QString &texte) { chercher(texte); },
                                  QStringLiteral("Personne, action, compte visé…"));
    v->addWidget(champ_);

    erreurLabel_ = new QLabel;
    erreurLabel_->setObjectName(QStringLiteral("erreurJournal"));
    erreurLabel_->setWordWrap(true);
    erreurLabel_->setTextFormat(Qt::PlainText);
    erreurLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    erreurLabel_->setContentsMargins(16, 2, 16, 6);
    QPalette pe = erreurLabel_->palette();
    pe.setColor(QPalette::WindowText, kRouge700);
    erreurLabel_->setPalette(pe);
    erreurLabel_->hide();
    v->addWidget(erreurLabel_);

    pages_ = new QStackedWidget;
    attente_ = IndicateurProgression::pageAttente(32);
    pages_->addWidget(attente_);
    vide_ = new QLabel(QStringLiteral("Aucune action"));
    vide_->setObjectName(QStringLiteral("texteVide"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setProperty("kovraRole", QStringLiteral("emptyText"));
    QPalette pv = vide_->palette();
    pv.setColor(QPalette::WindowText, t.onSurfaceVariant);
    vide_->setPalette(pv);
    pages_->addWidget(vide_);
    modele_ = new ModeleJournal(this);
    liste_ = listeSimple(QStringLiteral("listeJournal"));
    liste_->setModel(modele_);
    liste_->setItemDelegate(new DelegueJournal(liste_));
    connect(liste_, &QListView::clicked, this, &JournalScreen::surClic);
    // "Charger plus" lives in the last row while older entries remain.
    auto placerBouton = [this] {
        const int n = modele_->rowCount();
        if (n == 0 || modele_->genre(n - 1) != ModeleJournal::Genre::Suite)
            return;
        const QModelIndex i = modele_->index(n - 1);
        if (liste_->indexWidget(i))
            return;
        auto *hote = new QWidget;
        auto *h = new QHBoxLayout(hote);
        h->setContentsMargins(0, 6, 0, 6);
        auto *b = new QPushButton(QStringLiteral("Charger plus"));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setObjectName(QStringLiteral("chargerPlus"));
        b->setProperty("kovraRole", QStringLiteral("text"));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        b->setEnabled(!chargement_);
        connect(b, &QPushButton::clicked, this, [this] { async::fireAndForget(lire(true), kTag); });
        h->addStretch(1);
        h->addWidget(b, 0, Qt::AlignVCenter);
        h->addStretch(1);
        chargerPlus_ = b;
        liste_->setIndexWidget(i, hote);
    };
    connect(modele_, &QAbstractItemModel::modelReset, this, placerBouton);
    connect(modele_, &QAbstractItemModel::rowsInserted, this, placerBouton);
    pages_->addWidget(liste_);
    v->addWidget(pages_, 1);

    majPuces();
    majEntreprise();
    majEtat();
}

JournalScreen::~JournalScreen() = default;

void JournalScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (premiereLecture_)
        return;
    premiereLecture_ = true;
    // After the first frame.
    QPointer<JournalScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->relire();
    });
}

QPushButton *JournalScreen::puce(Periode p) const
{
    const qsizetype i = periodes().indexOf(p);
    return i >= 0 && i < puces_.size() ? puces_.at(i) : nullptr;
}

QPushButton *JournalScreen::boutonChargerPlus() const
{
    return chargerPlus_;
}

QString JournalScreen::texteVide() const
{
    return pages_->currentWidget() == vide_ ? vide_->text() : QString();
}

bool JournalScreen::attenteVisible() const
{
    return pages_->currentWidget() == attente_;
}

void JournalScreen::relire()
{
    async::fireAndForget(lire(false), kTag);
}

void JournalScreen::majPuces()
{
    for (Periode p : periodes()) {
        QPushButton *b = puce(p);
        QString texte = libellePeriode(p);
        if (p == Periode::entre && periode_ == Periode::entre && plage_)
            texte = date(QDateTime(plage_->premier, QTime(0, 0))) + QStringLiteral(" - ")
                    + date(QDateTime(plage_->dernier, QTime(0, 0)));
        if (b->text() != texte) {
            b->setText(texte);
            QFont gras = b->font();
            gras.setWeight(QFont::DemiBold);
            b->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(texte) + 28);
        }
        b->setChecked(p == periode_);
    }
}

void JournalScreen::majEntreprise()
{
    if (!ligneEntreprise_)
        return;
    titreEntreprise_->setText(tenantId_.isEmpty() ? QStringLiteral("Mon entreprise")
                                                  : (tenantNom_.isEmpty() ? tenantId_ : tenantNom_));
    revenir_->setVisible(!tenantId_.isEmpty());
}

void JournalScreen::majEtat()
{
    actualiser_->setEnabled(!chargement_);
    if (chargerPlus_)
        chargerPlus_->setEnabled(!chargement_);
    erreurLabel_->setVisible(erreur_.has_value());
    erreurLabel_->setText(erreur_.value_or(QString()));
    if (lignes_.isEmpty())
        pages_->setCurrentWidget(chargement_ ? attente_ : vide_);
    else
        pages_->setCurrentWidget(liste_);
}

QCoro::Task<void> JournalScreen::lire(bool suite)
{
    QPointer<JournalScreen> self(this);
    const quint64 generation = ++generation_;
    chargement_ = true;
    erreur_.reset();
    if (!suite) {
        lignes_.clear();
        suite_ = 0;
        modele_->setLignes(lignes_, suite_);
    }
    majEtat();
    const auto [de, a] =
        bornes(periode_, plage_, QDateTime::fromMSecsSinceEpoch(services_.horlogeEffective().maintenantMs()));
    std::optional<PageJournal> page;
    std::optional<QString> echec;
    try {
        JournalRepository depot(services_.client());
        auto lecture = depot.lire(de, a, tenantId_, categorie_, resultat_, recherche_, suite ? suite_ : 0);
        page = co_await std::move(lecture);
    } catch (...) {
        echec = messageErreur(std::current_exception());
    }
    if (!self)
        co_return;
    // A newer read has started since (another filter): its answer is the one to show.
    if (generation != generation_) {
        Q_EMIT lectureTerminee();
        co_return;
    }
    if (page) {
        if (suite)
            lignes_.append(page->lignes);
        else
            lignes_ = page->lignes;
        suite_ = page->suite;
        modele_->setLignes(lignes_, suite_);
    }
    if (echec) {
        log::line(kTag, QStringLiteral("lecture impossible : ") + *echec);
        erreur_ = echec;
    }
    chargement_ = false;
    majEtat();
    Q_EMIT lectureTerminee();
}

QCoro::Task<void> JournalScreen::choisirPeriode(Periode p)
{
    QPointer<JournalScreen> self(this);
    if (p == Periode::entre) {
        const QDate aujourdhui =
            QDateTime::fromMSecsSinceEpoch(services_.horlogeEffective().maintenantMs()).toLocalTime().date();
        const BornesCalendrier b{kPremierJour, std::max(aujourdhui, kPremierJour)};
        majPuces(); // the chip a tap toggled shows the current period until a range is chosen
        std::optional<PlageDates> choix;
        if (services_.choisirPlage) {
            auto choisir = services_.choisirPlage(self.data(), b, plage_);
            choix = co_await std::move(choisir);
        } else {
            auto choisir = choisirPlageDates(self.data(), b, plage_);
            choix = co_await std::move(choisir);
        }
        if (!self)
            co_return;
        if (!choix) {
            majPuces();
            co_return;
        }
        plage_ = choix;
    }
    periode_ = p;
    majPuces();
    relire();
}

void JournalScreen::choisirFamille(int index)
{
    if (index < 0 || index >= familles().size())
        return;
    categorie_ = familles().at(index).valeur;
    if (famille_->currentIndex() != index)
        famille_->setCurrentIndex(index);
    relire();
}

void JournalScreen::choisirResultat(int index)
{
    if (index < 0 || index >= resultats().size())
        return;
    resultat_ = resultats().at(index).valeur;
    if (resultatChoix_->currentIndex() != index)
        resultatChoix_->setCurrentIndex(index);
    relire();
}

void JournalScreen::chercher(const QString &)
{
    QPointer<JournalScreen> self(this);
    minuterie_ = services_.horlogeEffective().apres(services_.delaiRechercheMs, [self] {
        if (!self)
            return;
        self->minuterie_.cancel();
        self->recherche_ = self->champ_->texte();
        self->relire();
    });
}

QCoro::Task<void> JournalScreen::choisirEntreprise()
{
    QPointer<JournalScreen> self(this);
    auto choisir = ChoixEntreprise::choisir(self.data(), services_);
    const std::optional<EntrepriseChoisie> choix = co_await std::move(choisir);
    if (!self || !choix)
        co_return;
    tenantId_ = choix->id;
    tenantNom_ = choix->nom;
    majEntreprise();
    relire();
}

void JournalScreen::revenirAMonEntreprise()
{
    tenantId_.clear();
    tenantNom_.clear();
    majEntreprise();
    relire();
}

void JournalScreen::surClic(const QModelIndex &index)
{
    if (const LigneJournal *l = modele_->entree(index.row()))
        detail(*l);
}

QDialog *JournalScreen::detail(const LigneJournal &l)
{
    const CadreDialogue cadre = cadreDialogue(this, QStringLiteral("detailJournal"), l.libelle(), 360, 640);
    if (!cadre.dialogue)
        return nullptr;
    const ThemeColors &t = KovraTheme::current();
    QDialog *dialogue = cadre.dialogue;
    cadre.colonne->setSpacing(12);
    auto *titre = new QLabel(l.libelle(), dialogue);
    titre->setObjectName(QStringLiteral("titreDetail"));
    titre->setWordWrap(true);
    titre->setTextFormat(Qt::PlainText);
    titre->setFont(police(titre->font(), 18, true));
    cadre.colonne->addWidget(titre);
    auto *texte = new QPlainTextEdit(texteDetail(l), dialogue);
    texte->setObjectName(QStringLiteral("texteDetail"));
    texte->setReadOnly(true);
    texte->setFrameShape(QFrame::NoFrame);
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                             .arg(KovraTheme::css(t.onSurface)));
    texte->setMinimumHeight(220);
    cadre.colonne->addWidget(texte, 1);
    auto *pied = new QHBoxLayout;
    pied->addStretch(1);
    QPushButton *fermer = boutonPlein(dialogue, QStringLiteral("Fermer"), t.primary, t.onPrimary);
    fermer->setObjectName(QStringLiteral("fermerDetail"));
    connect(fermer, &QPushButton::clicked, dialogue, &QDialog::accept);
    pied->addWidget(fermer);
    cadre.colonne->addLayout(pied);
    dialogue->resize(480, 420);
    montrerDialogue(dialogue, fermer);
    return dialogue;
}

} // namespace kovra
