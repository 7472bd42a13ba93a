#include "ui/inbox/stage_picker.h"

#include "data/collaboration_repository.h"
#include "data/crm_stage_repository.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "utils/async.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kovra {

namespace {

enum Role { SousTitreRole = Qt::UserRole + 1, IconeRole, CouleurRole, CocheRole };

// A row of the stage list: icon, title, up to three lines of subtitle, and a
// red check on the current stage.
class DelegueEtape : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kMarge = 16;
    static constexpr int kIcone = 24;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString sous = index.data(SousTitreRole).toString();
        // The row is as wide as the list's viewport, whatever the option says.
        auto *vue = qobject_cast<const QAbstractItemView *>(parent());
        const int largeurVue = vue ? vue->viewport()->width() : option.rect.width();
        int h = 48;
        if (!sous.isEmpty()) {
            QFont f = option.font;
            f.setPixelSize(12);
            const QFontMetrics fm(f);
            const int largeur = qMax(80, largeurVue - 2 * kMarge - kIcone - 16 - 28);
            const int lignes =
                qBound(1, fm.boundingRect(QRect(0, 0, largeur, 1000), Qt::TextWordWrap, sous).height() / fm.lineSpacing(), 3);
            h = 30 + lignes * fm.lineSpacing() + 10;
        }
        return {qMax(1, largeurVue - 2), h};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &c = KovraTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(option.rect, c.divider);
        const QRect r = option.rect.adjusted(kMarge, 0, -kMarge, 0);
        const QString sous = index.data(SousTitreRole).toString();
        const int haut = sous.isEmpty() ? r.center().y() - kIcone / 2 : r.top() + 10;
        Icones::dessiner(*p, QRectF(r.left(), haut, kIcone, kIcone), index.data(IconeRole).toString(),
                         index.data(CouleurRole).value<QColor>());
        const bool coche = index.data(CocheRole).toBool();
        const int gauche = r.left() + kIcone + 16;
        const int droite = r.right() - (coche ? 30 : 0);
        QFont titre = option.font;
        titre.setPixelSize(14);
        titre.setWeight(coche ? QFont::DemiBold : QFont::Normal);
        p->setFont(titre);
        p->setPen(c.onSurface);
        const QFontMetrics fmt(titre);
        const QRect zoneTitre(gauche, sous.isEmpty() ? r.top() : r.top() + 8, droite - gauche,
                              sous.isEmpty() ? r.height() : fmt.height() + 4);
        p->drawText(zoneTitre, Qt::AlignLeft | Qt::AlignVCenter,
                    fmt.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, zoneTitre.width()));
        if (!sous.isEmpty()) {
            QFont f = option.font;
            f.setPixelSize(12);
            p->setFont(f);
            p->setPen(c.onSurfaceVariant);
            const QFontMetrics fm(f);
            p->drawText(QRect(gauche, zoneTitre.bottom() + 2, droite - gauche, 3 * fm.lineSpacing()),
                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, sous);
        }
        if (coche)
            Icones::dessiner(*p, QRectF(r.right() - 22, r.center().y() - 11, 22, 22), QStringLiteral("check"),
                             KovraTheme::kDefaultBrand);
        p->restore();
    }
};

QListWidgetItem *ligne(const QString &titre, const QString &sous, const QString &icone, const QColor &couleur,
                       bool coche)
{
    auto *item = new QListWidgetItem(titre);
    item->setData(SousTitreRole, sous);
    item->setData(IconeRole, icone);
    item->setData(CouleurRole, couleur);
    item->setData(CocheRole, coche);
    return item;
}

QString espaceDeSession()
{
    const AuthController *auth = ContexteSession::instance().auth();
    return auth && auth->user() ? auth->user()->tenantId() : QString();
}

std::optional<Conversation> conversationDe(ChatController *chat, const QString &id)
{
    if (!chat)
        return std::nullopt;
    if (std::optional<Conversation> s = chat->selected(); s && s->id == id)
        return s;
    for (const Conversation &c : chat->conversations())
        if (c.id == id)
            return c;
    return std::nullopt;
}

QCoro::Task<void> enregistrerUne(QPointer<ChatController> chat, QString id, ChoixEtape choix)
{
    std::exception_ptr echec;
    try {
        if (!chat)
            throw std::runtime_error("La messagerie n'est pas ouverte : reconnectez-vous.");
        auto ecriture = chat->setStage(id, choix.stage, choix.won, choix.lostReason,
                                       choix.note.isEmpty() ? std::nullopt : std::optional<QString>(choix.note));
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        co_await afficherErreurRacine(echec, QStringLiteral("Étape non enregistrée"));
}

QCoro::Task<void> enregistrerPlusieurs(QString tenantId, QStringList ids, ChoixEtape choix)
{
    std::exception_ptr echec;
    try {
        CollaborationRepository depot(tenantId);
        auto ecriture = depot.bulkStage(ids, choix.stage, choix.lostReason,
                                        choix.note.isEmpty() ? std::nullopt : std::optional<QString>(choix.note));
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        co_await afficherErreurRacine(echec, QStringLiteral("Étape non enregistrée"));
        co_return;
    }
    if (choix.won) {
        const CrmStageRepository crm;
        auto conversion = crm.syncWonAll(ids);
        co_await std::move(conversion);
    }
}

} // namespace

