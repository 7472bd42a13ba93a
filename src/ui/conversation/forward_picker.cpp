#include "ui/conversation/forward_picker.h"

#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("TRANSFERT");
constexpr int kHauteurLigne = 60;

class DelegueDestinataire : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), kHauteurLigne};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &c = KovraTheme::current();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, c.dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 8));
        const QRectF disque(r.left() + 16, r.center().y() - 20, 40, 40);
        p->setPen(Qt::NoPen);
        QColor fond = KovraTheme::kDefaultBrand;
        fond.setAlphaF(0.12);
        p->setBrush(fond);
        p->drawEllipse(disque);
        Icones::dessiner(*p, disque.adjusted(9, 9, -9, -9), QStringLiteral("person"), KovraTheme::kDefaultBrand);
        const QRect texte(r.left() + 70, r.top() + 10, r.width() - 86, r.height() - 20);
        QFont f = QApplication::font();
        f.setPixelSize(15);
        p->setFont(f);
        p->setPen(c.onSurface);
        const QString nom = index.data(Qt::DisplayRole).toString();
        p->drawText(texte, Qt::AlignLeft | Qt::AlignTop, QFontMetrics(f).elidedText(nom, Qt::ElideRight, texte.width()));
        f.setPixelSize(12);
        p->setFont(f);
        p->setPen(c.onSurfaceVariant);
        p->drawText(texte, Qt::AlignLeft | Qt::AlignBottom, index.data(Qt::UserRole).toString());
        if (index.row() + 1 < index.model()->rowCount())
            p->fillRect(QRect(texte.left(), r.bottom(), r.right() - texte.left(), 1), c.divider);
        p->restore();
    }
};

SheetBuilder constructeur(ForwardPicker::Chargement charger, std::shared_ptr<std::optional<Conversation>> choix)
{
    return [charger, choix](KovraSheet &sheet) {
        auto *picker = new ForwardPicker(charger);
        QObject::connect(picker, &ForwardPicker::choisie, &sheet, [&sheet, choix](const Conversation &c) {
            *choix = c;
            sheet.fermer(QVariant(true));
        });
        if (QWidget *hote = sheet.parentWidget())
            picker->setFixedHeight(int(hote->height() * 0.7));
        return picker;
    };
}

} // namespace

class ModeleDestinataires : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setConversations(QList<Conversation> c)
    {
        beginResetModel();
        conversations_ = std::move(c);
        endResetModel();
    }
    const QList<Conversation> &conversations() const { return conversations_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(conversations_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= conversations_.size())
            return {};
        const Conversation &c = conversations_.at(index.row());
        if (role == Qt::DisplayRole)
            return c.contactName.isEmpty() ? c.id : c.contactName;
        if (role == Qt::UserRole)
            return c.phone.isEmpty() ? c.id : c.phone;
        return {};
    }

private:
    QList<Conversation> conversations_;
};

ForwardPicker::ForwardPicker(Chargement chargement, QWidget *parent)
    : QWidget(parent)
    , charger_(std::move(chargement))
    , modele_(new ModeleDestinataires(this))
{
    setObjectName(QStringLiteral("forward-picker"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 16, 0, 0);
    colonne->setSpacing(0);
    auto *titre = new QLabel(QStringLiteral("Transférer à…"), this);
    QFont f = titre->font();
    f.setPixelSize(16);
    f.setBold(true);
    titre->setFont(f);
    titre->setContentsMargins(20, 0, 20, 4);
    colonne->addWidget(titre);
    recherche_ = new KovraSearchField(
        [this](const QString &texte) { async::fireAndForget(charger(texte), kTag); },
        QStringLiteral("Rechercher un nom ou un numéro"), QMargins(16, 8, 16, 8), {}, this);
    colonne->addWidget(recherche_);
    auto *trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().divider)));
    colonne->addWidget(trait);

    auto *zone = new QWidget(this);
    pile_ = new QStackedLayout(zone);
    attente_ = new QWidget(zone);
    auto *attenteLigne = new QVBoxLayout(attente_);
    attenteLigne->addWidget(new IndicateurProgression(28, attente_), 0, Qt::AlignCenter);
    pile_->addWidget(attente_);
    vide_ = new QLabel(QStringLiteral("Aucun contact."), zone);
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    pile_->addWidget(vide_);
    liste_ = new QListView(zone);
    liste_->setObjectName(QStringLiteral("destinataires"));
    liste_->setModel(modele_);
    liste_->setItemDelegate(new DelegueDestinataire(liste_));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setMouseTracking(true);
    liste_->setUniformItemSizes(true);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    liste_->viewport()->setAutoFillBackground(false);
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid() && i.row() < modele_->conversations().size())
            Q_EMIT choisie(modele_->conversations().at(i.row()));
    });
    pile_->addWidget(liste_);
    colonne->addWidget(zone, 1);
    setMinimumHeight(320);
    async::fireAndForget(charger(QString()), kTag);
}

ForwardPicker::~ForwardPicker() = default;

const QList<Conversation> &ForwardPicker::conversations() const
{
    return modele_->conversations();
}

void ForwardPicker::afficher()
{
    if (chargement_)
        pile_->setCurrentWidget(attente_);
    else if (modele_->rowCount() == 0)
        pile_->setCurrentWidget(vide_);
    else
        pile_->setCurrentWidget(liste_);
}

QCoro::Task<void> ForwardPicker::charger(QString requete)
{
    const quint64 moi = ++generation_;
    chargement_ = true;
    afficher();
    QPointer<ForwardPicker> self(this);
    QList<Conversation> trouvees;
    try {
        QCoro::Task<QList<Conversation>> t = charger_(requete);
        trouvees = co_await std::move(t);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("liste des contacts"), QString::fromUtf8(e.what()));
    }
    // Closed meanwhile, or a newer search started: this answer is stale.
    if (!self || moi != self->generation_)
        co_return;
    self->modele_->setConversations(std::move(trouvees));
    self->chargement_ = false;
    self->afficher();
}

QCoro::Task<std::optional<Conversation>> ForwardPicker::choisir(QWidget *contexte, Chargement charger)
{
    auto choix = std::make_shared<std::optional<Conversation>>();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const SheetBuilder construire = constructeur(std::move(charger), choix);
    QCoro::Task<std::optional<QVariant>> feuille = showKovraSheet(contexte, construire, options);
    const std::optional<QVariant> fermee = co_await std::move(feuille);
    if (!fermee)
        co_return std::nullopt;
    co_return *choix;
}

QCoro::Task<std::optional<Conversation>> ForwardPicker::choisir(QWidget *contexte, ChatController &controleur)
{
    QPointer<ChatController> ctrl(&controleur);
    Chargement charger = [ctrl](QString requete) -> QCoro::Task<QList<Conversation>> {
        if (!ctrl)
            throw std::runtime_error("conversation fermée");
        return ctrl->listContacts(std::move(requete));
    };
    return choisir(contexte, std::move(charger));
}

} // namespace kovra
