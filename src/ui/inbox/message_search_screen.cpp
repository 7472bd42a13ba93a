#include "ui/inbox/message_search_screen.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/navigateur.h"
#include "utils/async.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kJours[] = {7, 30, 90, 365};
const char *const kLibellesJours[] = {"7 j", "30 j", "90 j", "1 an"};
constexpr int kMarge = 12;
constexpr int kPadding = 12;
constexpr int kEcart = 8;

QLabel *texteCentre(const QString &nom)
{
    auto *l = new QLabel;
    l->setObjectName(nom);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setProperty("kovraRole", QStringLiteral("emptyText"));
    return l;
}

QFont policeDe(const QFont &base, int taille, QFont::Weight poids)
{
    QFont f = base;
    f.setPixelSize(taille);
    f.setWeight(poids);
    return f;
}

} // namespace

// ---------------------------------------------------------------- Model

void MessageHitsModel::setHits(QList<MessageHit> hits)
{
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
}

int MessageHitsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(hits_.size());
}

QVariant MessageHitsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= hits_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return hits_.at(index.row()).who();
    return {};
}

// ---------------------------------------------------------------- Card

QString MessageHitDelegate::ligneDetails(const MessageHit &hit)
{
    QStringList parts;
    QString sens = hit.fromClient() ? QStringLiteral("Reçu") : QStringLiteral("Envoyé");
    if (!hit.fromClient() && !hit.agentName.isEmpty())
        sens += QStringLiteral(" par ") + hit.agentName;
    parts << sens;
    if (!hit.city.isEmpty())
        parts << hit.city;
    if (!hit.assignedToName.isEmpty())
        parts << QStringLiteral("agent ") + hit.assignedToName;
    parts << QStringLiteral("+") + hit.phone;
    return parts.join(QStringLiteral(" · "));
}

QSize MessageHitDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const MessageHitsModel *>(index.model());
    const int largeur = std::max(200, option.rect.width());
    if (!m)
        return QSize(largeur, 80);
    const MessageHit &h = m->hits().at(index.row());
    const int interieur = largeur - 2 * kMarge - 2 * kPadding;
    const QFontMetrics texte(policeDe(option.font, 14, QFont::Normal));
    const QFontMetrics petit(policeDe(option.font, 12, QFont::Normal));
    const int hauteurTexte = texte.boundingRect(QRect(0, 0, interieur, 100000), Qt::TextWordWrap, h.text).height();
    const int hauteurDetails =
        petit.boundingRect(QRect(0, 0, interieur, 100000), Qt::TextWordWrap, ligneDetails(h)).height();
    return QSize(largeur, kEcart + kPadding + 22 + 6 + hauteurTexte + 6 + hauteurDetails + kPadding);
}

void MessageHitDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const MessageHitsModel *>(index.model());
    if (!m)
        return;
    const MessageHit &h = m->hits().at(index.row());
    const ThemeColors &th = KovraTheme::current();
    const QColor terne = th.onSurfaceVariant;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect carte = option.rect.adjusted(kMarge, kEcart, -kMarge, 0);
    p->setPen(QPen(th.outline.lighter(th.dark ? 100 : 130), 1));
    p->setBrush(option.state & QStyle::State_MouseOver ? (th.dark ? th.inputFill : th.background) : th.surface);
    p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const QRect in = carte.adjusted(kPadding, kPadding, -kPadding, -kPadding);

    Icones::dessiner(*p, QRectF(in.left(), in.top() + 3, 16, 16),
                     h.fromClient() ? QStringLiteral("south_west") : QStringLiteral("north_east"),
                     h.fromClient() ? QColor(0x2E, 0x7D, 0x32) : terne);
    p->setFont(policeDe(option.font, 12, QFont::Normal));
    const QString quand = h.at.toString(QStringLiteral("dd/MM HH:mm"));
    const int largeurQuand = p->fontMetrics().horizontalAdvance(quand);
    p->setPen(terne);
    p->drawText(QRect(in.right() - largeurQuand, in.top(), largeurQuand, 22), Qt::AlignRight | Qt::AlignVCenter, quand);
    p->setFont(policeDe(option.font, 14, QFont::Bold));
    p->setPen(th.onSurface);
    const QRect zoneQui(in.left() + 22, in.top(), in.width() - 22 - largeurQuand - 8, 22);
    p->drawText(zoneQui, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(h.who(), Qt::ElideRight, std::max(0, zoneQui.width())));

    p->setFont(policeDe(option.font, 14, QFont::Normal));
    const QRect zoneTexte = p->fontMetrics().boundingRect(QRect(in.left(), in.top() + 28, in.width(), 100000),
                                                          Qt::TextWordWrap, h.text);
    p->drawText(QRect(in.left(), in.top() + 28, in.width(), zoneTexte.height()), Qt::TextWordWrap, h.text);
    p->setFont(policeDe(option.font, 12, QFont::Normal));
    p->setPen(terne);
    p->drawText(QRect(in.left(), in.top() + 28 + zoneTexte.height() + 6, in.width(), 1000),
                Qt::TextWordWrap, ligneDetails(h));
    p->restore();
}

