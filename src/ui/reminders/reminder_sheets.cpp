#include "ui/reminders/reminder_sheets.h"

#include "theme/kovra_theme.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/reminders/puces_relances.h"
#include "ui/reminders/reminders_screen.h"
#include "utils/async.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr qint64 kJourMs = 24LL * 3600 * 1000;

QLabel *texteGris(const QString &t, int taille = 13)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                         .arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant))
                         .arg(taille));
    return l;
}

SheetOptions optionsFormulaire()
{
    SheetOptions o;
    o.closeButton = false;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    return o;
}

// A contact of the picker: the initial on a tint of the brand red, the name, the phone.
class DelegueContact : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), 56};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &c = KovraTheme::current();
        const Conversation conv = index.data(ContactsModel::ConversationRole).value<Conversation>();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            p->fillRect(option.rect, c.divider);
        const QRect r = option.rect.adjusted(16, 0, -16, 0);
        const QRectF pastille(r.left(), r.center().y() - 18, 36, 36);
        QColor teinte = KovraTheme::kDefaultBrand;
        teinte.setAlphaF(0.14);
        p->setPen(Qt::NoPen);
        p->setBrush(teinte);
        p->drawEllipse(pastille);
        QFont f = option.font;
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(KovraTheme::kDefaultBrand);
        const QString nom = conv.contactName.trimmed();
        p->drawText(pastille, Qt::AlignCenter, nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper());
        const int gauche = r.left() + 50;
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        p->setFont(f);
        p->setPen(c.onSurface);
        const QFontMetrics fm(f);
        p->drawText(QRect(gauche, r.top() + 8, r.right() - gauche, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(conv.contactName, Qt::ElideRight, r.right() - gauche));
        f.setPixelSize(12);
        f.setWeight(QFont::Normal);
        p->setFont(f);
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRect(gauche, r.top() + 28, r.right() - gauche, 18), Qt::AlignLeft | Qt::AlignVCenter, conv.phone);
        p->restore();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Closing sheet

const QList<FeuilleCloture::Choix> &FeuilleCloture::choix()
{
    static const QList<Choix> k{{"Ne pas reprogrammer", std::nullopt},
                                {"Demain", kJourMs},
                                {"Dans 3 jours", 3 * kJourMs},
                                {"Dans 1 semaine", 7 * kJourMs},
                                {"Dans 1 mois", 30 * kJourMs}};
    return k;
}

KovraSheet *FeuilleCloture::ouvrir(QWidget *contexte, const Reminder &relance,
                                   std::shared_ptr<ReminderRepository> depot, std::function<QDateTime()> maintenant)
{
    return KovraSheet::ouvrir(
        contexte,
        [relance, depot, maintenant](KovraSheet &sheet) -> QWidget * {
            auto *f = new FeuilleCloture(relance, depot, maintenant);
            QObject::connect(f, &FeuilleCloture::terminee, &sheet, [&sheet] { sheet.fermer(true); });
            return f;
        },
        optionsFormulaire());
}

