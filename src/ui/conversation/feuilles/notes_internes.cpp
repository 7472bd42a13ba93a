#include "ui/conversation/feuilles/notes_internes.h"

#include "data/resilient_reads.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "ui/utils/time_format.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/log.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("NOTES");
const QColor kOrange = QColor(0xFB, 0x8C, 0x00);
constexpr int kMargeX = 16;
constexpr int kMargeY = 5;
constexpr int kPadding = 10;
constexpr int kBarre = 4;
constexpr int kCorbeille = 20;
constexpr int kLignesMax = 4;

QDateTime maintenant(const Horloge &h)
{
    return QDateTime::fromMSecsSinceEpoch(h.maintenantMs());
}

// The note's text laid out at `largeur` (between words, inside a word only
// when it is wider than the line), measured and drawn the same way.
int disposer(QTextLayout &mise, int largeur)
{
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mise.setTextOption(o);
    mise.beginLayout();
    qreal h = 0;
    for (QTextLine l = mise.createLine(); l.isValid(); l = mise.createLine()) {
        l.setLineWidth(largeur);
        l.setPosition(QPointF(0, h));
        h += l.height();
    }
    mise.endLayout();
    return int(std::ceil(h));
}

int hauteurTexte(const QString &texte, const QFont &police, int largeur)
{
    QTextLayout mise(texte, police);
    return disposer(mise, largeur);
}

QCoro::Task<void> sansReference(QCoro::Task<backend::DocumentRef> ajout)
{
    co_await std::move(ajout);
}

const AppUser *utilisateurSession()
{
    AuthController *auth = ContexteSession::instance().auth();
    return auth && auth->user() ? &*auth->user() : nullptr;
}

SheetBuilder constructeur(QString authorName, QString authorUid, QString conversationId, QString tenantId,
                          OptionsNotes options)
{
    return [=](KovraSheet &) {
        auto *corps = new CorpsGlissant(0.70, 0.40, 0.95);
        corps->colonne()->addWidget(new InternalNotesSheet(authorName, authorUid, conversationId, tenantId, options));
        return corps->enveloppe();
    };
}

} // namespace

// ---------------------------------------------------------------------------
// Model

ModeleNotes::ModeleNotes(QString uid, bool estAdmin, Horloge &horloge, QObject *parent)
    : QAbstractListModel(parent), uid_(std::move(uid)), estAdmin_(estAdmin), horloge_(horloge)
{
}

void ModeleNotes::setNotes(QList<InternalNote> notes)
{
    beginResetModel();
    notes_ = std::move(notes);
    endResetModel();
}

int ModeleNotes::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(notes_.size());
}

QVariant ModeleNotes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= notes_.size())
        return {};
    const InternalNote &n = notes_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RoleTexte:
        return n.text;
    case RoleSignature:
        return QString(n.authorName + QStringLiteral(" · ") + TimeFormat::noteStamp(n.createdAt, maintenant(horloge_)));
    case RoleSupprimable:
        return supprimable(n);
    case RoleId:
        return n.id;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// Delegate

DelegueNote::DelegueNote(QListView *vue) : QStyledItemDelegate(vue), vue_(vue) {}

int DelegueNote::largeurTexte() const
{
    return qMax(80, vue_->viewport()->width() - 2 * kMargeX - kBarre - 2 * kPadding);
}

QRect DelegueNote::zoneCorbeille(const QRect &rect)
{
    const QRect tuile = rect.adjusted(kMargeX, kMargeY, -kMargeX, -kMargeY);
    return QRect(tuile.right() - kPadding - kCorbeille + 4, tuile.bottom() - kPadding - kCorbeille + 4, kCorbeille,
                 kCorbeille);
}

QSize DelegueNote::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont petite = option.font;
    petite.setPointSizeF(petite.pointSizeF() * 0.86);
    const int texte = hauteurTexte(index.data(ModeleNotes::RoleTexte).toString(), option.font, largeurTexte());
    const int signature = qMax(QFontMetrics(petite).height(), kCorbeille - 4);
    return {vue_->viewport()->width(), 2 * kMargeY + 2 * kPadding + texte + 6 + signature};
}

