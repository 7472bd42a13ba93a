#include "ui/admin/reports_screen.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/texte_limite.h"
#include "utils/async.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("SIGNALEMENTS");

const AideEcran kAideSignalements{
    .titre = QStringLiteral("Les signalements"),
    .introduction = QStringLiteral(
        "Un agent qui tombe sur un contact abusif dans une conversation peut le signaler. Le signalement arrive ici, "
        "chez l'administration de l'entreprise, et nulle part ailleurs ; il ne change rien à la conversation."),
    .etapes = {{QStringLiteral("Comment arrive un signalement"),
                QStringLiteral("Depuis le menu d'une conversation, l'agent choisit un des six motifs (contenu choquant "
                               "ou violent, harcèlement ou insultes, arnaque, contenu à caractère sexuel, publicité "
                               "non sollicitée, autre), ajoute s'il veut un détail, puis touche « Envoyer le "
                               "signalement ».")},
               {QStringLiteral("Lire une ligne"),
                QStringLiteral("Le drapeau rouge : à traiter. La coche verte : traité. Sous le contact, le motif, le "
                               "détail de l'agent entre guillemets, puis qui l'a signalé et quand.")},
               {QStringLiteral("Traiter ou rouvrir"),
                QStringLiteral("Le menu de la ligne : « Marquer comme traité », ou « Rouvrir » un signalement déjà "
                               "traité. Chaque geste peut être refait autant de fois que nécessaire.")},
               {QStringLiteral("Le filtre"),
                QStringLiteral("L'icône de filtre alterne entre « Ne voir que ceux à traiter » (à l'ouverture) et « "
                               "Voir aussi les signalements traités ».")}},
    .casTitre = QStringLiteral("Un cas concret"),
    .cas = {QStringLiteral("Un agent reçoit des insultes : il signale le contact pour « Harcèlement ou insultes » avec "
                           "un détail, puis le bloque. Vous voyez la ligne avec son drapeau rouge, vérifiez l'échange, "
                           "appelez l'agent, puis marquez le signalement comme traité : il quitte la liste des "
                           "signalements à traiter.")},
    .bonASavoir = {QStringLiteral("Signaler et bloquer sont deux gestes distincts : un agent peut faire l'un sans "
                                  "l'autre."),
                   QStringLiteral("Les motifs sont une liste fermée, pour que les signalements restent faciles à "
                                  "trier."),
                   QStringLiteral("Marquer un signalement comme traité garde le nom de la personne qui l'a clos.")},
};

const QString kExplication = QStringLiteral("Vos agents peuvent signaler un contact depuis le menu d'une "
                                            "conversation. Les signalements arrivent ici, et nulle part ailleurs.");

QFont police(const QFont &base, qreal pixels, bool gras, bool italique = false)
{
    QFont f = base;
    f.setPixelSize(qRound(pixels));
    f.setWeight(gras ? QFont::DemiBold : QFont::Normal);
    f.setItalic(italique);
    return f;
}


// One report: the state badge, the contact, the reason, the note, who and
// when, and the menu button on the right.
class DelegueSignalement : public QStyledItemDelegate
{
public:
    ReportsScreen *ecran = nullptr;

    struct Mise
    {
        QRect badge, menu;
        int x = 0, largeur = 0, hauteur = 0;
        QString titre;
        QString motif;
        QStringList note;
        QStringList par;
    };