KovraSheet *StagePicker::show(QWidget *contexte, const QString &label, std::optional<QString> currentStage,
                              std::function<void(ChoixEtape)> onPicked, const QString &tenantId,
                              std::optional<QString> currentNote)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    return KovraSheet::ouvrir(
        contexte,
        [=](KovraSheet &sheet) -> QWidget * {
            Q_UNUSED(sheet);
            return new StagePicker(label, currentStage, onPicked, tenantId, currentNote);
        },
        options);
}

KovraSheet *StagePicker::ouvrirPourConversation(QWidget *contexte, const QString &conversationId,
                                                ServicesEtape services)
{
    if (!services.chat)
        services.chat = ContexteSession::instance().chat();
    if (services.tenantId.isEmpty())
        services.tenantId = espaceDeSession();
    if (services.tenantId.isEmpty() || conversationId.isEmpty())
        return nullptr;
    const std::optional<Conversation> c = conversationDe(services.chat, conversationId);
    QString label = conversationId;
    std::optional<QString> etape;
    std::optional<QString> note;
    if (c) {
        label = c->contactName.isEmpty() ? c->id : c->contactName;
        etape = c->stage;
        note = c->stageNote;
    }
    QPointer<ChatController> chat = services.chat;
    return show(
        contexte, label, etape,
        [chat, conversationId](ChoixEtape choix) {
            async::fireAndForget(enregistrerUne(chat, conversationId, std::move(choix)), QStringLiteral("ETAPE"));
        },
        services.tenantId, note);
}

KovraSheet *StagePicker::ouvrirPourSelection(QWidget *contexte, const QStringList &conversationIds,
                                             ServicesEtape services)
{
    if (services.tenantId.isEmpty())
        services.tenantId = espaceDeSession();
    if (services.tenantId.isEmpty() || conversationIds.isEmpty())
        return nullptr;
    const QString tenantId = services.tenantId;
    return show(
        contexte, QStringLiteral("%1 conversation(s)").arg(conversationIds.size()), std::nullopt,
        [tenantId, conversationIds](ChoixEtape choix) {
            async::fireAndForget(enregistrerPlusieurs(tenantId, conversationIds, std::move(choix)),
                                 QStringLiteral("ETAPE"));
        },
        tenantId);
}

StagePicker::StagePicker(QString label, std::optional<QString> currentStage, std::function<void(ChoixEtape)> onPicked,
                         QString tenantId, std::optional<QString> currentNote, QWidget *parent)
    : QWidget(parent), courante_(std::move(currentStage)), onPicked_(std::move(onPicked)), depot_(tenantId)
{
    setObjectName(QStringLiteral("stagePicker"));
    if (courante_ && courante_->isEmpty())
        courante_.reset();
    const ThemeColors &c = KovraTheme::current();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(6);
    auto *entete = new SheetHeader(QStringLiteral("Étape de vente — ") + label,
                                   QStringLiteral("Où en est ce dossier ? C'est ce qui alimente l'entonnoir du "
                                                  "tableau de bord."));
    v->addWidget(entete);

    auto *legende = new QLabel(QStringLiteral("Observation (facultatif)"));
    legende->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px;"));
    note_ = new QLineEdit(currentNote.value_or(QString()));
    note_->setObjectName(QStringLiteral("observationEtape"));
    note_->setPlaceholderText(QStringLiteral("ex. Attend le devis avant de se décider"));
    note_->setMaxLength(kNoteMax);
    note_->setMinimumHeight(36);
    note_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 10px; }")
                             .arg(KovraTheme::css(c.outline)));
    auto *champ = new QVBoxLayout;
    champ->setContentsMargins(20, 0, 20, 4);
    champ->setSpacing(4);
    champ->addWidget(legende);
    champ->addWidget(note_);
    v->addLayout(champ);

    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.divider)));
    v->addWidget(trait);

    auto *hote = new QWidget;
    pile_ = new QStackedLayout(hote);
    auto *attente = new QWidget;
    auto *centre = new QVBoxLayout(attente);
    centre->addWidget(new IndicateurProgression(28), 0, Qt::AlignCenter);
    pile_->addWidget(attente);
    liste_ = new QListWidget;
    liste_->setObjectName(QStringLiteral("listeEtapes"));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setItemDelegate(new DelegueEtape(liste_));
    liste_->setMouseTracking(true);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->setResizeMode(QListView::Adjust);
    liste_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    pile_->addWidget(liste_);
    v->addWidget(hote, 1);
    connect(liste_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choisirLigne(liste_->row(item)); });

    QPointer<StagePicker> self(this);
    fluxEtapes_ = depot_.watch([self](QList<SaleStage> etapes) {
        if (self)
            self->surEtapes(std::move(etapes));
    });
    fluxRaisons_ = depot_.watchLostReasons([self](QStringList raisons) {
        if (!self || self->raisonsConnues_)
            return;
        self->raisonsRecues_ = std::move(raisons);
        self->raisonsConnues_ = true;
    });
}

void StagePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opens at 62 % of the window's height.
    if (QWidget *fenetre = window())
        setMinimumHeight(qMax(320, int(fenetre->height() * 0.62)));
}

bool StagePicker::enChargement() const
{
    return pile_->currentIndex() == 0;
}

QString StagePicker::sousTitre(const SaleStage &etape)
{
    const QString description = etape.description.trimmed().isEmpty() ? QString() : etape.description;
    if (!etape.isWon)
        return description;
    return description.isEmpty() ? kPhraseGagnee : description + QLatin1Char('\n') + kPhraseGagnee;
}

void StagePicker::surEtapes(QList<SaleStage> etapes)
{
    const ThemeColors &c = KovraTheme::current();
    etapes_ = std::move(etapes);
    liste_->clear();
    liste_->addItem(ligne(QStringLiteral("Hors pipeline"), {}, QStringLiteral("remove_circle_outline"),
                          c.onSurfaceVariant, !courante_));
    for (const SaleStage &e : etapes_) {
        QString icone = QStringLiteral("radio_button_unchecked");
        QColor couleur = KovraTheme::kDefaultBrand;
        if (e.isWon) {
            icone = QStringLiteral("emoji_events");
            couleur = QColor(0x2E, 0x7D, 0x32);
        } else if (e.isLost) {
            icone = QStringLiteral("cancel");
            couleur = QColor(0x9E, 0x9E, 0x9E);
        }
        liste_->addItem(ligne(e.name, sousTitre(e), icone, couleur, courante_ && *courante_ == e.name));
    }
    pile_->setCurrentIndex(1);
}

void StagePicker::choisirLigne(int row)
{
    if (fini_ || row < 0 || row > etapes_.size())
        return;
    if (row == 0) {
        appliquer(std::nullopt, std::nullopt);
        return;
    }
    const SaleStage &e = etapes_.at(row - 1);
    if (e.isLost)
        demanderRaison(e);
    else
        appliquer(e, std::nullopt);
}

void StagePicker::appliquer(std::optional<SaleStage> etape, std::optional<QString> raison)
{
    if (fini_)
        return;
    fini_ = true;
    ChoixEtape choix;
    if (etape) {
        choix.stage = etape->name;
        choix.won = etape->isWon;
    }
    choix.lostReason = std::move(raison);
    choix.note = note_->text().trimmed();
    if (onPicked_)
        onPicked_(std::move(choix));
    KovraSheet::fermerDepuis(this);
}

void StagePicker::demanderRaison(const SaleStage &etape)
{
    const QStringList raisons = raisonsConnues_ ? raisonsRecues_ : StageRepository::raisonsParDefaut();
    const CadreDialogue cadre = cadreDialogue(window(), QStringLiteral("raisonsPerte"),
                                              QStringLiteral("Pourquoi ce dossier est-il perdu ?"), 320, 480);
    if (!cadre.dialogue)
        return;
    QDialog *d = cadre.dialogue;
    QVBoxLayout *v = cadre.colonne;
    v->setSpacing(0);
    auto *titre = new QLabel(d->windowTitle());
    titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; padding-bottom: 8px;"));
    v->addWidget(titre);
    QPointer<StagePicker> self(this);
    auto ajouter = [&](const QString &texte, std::optional<QString> raison, bool italique) {
        auto *b = new QPushButton(texte);
        b->setProperty("kovraRole", QStringLiteral("text"));
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 10px;%1")
                             .arg(italique ? QStringLiteral(" font-style: italic;") : QString()));
        b->setCursor(Qt::PointingHandCursor);
        v->addWidget(b);
        connect(b, &QPushButton::clicked, d, [self, d, etape, raison] {
            d->accept();
            if (self)
                self->appliquer(etape, raison);
        });
    };
    for (const QString &r : raisons)
        ajouter(r, r, false);
    ajouter(QStringLiteral("Sans motif précis"), std::nullopt, true);
    raisons_ = d;
    montrerDialogue(d, nullptr);
}

} // namespace kovra