void DelegueNote::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tuile = option.rect.adjusted(kMargeX, kMargeY, -kMargeX, -kMargeY);
    QPainterPath forme;
    forme.addRoundedRect(tuile, 8, 8);
    QColor fond = kOrange;
    fond.setAlpha(22);
    painter->fillPath(forme, fond);
    painter->save();
    painter->setClipPath(forme);
    painter->fillRect(QRect(tuile.left(), tuile.top(), kBarre, tuile.height()), kOrange);
    painter->restore();

    const int x = tuile.left() + kBarre + kPadding;
    const int largeur = largeurTexte();
    const QString texte = index.data(ModeleNotes::RoleTexte).toString();
    QTextLayout mise(texte, option.font);
    disposer(mise, largeur);
    painter->setPen(c.onSurface);
    mise.draw(painter, QPointF(x, tuile.top() + kPadding));

    QFont petite = option.font;
    petite.setPointSizeF(petite.pointSizeF() * 0.86);
    const QFontMetrics fm(petite);
    const bool corbeille = index.data(ModeleNotes::RoleSupprimable).toBool();
    const QRect zone = zoneCorbeille(option.rect);
    const int largeurSignature = largeur - (corbeille ? kCorbeille + 8 : 0);
    painter->setFont(petite);
    painter->setPen(c.onSurfaceVariant);
    painter->drawText(QRect(x, zone.top(), largeurSignature, zone.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(index.data(ModeleNotes::RoleSignature).toString(), Qt::ElideRight,
                                    largeurSignature));
    if (corbeille) {
        const bool survol = (option.state & QStyle::State_MouseOver) &&
                            zone.contains(vue_->viewport()->mapFromGlobal(QCursor::pos()));
        Icones::dessiner(*painter, zone, QStringLiteral("delete_outline"), survol ? c.error : c.onSurfaceVariant);
    }
    painter->restore();
}