FeuilleCloture::FeuilleCloture(Reminder relance, std::shared_ptr<ReminderRepository> depot,
                               std::function<QDateTime()> maintenant, QWidget *parent)
    : QWidget(parent), relance_(std::move(relance)), depot_(std::move(depot)), maintenant_(std::move(maintenant))
{
    setObjectName(QStringLiteral("feuilleCloture"));
    const ThemeColors &c = KovraTheme::current();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 16);
    v->setSpacing(8);
    v->addWidget(new SheetHeader(relance_.displayName(),
                                 QStringLiteral("Échéance : ") + horodatageRelance(relance_.dueAt, maintenant_())));
    auto *corps = new QVBoxLayout;
    corps->setContentsMargins(20, 0, 20, 0);
    corps->setSpacing(8);
    v->addLayout(corps);
    if (!relance_.note.isEmpty())
        corps->addWidget(texteGris(relance_.note));
    auto *legende = new QLabel(QStringLiteral("Compte rendu"));
    legende->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px;"));
    corps->addWidget(legende);
    compteRendu_ = new QPlainTextEdit;
    compteRendu_->setObjectName(QStringLiteral("compteRendu"));
    compteRendu_->setPlaceholderText(QStringLiteral("Ce qui s'est dit, ou pourquoi ça n'a pas pu se faire."));
    compteRendu_->setTabChangesFocus(true);
    const int ligne = compteRendu_->fontMetrics().lineSpacing();
    compteRendu_->setMinimumHeight(2 * ligne + 18);
    compteRendu_->setMaximumHeight(3 * ligne + 18);
    corps->addWidget(compteRendu_);

    auto *grille = new QWidget;
    auto *flux = new FluxPuces(grille, 6);
    flux->setContentsMargins(0, 2, 0, 2);
    for (int i = 0; i < choix().size(); ++i) {
        auto *puce = puceRelance(QString::fromUtf8(choix()[i].libelle));
        puce->setObjectName(QStringLiteral("reprogrammer%1").arg(i));
        connect(puce, &QPushButton::clicked, this, [this, i] { choisir(i); });
        flux->addWidget(puce);
        puces_.append(puce);
    }
    corps->addWidget(grille);

    erreur_ = new QLabel;
    erreur_->setObjectName(QStringLiteral("erreurCloture"));
    erreur_->setWordWrap(true);
    erreur_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.error)));
    erreur_->setVisible(false);
    corps->addWidget(erreur_);

    auto *boutons = new QHBoxLayout;
    pasFait_ = new QPushButton(Icones::icone(QStringLiteral("remove_circle_outline")), QStringLiteral("Pas fait"));
    pasFait_->setObjectName(QStringLiteral("pasFait"));
    pasFait_->setProperty("kovraRole", QStringLiteral("outlined"));
    pasFait_->setMinimumHeight(40);
    fait_ = new QPushButton(Icones::icone(QStringLiteral("check"), Qt::white), QStringLiteral("Fait"));
    fait_->setObjectName(QStringLiteral("fait"));
    fait_->setProperty("kovraRole", QStringLiteral("raised"));
    fait_->setMinimumHeight(40);
    boutons->addWidget(pasFait_, 1);
    boutons->addWidget(fait_, 1);
    corps->addLayout(boutons);
    connect(fait_, &QPushButton::clicked, this, [this] { async::fireAndForget(soumettre(true), QStringLiteral("RELANCE")); });
    connect(pasFait_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(soumettre(false), QStringLiteral("RELANCE")); });
    actualiser();
}

bool FeuilleCloture::selectionnee(int rang) const
{
    const std::optional<qint64> duree = choix().value(rang).dureeMs;
    if (!duree)
        return !prochaine_;
    if (!prochaine_)
        return false;
    const qint64 ecart = maintenant_().addMSecs(*duree).msecsTo(*prochaine_);
    return qAbs(ecart) < 2 * 60 * 1000;
}

void FeuilleCloture::choisir(int rang)
{
    const std::optional<qint64> duree = choix().value(rang).dureeMs;
    prochaine_ = duree ? std::optional<QDateTime>(maintenant_().addMSecs(*duree)) : std::nullopt;
    actualiser();
}

void FeuilleCloture::actualiser()
{
    for (int i = 0; i < puces_.size(); ++i)
        puces_[i]->setChecked(selectionnee(i));
    fait_->setEnabled(!enCours_);
    pasFait_->setEnabled(!enCours_);
    erreur_->setVisible(!erreur_->text().isEmpty());
}

QCoro::Task<void> FeuilleCloture::soumettre(bool fait)
{
    if (enCours_)
        co_return;
    enCours_ = true;
    erreur_->clear();
    actualiser();
    QPointer<FeuilleCloture> self(this);
    std::optional<QString> echec;
    try {
        auto cloture = depot_->close(relance_.id, fait, prochaine_, compteRendu_->toPlainText().trimmed());
        co_await std::move(cloture);
    } catch (const ReminderException &e) {
        echec = e.message();
    }
    if (!self)
        co_return;
    enCours_ = false;
    if (echec) {
        erreur_->setText(*echec);
        actualiser();
        co_return;
    }
    actualiser();
    Q_EMIT terminee();
}

// ---------------------------------------------------------------------------
// Cancel dialog and administrator's sheet