// ---------------------------------------------------------------- Screen

MessageSearchScreen::MessageSearchScreen(QString initialQuery, std::function<void(const QString &)> onOpen,
                                         Chercheur chercheur, QWidget *parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), chercheur_(std::move(chercheur)), initial_(std::move(initialQuery))
{
    setObjectName(QStringLiteral("messageSearchScreen"));
    if (!chercheur_) {
        // Shared with every running search, which the screen may outlive.
        auto depot = std::make_shared<MessageSearchRepository>();
        chercheur_ = [depot](int jours, QString texte) { return depot->search(jours, std::move(texte)); };
    }
    const ThemeColors &th = KovraTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new KovraAppBar(QStringLiteral("Rechercher dans les messages"));
    bar_->setRetour(true);
    col->addWidget(bar_);

    auto *ligneChamp = new QHBoxLayout;
    ligneChamp->setContentsMargins(12, 10, 12, 4);
    champ_ = new QLineEdit(initial_);
    champ_->setObjectName(QStringLiteral("champRechercheMessages"));
    champ_->setPlaceholderText(QStringLiteral("Un mot, une phrase, une adresse…"));
    champ_->addAction(Icones::icone(QStringLiteral("search"), th.onSurfaceVariant), QLineEdit::LeadingPosition);
    champ_->setMinimumHeight(40);
    connect(champ_, &QLineEdit::returnPressed, this, &MessageSearchScreen::lancer);
    ligneChamp->addWidget(champ_, 1);
    chercher_ = new QToolButton;
    chercher_->setObjectName(QStringLiteral("chercherMessages"));
    chercher_->setIcon(Icones::icone(QStringLiteral("arrow_forward"), th.primary));
    chercher_->setIconSize(QSize(22, 22));
    chercher_->setToolTip(QStringLiteral("Chercher"));
    chercher_->setAutoRaise(true);
    chercher_->setFixedSize(40, 40);
    connect(chercher_, &QToolButton::clicked, this, &MessageSearchScreen::lancer);
    ligneChamp->addWidget(chercher_);
    col->addLayout(ligneChamp);

    auto *lignePuces = new QHBoxLayout;
    lignePuces->setContentsMargins(12, 4, 12, 8);
    lignePuces->setSpacing(6);
    auto *depuis = new QLabel(QStringLiteral("Depuis"));
    lignePuces->addWidget(depuis);
    auto *groupe = new QButtonGroup(this);
    groupe->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(kLibellesJours[i]));
        b->setObjectName(QStringLiteral("jours_%1").arg(kJours[i]));
        b->setCheckable(true);
        b->setChecked(kJours[i] == jours_);
        b->setProperty("kovraRole", QStringLiteral("chip"));
        b->setCursor(Qt::PointingHandCursor);
        groupe->addButton(b);
        const int j = kJours[i];
        connect(b, &QPushButton::clicked, this, [this, j] { choisirJours(j); });
        lignePuces->addWidget(b);
        puces_.append(b);
    }
    lignePuces->addStretch(1);
    col->addLayout(lignePuces);
    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setObjectName(QStringLiteral("separateur"));
    col->addWidget(trait);

    auto *corps = new QWidget;
    pile_ = new QStackedLayout(corps);
    // 0: waiting.
    auto *attente = new QWidget;
    auto *colAttente = new QVBoxLayout(attente);
    colAttente->addStretch(1);
    colAttente->addWidget(new IndicateurProgression(28), 0, Qt::AlignCenter);
    auto *lecture = texteCentre(QStringLiteral("lectureMessages"));
    lecture->setText(QStringLiteral("Lecture des messages…"));
    colAttente->addWidget(lecture);
    colAttente->addStretch(1);
    pile_->addWidget(attente);
    // 1: error.
    texteErreur_ = texteCentre(QStringLiteral("erreurRecherche"));
    texteErreur_->setContentsMargins(24, 0, 24, 0);
    pile_->addWidget(texteErreur_);
    // 2: intro.
    auto *intro = texteCentre(QStringLiteral("introRecherche"));
    intro->setText(QStringLiteral("Tapez ce dont vous vous souvenez : une adresse, un prix, un mot de la phrase. La "
                                  "recherche lit le contenu des messages, pas seulement les noms de contacts."));
    intro->setContentsMargins(24, 0, 24, 0);
    pile_->addWidget(intro);
    // 3: no hit.
    auto *sansResultat = new QWidget;
    auto *colAucun = new QVBoxLayout(sansResultat);
    colAucun->setContentsMargins(24, 0, 24, 0);
    colAucun->addStretch(1);
    auto *loupe = new QLabel;
    loupe->setPixmap(Icones::pixmap(QStringLiteral("search_off"), 48, th.onSurfaceVariant, devicePixelRatioF()));
    loupe->setAlignment(Qt::AlignCenter);
    colAucun->addWidget(loupe);
    aucun_ = texteCentre(QStringLiteral("aucunMessage"));
    colAucun->addWidget(aucun_);
    partiel_ = texteCentre(QStringLiteral("recherchePartielle"));
    partiel_->setText(QStringLiteral("Beaucoup de discussions sur cette période : les plus anciennes n'ont pas été "
                                     "ouvertes. Réduisez la fenêtre pour être sûr."));
    partiel_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::kProgress)));
    colAucun->addWidget(partiel_);
    colAucun->addStretch(1);
    pile_->addWidget(sansResultat);
    // 4: hits.
    auto *liste = new QWidget;
    auto *colListe = new QVBoxLayout(liste);
    colListe->setContentsMargins(0, 8, 0, 0);
    colListe->setSpacing(0);
    resume_ = new QLabel;
    resume_->setObjectName(QStringLiteral("resumeRecherche"));
    resume_->setWordWrap(true);
    resume_->setContentsMargins(kMarge, 0, kMarge, 0);
    resume_->setProperty("kovraRole", QStringLiteral("emptyText"));
    colListe->addWidget(resume_);
    model_ = new MessageHitsModel(this);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeResultats"));
    vue_->setModel(model_);
    vue_->setItemDelegate(new MessageHitDelegate(vue_));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setMouseTracking(true);
    vue_->setResizeMode(QListView::Adjust);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(vue_, &QListView::clicked, this,
            [this](const QModelIndex &index) { ouvrir(model_->hits().at(index.row())); });
    colListe->addWidget(vue_, 1);
    pile_->addWidget(liste);
    col->addWidget(corps, 1);
    afficher();
}

void MessageSearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!premierAffichage_)
        return;
    premierAffichage_ = false;
    QPointer<MessageSearchScreen> moi(this);
    QTimer::singleShot(0, this, [moi] {
        if (!moi)
            return;
        if (moi->initial_.trimmed().size() >= 2)
            moi->lancer();
        else
            moi->champ_->setFocus();
    });
}

QString MessageSearchScreen::texteResume(const MessageSearchResult &r)
{
    QString s = QStringLiteral("%1 message(s) trouvé(s) dans %2 discussion(s) — %3 messages relus.")
                    .arg(r.hits.size())
                    .arg(r.conversations)
                    .arg(r.scanned);
    if (r.truncated)
        s += QStringLiteral(" Il y en a davantage : précisez votre recherche.");
    if (r.partial)
        s += QStringLiteral(" Toutes les discussions n'ont pas été ouvertes : réduisez la fenêtre.");
    return s;
}

void MessageSearchScreen::lancer()
{
    const QString texte = champ_->text().trimmed();
    if (texte.size() < 2) {
        erreur_ = kTropCourt;
        afficher();
        return;
    }
    occupe_ = true;
    erreur_.clear();
    derniere_ = texte;
    const quint64 generation = ++generation_;
    afficher();
    async::fireAndForget(executer(QPointer<MessageSearchScreen>(this), chercheur_, generation, jours_, texte),
                         QStringLiteral("RECHERCHE"));
}