bool DelegueNote::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.data(ModeleNotes::RoleSupprimable).toBool()) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && zoneCorbeille(option.rect).contains(e->position().toPoint())) {
            Q_EMIT supprimer(index.data(ModeleNotes::RoleId).toString());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool DelegueNote::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    if (index.data(ModeleNotes::RoleSupprimable).toBool() && zoneCorbeille(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Supprimer la note"), view);
        return true;
    }
    QToolTip::hideText();
    return true;
}

// ---------------------------------------------------------------------------
// Sheet

InternalNotesSheet::InternalNotesSheet(QString authorName, QString authorUid, QString conversationId,
                                       QString tenantId, OptionsNotes options, QWidget *parent)
    : QWidget(parent), depot_(std::move(tenantId), options.firestore), auteur_(std::move(authorName)),
      uid_(std::move(authorUid)), conversationId_(std::move(conversationId)),
      horloge_(options.horloge ? options.horloge : &Horloge::systeme())
{
    setObjectName(QStringLiteral("notesInternes"));
    const ThemeColors &c = KovraTheme::current();
    bool admin = false;
    if (options.estAdmin)
        admin = *options.estAdmin;
    else if (const AppUser *u = utilisateurSession())
        admin = u->isAdmin();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *tete = new QHBoxLayout;
    tete->setContentsMargins(20, 2, 20, 10);
    tete->setSpacing(10);
    auto *icone = new QLabel(this);
    icone->setPixmap(Icones::pixmap(QStringLiteral("sticky_note_2"), 22, kOrange, devicePixelRatioF()));
    tete->addWidget(icone);
    auto *titre = new QLabel(QStringLiteral("Notes internes"), this);
    titre->setObjectName(QStringLiteral("titreNotes"));
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    tete->addWidget(titre);
    auto *prive = new QLabel(QStringLiteral("privées à l'équipe"), this);
    prive->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(c.onSurfaceVariant.name()));
    tete->addWidget(prive, 0, Qt::AlignBottom);
    tete->addStretch(1);
    col->addLayout(tete);

    pile_ = new QStackedWidget(this);
    auto *zoneAttente = new QWidget;
    auto *colAttente = new QVBoxLayout(zoneAttente);
    colAttente->addStretch(1);
    colAttente->addWidget(new IndicateurProgression(28, zoneAttente), 0, Qt::AlignCenter);
    colAttente->addStretch(1);
    attente_ = zoneAttente;
    pile_->addWidget(zoneAttente);

    auto *zoneVide = new QWidget;
    zoneVide->setObjectName(QStringLiteral("aucuneNote"));
    auto *colVide = new QVBoxLayout(zoneVide);
    colVide->setContentsMargins(32, 0, 32, 0);
    colVide->addStretch(1);
    auto *texteVide = new QLabel(QStringLiteral("Aucune note.\nAjoutez un rappel ou un contexte pour l'équipe "
                                                "(non visible par le client)."),
                                 zoneVide);
    texteVide->setObjectName(QStringLiteral("texteAucuneNote"));
    texteVide->setAlignment(Qt::AlignCenter);
    texteVide->setWordWrap(true);
    texteVide->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    colVide->addWidget(texteVide);
    colVide->addStretch(1);
    vide_ = zoneVide;
    pile_->addWidget(zoneVide);

    liste_ = new QListView;
    liste_->setObjectName(QStringLiteral("listeNotes"));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setMouseTracking(true);
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    liste_->setFocusPolicy(Qt::NoFocus);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setResizeMode(QListView::Adjust);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->viewport()->setAutoFillBackground(false);
    modele_ = new ModeleNotes(uid_, admin, *horloge_, liste_);
    liste_->setModel(modele_);
    auto *delegue = new DelegueNote(liste_);
    liste_->setItemDelegate(delegue);
    connect(delegue, &DelegueNote::supprimer, this, &InternalNotesSheet::supprimer);
    pile_->addWidget(liste_);
    col->addWidget(pile_, 1);

    auto *saisie = new QWidget(this);
    saisie->setObjectName(QStringLiteral("saisieNote"));
    auto *rangee = new QHBoxLayout(saisie);
    rangee->setContentsMargins(16, 8, 16, 14);
    rangee->setSpacing(8);
    champ_ = new QPlainTextEdit(saisie);
    champ_->setObjectName(QStringLiteral("champNote"));
    champ_->setPlaceholderText(QStringLiteral("Ajouter une note interne…"));
    champ_->setStyleSheet(QStringLiteral("QPlainTextEdit#champNote { border: 1px solid %1; border-radius: 12px; "
                                         "padding: 2px 6px; background: %2; }")
                              .arg(c.outline.name(), c.inputFill.name()));
    champ_->setTabChangesFocus(true);
    champ_->setToolTip(QStringLiteral("Entrée : enregistrer — Maj+Entrée : nouvelle ligne"));
    champ_->installEventFilter(this);
    connect(champ_, &QPlainTextEdit::textChanged, this, [this] {
        ajusterHauteurChamp();
        actualiser();
    });
    rangee->addWidget(champ_, 1);
    pileEnvoi_ = new QStackedWidget(saisie);
    pileEnvoi_->setFixedSize(40, 40);
    envoi_ = new QToolButton;
    envoi_->setObjectName(QStringLiteral("envoyerNote"));
    envoi_->setToolTip(QStringLiteral("Enregistrer la note"));
    envoi_->setAccessibleName(QStringLiteral("Enregistrer la note"));
    envoi_->setIcon(Icones::icone(QStringLiteral("send"), c.onPrimary));
    envoi_->setIconSize(QSize(20, 20));
    envoi_->setFixedSize(40, 40);
    envoi_->setCursor(Qt::PointingHandCursor);
    envoi_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; } "
                                         "QToolButton:disabled { background: %2; }")
                              .arg(c.primary.name(), c.divider.name()));
    connect(envoi_, &QToolButton::clicked, this, [this] { async::fireAndForget(ajouter(), kTag); });
    pileEnvoi_->addWidget(envoi_);
    auto *attenteEnvoi = new QWidget;
    auto *colAttenteEnvoi = new QVBoxLayout(attenteEnvoi);
    colAttenteEnvoi->setContentsMargins(0, 0, 0, 0);
    colAttenteEnvoi->addWidget(new IndicateurProgression(20, attenteEnvoi), 0, Qt::AlignCenter);
    pileEnvoi_->addWidget(attenteEnvoi);
    rangee->addWidget(pileEnvoi_, 0, Qt::AlignBottom);
    col->addWidget(saisie);
    ajusterHauteurChamp();

    QPointer<InternalNotesSheet> self(this);
    flux_ = depot_.watchNotes(
        conversationId_,
        [self](QList<InternalNote> notes) {
            if (!self)
                return;
            self->recu_ = true;
            self->modele_->setNotes(std::move(notes));
            self->actualiser();
        },
        [](const backend::BackendError &e) {
            // The stream goes on trying; the spinner stays until a first answer.
            log::failure(kTag, QStringLiteral("notes illisibles"), e.toString());
        });
    actualiser();
}