    static Mise disposer(const QRect &r, const QFont &base, const AppReport &s)
    {
        Mise m;
        m.badge = QRect(r.left() + 16, r.top() + 14, 40, 40);
        m.menu = QRect(r.right() - 48, r.top() + 12, 36, 36);
        m.x = m.badge.right() + 15;
        m.largeur = std::max(40, m.menu.left() - 8 - m.x);
        const QFont ft = police(base, 15, true);
        const QFont fm = police(base, 12.5, true);
        const QFont fn = police(base, 12.5, false, true);
        const QFont fp = police(base, 12, false);
        m.titre = QFontMetrics(ft).elidedText(ReportsScreen::titre(s), Qt::ElideRight, m.largeur);
        m.motif = QFontMetrics(fm).elidedText(s.motif, Qt::ElideRight, m.largeur);
        m.note = lignesCoupees(ReportsScreen::ligneNote(s), fn, m.largeur, 3);
        m.par = lignesCoupees(ReportsScreen::lignePar(s), fp, m.largeur, 2);
        int h = 12 + QFontMetrics(ft).lineSpacing() + 2;
        if (!m.motif.isEmpty())
            h += QFontMetrics(fm).lineSpacing() + 2;
        h += int(m.note.size()) * QFontMetrics(fn).lineSpacing() + (m.note.isEmpty() ? 0 : 2);
        h += int(m.par.size()) * QFontMetrics(fp).lineSpacing() + 12;
        m.hauteur = std::max(h, 68);
        return m;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *modele = static_cast<const ModeleSignalements *>(index.model());
        const int largeur = option.widget ? option.widget->width() : 480;
        return {largeur, disposer(QRect(0, 0, largeur, 0), option.font, modele->signalements().at(index.row())).hauteur};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *modele = static_cast<const ModeleSignalements *>(index.model());
        const AppReport &s = modele->signalements().at(index.row());
        const ThemeColors &t = KovraTheme::current();
        const QRect r = option.rect;
        const Mise m = disposer(r, option.font, s);
        const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state.testFlag(QStyle::State_MouseOver)) {
            p->setPen(Qt::NoPen);
            p->setBrush(t.inputFill);
            p->drawRect(r);
        }
        const QColor couleur = s.traite() ? ReportsScreen::kVert : ReportsScreen::kRouge;
        QColor fond = couleur;
        fond.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(fond);
        p->drawEllipse(m.badge);
        p->drawPixmap(m.badge.center().x() - 11 + 1, m.badge.center().y() - 11 + 1,
                      Icones::pixmap(s.traite() ? QStringLiteral("check") : QStringLiteral("flag"), 22, couleur, dpr));