QDialog *ouvrirAnnulationRelance(QWidget *contexte, std::function<void(QString)> surConfirmation)
{
    const CadreDialogue cadre =
        cadreDialogue(contexte, QStringLiteral("annulationRelance"), QStringLiteral("Annuler cette relance ?"), 320, 480);
    if (!cadre.dialogue)
        return nullptr;
    QDialog *d = cadre.dialogue;
    auto *titre = new QLabel(QStringLiteral("Annuler cette relance ?"));
    titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    cadre.colonne->addWidget(titre);
    cadre.colonne->addWidget(texteGris(QStringLiteral(
        "Elle ne partira pas. Elle restera dans « Échecs / annulés » avec votre nom et votre motif.")));
    auto *legende = new QLabel(QStringLiteral("Motif (facultatif)"));
    legende->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px;"));
    cadre.colonne->addWidget(legende);
    auto *motif = new QLineEdit;
    motif->setObjectName(QStringLiteral("motifAnnulation"));
    motif->setPlaceholderText(QStringLiteral("Client déjà rappelé, commande passée…"));
    motif->setMinimumHeight(36);
    cadre.colonne->addWidget(motif);
    auto *boutons = new QHBoxLayout;
    auto *garder = new QPushButton(QStringLiteral("Garder"));
    garder->setObjectName(QStringLiteral("garder"));
    garder->setProperty("kovraRole", QStringLiteral("text"));
    auto *confirmer = boutonPlein(d, QStringLiteral("Annuler la relance"), KovraTheme::kDefaultBrand, Qt::white);
    confirmer->setObjectName(QStringLiteral("confirmerAnnulation"));
    boutons->addStretch(1);
    boutons->addWidget(garder);
    boutons->addWidget(confirmer);
    cadre.colonne->addSpacing(6);
    cadre.colonne->addLayout(boutons);
    QObject::connect(garder, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(confirmer, &QPushButton::clicked, d, [d, motif, surConfirmation] {
        const QString texte = motif->text().trimmed();
        d->accept();
        if (surConfirmation)
            surConfirmation(texte);
    });
    montrerDialogue(d, motif);
    return d;
}

KovraSheet *ouvrirMenuRelance(QWidget *contexte, std::function<void()> ouvrirConversation,
                              std::function<void()> supprimer)
{
    SheetOptions o;
    o.showDragHandle = true;
    return KovraSheet::ouvrir(
        contexte,
        [ouvrirConversation, supprimer](KovraSheet &sheet) -> QWidget * {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("menuRelance"));
            auto *v = new QVBoxLayout(w);
            v->setContentsMargins(8, 8, 8, 16);
            v->setSpacing(2);
            auto entree = [&](const QString &nom, const QString &icone, const QString &texte, const QString &sous,
                              const QColor &couleur, std::function<void()> fn) {
                auto *b = new QPushButton;
                b->setObjectName(nom);
                b->setFlat(true);
                b->setCursor(Qt::PointingHandCursor);
                b->setMinimumHeight(sous.isEmpty() ? 48 : 60);
                auto *h = new QHBoxLayout(b);
                h->setContentsMargins(12, 6, 12, 6);
                auto *ic = new QLabel;
                ic->setPixmap(Icones::pixmap(icone, 22, couleur, w->devicePixelRatioF()));
                h->addWidget(ic);
                auto *textes = new QVBoxLayout;
                textes->setSpacing(0);
                auto *t = new QLabel(texte);
                t->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(KovraTheme::css(couleur)));
                textes->addWidget(t);
                if (!sous.isEmpty())
                    textes->addWidget(texteGris(sous, 12));
                h->addLayout(textes, 1);
                QObject::connect(b, &QPushButton::clicked, &sheet, [&sheet, fn] {
                    sheet.fermer();
                    if (fn)
                        fn();
                });
                v->addWidget(b);
            };
            entree(QStringLiteral("ouvrirConversation"), QStringLiteral("chat_bubble_outline"),
                   QStringLiteral("Ouvrir la conversation"), {}, KovraTheme::current().onSurface, ouvrirConversation);
            entree(QStringLiteral("supprimerRelance"), QStringLiteral("delete_outline"),
                   QStringLiteral("Supprimer la relance"), QStringLiteral("Efface la trace : préférez l'annulation."),
                   KovraTheme::kDefaultBrand, supprimer);
            return w;
        },
        o);
}

// ---------------------------------------------------------------------------
// Contact picker

int ContactsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(contacts_.size());
}

QVariant ContactsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= contacts_.size())
        return {};
    const Conversation &c = contacts_.at(index.row());
    if (role == ConversationRole)
        return QVariant::fromValue(c);
    if (role == Qt::DisplayRole)
        return c.contactName;
    return {};
}

void ContactsModel::setContacts(QList<Conversation> contacts)
{
    beginResetModel();
    contacts_ = std::move(contacts);
    endResetModel();
}

QCoro::Task<std::optional<Conversation>> ContactPicker::choisir(QPointer<QWidget> contexte, Recherche chercher)
{
    auto feuille = showKovraSheet(
        contexte.data(),
        [chercher](KovraSheet &sheet) -> QWidget * {
            auto *p = new ContactPicker(chercher);
            QObject::connect(p, &ContactPicker::choisi, &sheet,
                             [&sheet](const Conversation &c) { sheet.fermer(QVariant::fromValue(c)); });
            return p;
        },
        optionsFormulaire());
    const std::optional<QVariant> r = co_await std::move(feuille);
    if (!r || !r->canConvert<Conversation>())
        co_return std::nullopt;
    co_return r->value<Conversation>();
}

ContactPicker::ContactPicker(Recherche chercher, QWidget *parent) : QWidget(parent), chercher_(std::move(chercher))
{
    setObjectName(QStringLiteral("contactPicker"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(4);
    v->addWidget(new SheetHeader(QStringLiteral("Programmer une relance"), QStringLiteral("Choisissez le contact")));
    champ_ = new KovraSearchField([this](const QString &t) { rechercher(t); }, QStringLiteral("Chercher un contact…"),
                                  QMargins(16, 4, 16, 4));
    v->addWidget(champ_);
    auto *zone = new QWidget;
    zone->setFixedHeight(320);
    pile_ = new QStackedLayout(zone);
    auto *attente = new QWidget;
    auto *a = new QVBoxLayout(attente);
    a->addWidget(new IndicateurProgression(26), 0, Qt::AlignCenter);
    pile_->addWidget(attente);
    texte_ = texteGris(QString(), 12);
    texte_->setObjectName(QStringLiteral("texteContacts"));
    texte_->setAlignment(Qt::AlignCenter);
    pile_->addWidget(texte_);
    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeContacts"));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setMouseTracking(true);
    vue_->setUniformItemSizes(true);
    modele_ = new ContactsModel(vue_);
    vue_->setModel(modele_);
    vue_->setItemDelegate(new DelegueContact(vue_));
    vue_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    pile_->addWidget(vue_);
    v->addWidget(zone);
    connect(vue_, &QListView::clicked, this, [this](const QModelIndex &i) {
        Q_EMIT choisi(i.data(ContactsModel::ConversationRole).value<Conversation>());
    });
    champ_->champ()->setFocus();
    rechercher(QString());
}

QString ContactPicker::etat() const
{
    switch (pile_->currentIndex()) {
    case 0:
        return QStringLiteral("chargement");
    case 1:
        return texte_->text() == QLatin1String("Aucun contact.") ? QStringLiteral("vide") : QStringLiteral("erreur");
    default:
        return QStringLiteral("liste");
    }
}

void ContactPicker::rechercher(const QString &texte)
{
    async::fireAndForget(lancer(++generation_, texte), QStringLiteral("RELANCE"));
}

QCoro::Task<void> ContactPicker::lancer(quint64 generation, QString texte)
{
    pile_->setCurrentIndex(0);
    QPointer<ContactPicker> self(this);
    auto chercher = chercher_;
    QList<Conversation> trouves;
    std::optional<QString> echec;
    try {
        auto recherche = chercher(texte);
        trouves = co_await std::move(recherche);
    } catch (...) {
        echec = messageErreur(std::current_exception());
    }
    if (!self || generation != generation_)
        co_return;
    if (echec) {
        texte_->setText(*echec);
        pile_->setCurrentIndex(1);
        co_return;
    }
    modele_->setContacts(trouves);
    if (trouves.isEmpty()) {
        texte_->setText(QStringLiteral("Aucun contact."));
        pile_->setCurrentIndex(1);
        co_return;
    }
    pile_->setCurrentIndex(2);
}

} // namespace kovra