InternalNotesSheet::~InternalNotesSheet() = default;

KovraSheet *InternalNotesSheet::ouvrir(QWidget *contexte, QString authorName, QString authorUid,
                                       QString conversationId, QString tenantId, OptionsNotes options)
{
    if (conversationId.isEmpty() || tenantId.isEmpty())
        return nullptr;
    SheetOptions o;
    o.closeButton = false;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    return KovraSheet::ouvrir(contexte, constructeur(authorName, authorUid, conversationId, tenantId, options), o);
}

QCoro::Task<void> InternalNotesSheet::show(QWidget *contexte, QString authorName, QString authorUid,
                                           QString conversationId, QString tenantId, OptionsNotes options)
{
    if (conversationId.isEmpty() || tenantId.isEmpty())
        co_return;
    SheetOptions o;
    o.closeButton = false;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, constructeur(authorName, authorUid, conversationId, tenantId, options), o);
    co_await std::move(feuille);
}

KovraSheet *InternalNotesSheet::ouvrirPourLaSession(QWidget *contexte, QString conversationId)
{
    const AppUser *u = utilisateurSession();
    if (!u)
        return nullptr;
    return ouvrir(contexte, u->displayName(), u->uid(), std::move(conversationId), u->tenantId());
}

QCoro::Task<void> InternalNotesSheet::ajouter()
{
    const QString texte = champ_->toPlainText().trimmed();
    if (texte.isEmpty() || enregistrement_)
        co_return;
    enregistrement_ = true;
    actualiser();
    QPointer<InternalNotesSheet> self(this);
    std::exception_ptr echec;
    try {
        // Offline (or past the local-write limit) the note stands on the
        // device and goes up with the link; the sheet is free at once.
        QCoro::Task<void> ajout = sansReference(depot_.addNote(conversationId_, auteur_, uid_, texte));
        QCoro::Task<void> garde = ecritureLocale(std::move(ajout), QStringLiteral("note interne"));
        co_await std::move(garde);
    } catch (...) {
        echec = std::current_exception();
    }
    if (self) {
        if (!echec)
            champ_->clear();
        enregistrement_ = false;
        actualiser();
    }
    if (echec)
        std::rethrow_exception(echec);
}

void InternalNotesSheet::supprimer(const QString &noteId)
{
    async::fireAndForget(depot_.deleteNote(conversationId_, noteId), kTag);
}

void InternalNotesSheet::actualiser()
{
    if (!recu_)
        pile_->setCurrentWidget(attente_);
    else if (modele_->rowCount() == 0)
        pile_->setCurrentWidget(vide_);
    else
        pile_->setCurrentWidget(liste_);
    envoi_->setEnabled(!champ_->toPlainText().trimmed().isEmpty());
    pileEnvoi_->setCurrentIndex(enregistrement_ ? 1 : 0);
    Q_EMIT etatChange();
}

void InternalNotesSheet::ajusterHauteurChamp()
{
    const QFontMetrics fm(champ_->font());
    const int lignesTexte = qMax(1, int(champ_->document()->size().height()));
    const int lignes = qMin(lignesTexte, kLignesMax);
    champ_->setVerticalScrollBarPolicy(lignesTexte > kLignesMax ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int marges = int(champ_->document()->documentMargin() * 2) + champ_->frameWidth() * 2 + 6;
    champ_->setFixedHeight(lignes * fm.lineSpacing() + marges);
}

bool InternalNotesSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == champ_ && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            async::fireAndForget(ajouter(), kTag);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kovra