QCoro::Task<void> MessageSearchScreen::executer(QPointer<MessageSearchScreen> self, Chercheur chercheur,
                                                quint64 generation, int jours, QString texte)
{
    std::optional<MessageSearchResult> resultat;
    QString erreur;
    try {
        auto recherche = chercheur(jours, texte);
        resultat = co_await std::move(recherche);
    } catch (const MessageSearchException &e) {
        erreur = e.message();
    } catch (...) {
        erreur = MessageSearchRepository::kEchec;
    }
    if (!self || generation != self->generation_)
        co_return;
    self->occupe_ = false;
    if (resultat)
        self->resultat_ = std::move(resultat);
    else
        self->erreur_ = erreur;
    self->afficher();
}

void MessageSearchScreen::choisirJours(int jours)
{
    if (occupe_ || jours == jours_)
        return;
    jours_ = jours;
    afficher();
    if (!derniere_.isEmpty())
        lancer();
}

void MessageSearchScreen::ouvrir(const MessageHit &hit)
{
    const auto onOpen = onOpen_;
    const QString id = hit.conversationId;
    if (Navigateur *n = Navigateur::de(this))
        n->demanderRetour();
    if (onOpen)
        onOpen(id);
}

QString MessageSearchScreen::etat() const
{
    if (occupe_)
        return QStringLiteral("attente");
    if (!erreur_.isEmpty())
        return QStringLiteral("erreur");
    if (!resultat_)
        return QStringLiteral("intro");
    return resultat_->hits.isEmpty() ? QStringLiteral("aucun") : QStringLiteral("liste");
}

void MessageSearchScreen::afficher()
{
    chercher_->setEnabled(!occupe_);
    for (int i = 0; i < puces_.size(); ++i) {
        puces_.at(i)->setEnabled(!occupe_);
        puces_.at(i)->setChecked(kJours[i] == jours_);
    }
    const QString e = etat();
    if (e == QLatin1String("attente")) {
        pile_->setCurrentIndex(0);
    } else if (e == QLatin1String("erreur")) {
        QString texte = erreur_;
        if (texte.startsWith(QLatin1String("Exception: ")))
            texte = texte.mid(11);
        texteErreur_->setText(texte);
        pile_->setCurrentIndex(1);
    } else if (e == QLatin1String("intro")) {
        pile_->setCurrentIndex(2);
    } else if (e == QLatin1String("aucun")) {
        aucun_->setText(QStringLiteral("Aucun message ne contient « %1 » sur les %2 derniers jours.")
                            .arg(derniere_)
                            .arg(resultat_->days));
        partiel_->setVisible(resultat_->partial);
        pile_->setCurrentIndex(3);
    } else {
        resume_->setText(texteResume(*resultat_));
        if (model_->hits().size() != resultat_->hits.size() || vue_->property("generation").toULongLong() != generation_) {
            model_->setHits(resultat_->hits);
            vue_->setProperty("generation", generation_);
        }
        pile_->setCurrentIndex(4);
    }
}

} // namespace kovra