        int y = r.top() + 12;
        const QFont ft = police(option.font, 15, true);
        p->setFont(ft);
        p->setPen(t.onSurface);
        p->drawText(QRect(m.x, y, m.largeur, QFontMetrics(ft).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, m.titre);
        y += QFontMetrics(ft).lineSpacing() + 2;
        if (!m.motif.isEmpty()) {
            const QFont fm = police(option.font, 12.5, true);
            p->setFont(fm);
            p->drawText(QRect(m.x, y, m.largeur, QFontMetrics(fm).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                        m.motif);
            y += QFontMetrics(fm).lineSpacing() + 2;
        }
        p->setPen(t.onSurfaceVariant);
        if (!m.note.isEmpty()) {
            const QFont fn = police(option.font, 12.5, false, true);
            p->setFont(fn);
            for (const QString &l : m.note) {
                p->drawText(QRect(m.x, y, m.largeur, QFontMetrics(fn).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, l);
                y += QFontMetrics(fn).lineSpacing();
            }
            y += 2;
        }
        const QFont fp = police(option.font, 12, false);
        p->setFont(fp);
        for (const QString &l : m.par) {
            p->drawText(QRect(m.x, y, m.largeur, QFontMetrics(fp).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, l);
            y += QFontMetrics(fp).lineSpacing();
        }
        p->drawPixmap(m.menu.center().x() - 11 + 1, m.menu.center().y() - 11 + 1,
                      Icones::pixmap(QStringLiteral("more_vert"), 22, t.onSurfaceVariant, dpr));
        p->setPen(t.divider);
        p->drawLine(r.left() + 16, r.bottom(), r.right() - 16, r.bottom());
        p->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease || !ecran)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        auto *souris = static_cast<QMouseEvent *>(event);
        const auto *modele = static_cast<const ModeleSignalements *>(index.model());
        const Mise m = disposer(option.rect, option.font, modele->signalements().at(index.row()));
        if (souris->button() == Qt::LeftButton && m.menu.contains(souris->position().toPoint())) {
            ecran->ouvrirMenu(index.row(), souris->globalPosition().toPoint());
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const auto *modele = static_cast<const ModeleSignalements *>(index.model());
        const Mise m = disposer(option.rect, option.font, modele->signalements().at(index.row()));
        if (event->type() == QEvent::ToolTip && m.menu.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Actions"), view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
};

} // namespace

// --- model --------------------------------------------------------------------------------

void ModeleSignalements::setSignalements(QList<AppReport> signalements)
{
    if (signalements == signalements_)
        return;
    beginResetModel();
    signalements_ = std::move(signalements);
    endResetModel();
}

int ModeleSignalements::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(signalements_.size());
}

QVariant ModeleSignalements::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= signalements_.size())
        return {};
    const AppReport &s = signalements_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return ReportsScreen::titre(s);
    if (role == Qt::UserRole)
        return s.id;
    return {};
}

// --- screen -------------------------------------------------------------------------------

QString ReportsScreen::titre(const AppReport &r)
{
    return r.contactName.trimmed().isEmpty() ? r.conversationId : r.contactName;
}

QString ReportsScreen::ligneNote(const AppReport &r)
{
    const QString note = r.note.trimmed();
    return note.isEmpty() ? QString() : QStringLiteral("« ") + note + QStringLiteral(" »");
}

QString ReportsScreen::lignePar(const AppReport &r)
{
    const QString nom = r.reporterName.trimmed();
    QString l = QStringLiteral("Signalé par ") + (nom.isEmpty() ? QStringLiteral("un agent") : r.reporterName);
    if (r.createdAt)
        l += QStringLiteral(" · ") + r.createdAt->toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
    if (r.traite())
        l += QStringLiteral(" · traité");
    return l;
}

QString ReportsScreen::libelleAction(const AppReport &r)
{
    return r.traite() ? QStringLiteral("Rouvrir") : QStringLiteral("Marquer comme traité");
}

QList<AppReport> ReportsScreen::filtrer(const QList<AppReport> &tous, bool aTraiterSeulement)
{
    if (!aTraiterSeulement)
        return tous;
    QList<AppReport> l;
    for (const AppReport &r : tous)
        if (!r.traite())
            l.append(r);
    return l;
}

ReportsScreen::ReportsScreen(QString tenantId, QWidget *parent) : QWidget(parent), depot_(std::move(tenantId))
{
    setObjectName(QStringLiteral("reportsScreen"));
    const ThemeColors &t = KovraTheme::current();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *barre = new KovraAppBar(QStringLiteral("Signalements"));
    filtre_ = new QToolButton;
    filtre_->setObjectName(QStringLiteral("filtreSignalements"));
    filtre_->setIconSize(QSize(22, 22));
    filtre_->setAutoRaise(true);
    filtre_->setCursor(Qt::PointingHandCursor);
    connect(filtre_, &QToolButton::clicked, this, [this] { setATraiterSeulement(!aTraiterSeulement_); });
    barre->setActions({static_cast<QWidget *>(filtre_), static_cast<QWidget *>(menuAide(kAideSignalements))});
    v->addWidget(barre);

    pages_ = new QStackedWidget;
    attente_ = IndicateurProgression::pageAttente(32);
    pages_->addWidget(attente_);

    videPage_ = new QWidget;
    videPage_->setObjectName(QStringLiteral("videSignalements"));
    auto *vv = new QVBoxLayout(videPage_);
    vv->setContentsMargins(32, 24, 32, 24);
    vv->setSpacing(12);
    vv->addStretch(1);
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("flag"), 64, t.onSurfaceVariant, devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    vv->addWidget(icone);
    videTitre_ = new QLabel;
    videTitre_->setObjectName(QStringLiteral("texteVide"));
    videTitre_->setAlignment(Qt::AlignCenter);
    videTitre_->setWordWrap(true);
    videTitre_->setProperty("kovraRole", QStringLiteral("emptyTitle"));
    vv->addWidget(videTitre_);
    auto *explication = new QLabel(kExplication);
    explication->setObjectName(QStringLiteral("explicationVide"));
    explication->setAlignment(Qt::AlignCenter);
    explication->setWordWrap(true);
    explication->setMaximumWidth(520);
    explication->setProperty("kovraRole", QStringLiteral("emptyText"));
    vv->addWidget(explication, 0, Qt::AlignHCenter);
    vv->addStretch(2);
    pages_->addWidget(videPage_);

    modele_ = new ModeleSignalements(this);
    liste_ = new QListView;
    liste_->setObjectName(QStringLiteral("listeSignalements"));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->setResizeMode(QListView::Adjust);
    liste_->setUniformItemSizes(false);
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    liste_->setMouseTracking(true);
    liste_->viewport()->setAttribute(Qt::WA_Hover);
    liste_->setModel(modele_);
    auto *delegue = new DelegueSignalement;
    delegue->setParent(liste_);
    delegue->ecran = this;
    liste_->setItemDelegate(delegue);
    pages_->addWidget(liste_);
    v->addWidget(pages_, 1);

    QPointer<ReportsScreen> self(this);
    flux_ = depot_.watch([self](QList<AppReport> l) {
        if (!self)
            return;
        self->recus_ = std::move(l);
        self->reconstruire();
    });
    reconstruire();
}

ReportsScreen::~ReportsScreen() = default;

void ReportsScreen::setATraiterSeulement(bool oui)
{
    aTraiterSeulement_ = oui;
    reconstruire();
}

QString ReportsScreen::texteVide() const
{
    return pages_->currentWidget() == videPage_ ? videTitre_->text() : QString();
}

bool ReportsScreen::attenteVisible() const
{
    return pages_->currentWidget() == attente_;
}

void ReportsScreen::reconstruire()
{
    filtre_->setIcon(Icones::icone(aTraiterSeulement_ ? QStringLiteral("filter_alt") : QStringLiteral("filter_alt_off")));
    filtre_->setToolTip(aTraiterSeulement_ ? QStringLiteral("Voir aussi les signalements traités")
                                           : QStringLiteral("Ne voir que ceux à traiter"));
    if (!recus_) {
        pages_->setCurrentWidget(attente_);
        return;
    }
    const QList<AppReport> montres = filtrer(*recus_, aTraiterSeulement_);
    modele_->setSignalements(montres);
    if (montres.isEmpty()) {
        videTitre_->setText(aTraiterSeulement_ ? QStringLiteral("Aucun signalement à traiter.")
                                               : QStringLiteral("Aucun signalement."));
        pages_->setCurrentWidget(videPage_);
    } else {
        pages_->setCurrentWidget(liste_);
    }
}

QMenu *ReportsScreen::ouvrirMenu(int ligne, const QPoint &global)
{
    if (ligne < 0 || ligne >= modele_->signalements().size())
        return nullptr;
    const AppReport signalement = modele_->signalements().at(ligne);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuSignalement"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString icone = signalement.traite() ? QStringLiteral("undo") : QStringLiteral("check");
    menu->addAction(Icones::icone(icone, KovraTheme::current().onSurface), libelleAction(signalement));
    QPointer<ReportsScreen> self(this);
    connect(menu, &QMenu::triggered, this, [self, signalement](QAction *) {
        if (self)
            async::fireAndForget(self->action(signalement), kTag);
    });
    menu->popup(global);
    return menu;
}

QCoro::Task<void> ReportsScreen::action(AppReport signalement)
{
    std::optional<QString> par;
    if (AuthController *auth = ContexteSession::instance().auth())
        if (const std::optional<AppUser> &u = auth->user())
            par = u->displayName();
    std::exception_ptr echec;
    try {
        auto ecriture = depot_.setTraite(signalement.id, !signalement.traite(), par);
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_await afficherErreurRacine(echec, QStringLiteral("Action impossible"));
}

} // namespace kovra
