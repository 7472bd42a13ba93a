#include "ui/outbox/tout_envoyer_sheet.h"

#include "data/retrait_file.h"
#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "sync/sync_coordinator.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/common/typo.h"
#include "ui/outbox/piece_bloquee_sheet.h"
#include "ui/outbox/piece_en_file_sheet.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kovra {

using namespace outbox_ui;
namespace outbox = db::outbox;

namespace {

constexpr int kMontrees = 3;

QLabel *icone(const QString &nom, const QColor &couleur, int taille, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(Icones::pixmap(nom, taille, couleur, parent ? parent->devicePixelRatioF() : 1.0));
    l->setFixedSize(taille, taille);
    return l;
}

// A row of a block: the kind's icon, a title, a chevron, and the reason
// below; a click opens the blocked-piece sheet.
QToolButton *rangeePiece(const db::OutboxRow &row, const QString &titre, const QString &motif, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("rangeePiece"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(Icones::icone(naturePiece(row.kind).icone));
    b->setIconSize(QSize(20, 20));
    b->setText(titre + QStringLiteral("  ›\n") + motif);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 4px; }"));
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QToolButton::clicked, b, [b, row] { PieceBloqueeSheet::ouvrirSheet(b, row); });
    return b;
}

// The text on at most `lignes` lines, the last one cut with an ellipsis.
QStringList couper(const QString &texte, const QFont &police, int largeur, int lignes)
{
    QStringList out;
    QTextLayout layout(texte, police);
    layout.beginLayout();
    const QFontMetrics fm(police);
    for (;;) {
        QTextLine ligne = layout.createLine();
        if (!ligne.isValid())
            break;
        ligne.setLineWidth(largeur);
        if (out.size() == lignes - 1) {
            out.append(fm.elidedText(texte.mid(ligne.textStart()), Qt::ElideRight, largeur));
            break;
        }
        out.append(texte.mid(ligne.textStart(), ligne.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

} // namespace

PiecesEnAttenteModel::PiecesEnAttenteModel(QObject *parent) : QAbstractListModel(parent) {}

void PiecesEnAttenteModel::setPieces(QList<db::OutboxRow> pieces)
{
    beginResetModel();
    pieces_ = std::move(pieces);
    decrire();
    endResetModel();
}

void PiecesEnAttenteModel::setNoms(NomsProduits noms)
{
    noms_ = std::move(noms);
    decrire();
    if (!pieces_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(pieces_.size()) - 1), {Qt::DisplayRole});
}

void PiecesEnAttenteModel::decrire()
{
    descriptions_.clear();
    const NomsProduits noms = noms_;
    const NomDeProduit nameOf = [noms](const QString &id) { return noms.value(id, id); };
    for (const db::OutboxRow &row : pieces_)
        descriptions_.append(resumerRetrait(row, nameOf).description);
}

int PiecesEnAttenteModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(pieces_.size());
}

QVariant PiecesEnAttenteModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= pieces_.size())
        return {};
    const db::OutboxRow &row = pieces_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return descriptions_.value(index.row());
    case LocalIdRole:
        return row.localId;
    case StatutRole:
        return row.status;
    case GenreRole:
        return row.kind;
    default:
        return {};
    }
}

void PieceEnAttenteDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const ThemeColors &theme = KovraTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, theme.inputFill);
    const QRect r = option.rect.adjusted(12, 8, -12, -8);
    Icones::dessiner(*painter, QRectF(r.left(), r.top() + 2, 22, 22),
                     naturePiece(index.data(PiecesEnAttenteModel::GenreRole).toString()).icone, theme.onSurfaceVariant);
    Icones::dessiner(*painter, QRectF(r.right() - 20, r.center().y() - 10, 20, 20), QStringLiteral("chevron_right"),
                     theme.onSurfaceVariant);

    const int gauche = r.left() + 36;
    const int largeur = std::max(40, r.right() - 28 - gauche);
    const QFont police = policeDeTaille(option.font, 13.5);
    const QFontMetrics fm(police);
    painter->setFont(police);
    painter->setPen(theme.onSurface);
    int y = r.top();
    for (const QString &ligne : couper(index.data().toString(), police, largeur, 2)) {
        painter->drawText(QRect(gauche, y, largeur, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, ligne);
        y += fm.height();
    }
    const bool enVol = index.data(PiecesEnAttenteModel::StatutRole).toString() == outbox::kInFlight;
    const QFont petite = policeDeTaille(option.font, 12, QFont::DemiBold);
    painter->setFont(petite);
    painter->setPen(enVol ? kBleu : kOrange);
    painter->drawText(QRect(gauche, y + 2, largeur, QFontMetrics(petite).height()), Qt::AlignLeft | Qt::AlignVCenter,
                      enVol ? QStringLiteral("En cours d'envoi") : QStringLiteral("En attente d'envoi"));
    painter->restore();
}

QSize PieceEnAttenteDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFont police = policeDeTaille(option.font, 13.5);
    // The rows are as wide as the view: their height follows from it.
    const auto *vue = qobject_cast<const QAbstractItemView *>(option.widget);
    const int largeurVue = vue ? vue->viewport()->width() : option.rect.width();
    const int largeur = std::max(40, largeurVue - 24 - 36 - 28);
    const int lignes = int(couper(index.data().toString(), police, largeur, 2).size());
    return {0,
            16 + std::max(1, lignes) * QFontMetrics(police).height() + 4 +
                QFontMetrics(policeDeTaille(option.font, 12)).height()};
}

ToutEnvoyerSheet::ToutEnvoyerSheet(QString tenantId, QWidget *parent) : QWidget(parent), tenantId_(std::move(tenantId))
{
    setObjectName(QStringLiteral("toutEnvoyerSheet"));
    // Its content changes height at every change of the outbox: the sheet
    // takes the window's height once, rather than jumping.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    auto *interieur = new QWidget;
    auto *colonne = new QVBoxLayout(interieur);
    colonne->setContentsMargins(22, 8, 22, 20);
    colonne->setSpacing(10);
    QScrollArea *zone = zoneAjustee(interieur, this);
    dehors->addWidget(zone);

    haut_ = new QVBoxLayout;
    haut_->setSpacing(10);
    colonne->addLayout(haut_);

    // The list of pieces, closed at first.
    zoneListe_ = new QWidget(interieur);
    auto *colListe = new QVBoxLayout(zoneListe_);
    colListe->setContentsMargins(0, 0, 0, 0);
    ouvrirListe_ = new QToolButton(zoneListe_);
    ouvrirListe_->setObjectName(QStringLiteral("voirLesPieces"));
    ouvrirListe_->setCheckable(true);
    ouvrirListe_->setAutoRaise(true);
    ouvrirListe_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ouvrirListe_->setIcon(Icones::icone(QStringLiteral("expand_more")));
    ouvrirListe_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ouvrirListe_->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 0px; font-weight: 600; border: none; }"
                                              " QToolButton:checked { background: transparent; }"));
    colListe->addWidget(ouvrirListe_);
    colListe->addWidget(texte(QStringLiteral("Pour lire une pièce, ou la retirer avant son envoi (administrateur)."),
                              zoneListe_, 12.5, -1, couleurIndice()));
    modele_ = new PiecesEnAttenteModel(this);
    liste_ = new QListView(zoneListe_);
    liste_->setObjectName(QStringLiteral("listePieces"));
    liste_->setModel(modele_);
    liste_->setItemDelegate(new PieceEnAttenteDelegate(liste_));
    liste_->setMouseTracking(true);
    liste_->setUniformItemSizes(false);
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->setResizeMode(QListView::Adjust);
    liste_->hide();
    colListe->addWidget(liste_);
    connect(ouvrirListe_, &QToolButton::toggled, this, [this](bool ouvert) {
        liste_->setVisible(ouvert);
        ouvrirListe_->setIcon(Icones::icone(ouvert ? QStringLiteral("expand_less") : QStringLiteral("expand_more")));
    });
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex &index) {
        PieceEnFileSheet::ouvrirSheet(this, index.data(PiecesEnAttenteModel::LocalIdRole).toString());
    });
    colonne->addWidget(zoneListe_);

    bas_ = new QVBoxLayout;
    bas_->setSpacing(10);
    colonne->addLayout(bas_);
    colonne->addStretch(1);

    construire();
    construireListe();

    db::OutboxDao &dao = SyncCoordinator::instance().db().outboxDao();
    abonnements_.add(dao.watchRefusees(tenantId_, [this](QList<db::OutboxRow> rows) {
        refusees_ = std::move(rows);
        construire();
    }));
    abonnements_.add(dao.watchBloquees(tenantId_, [this](QList<db::OutboxRow> rows) {
        bloquees_ = std::move(rows);
        construire();
    }));
    abonnements_.add(dao.watchParGenre(tenantId_, [this](QMap<QString, int> comptes) {
        parGenre_ = std::move(comptes);
        construire();
    }));
    abonnements_.add(dao.watchPiecesEnAttente(tenantId_, [this](QList<db::OutboxRow> rows) {
        modele_->setPieces(std::move(rows));
        construireListe();
    }));
    // The names come after the first frame: the sheet shows at once.
    QTimer::singleShot(0, this, [this] { async::fireAndForget(chargerNoms(), "FILE"); });
}

ToutEnvoyerSheet::~ToutEnvoyerSheet() = default;

QCoro::Task<void> ToutEnvoyerSheet::ouvrir(QPointer<QWidget> contexte)
{
    const QString espace = espaceConnecte();
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.closeButton = false;
    co_await showKovraSheet(
        contexte, [espace](KovraSheet &) { return new ToutEnvoyerSheet(espace); }, options);
}

KovraSheet *ToutEnvoyerSheet::ouvrirSheet(QWidget *contexte)
{
    const QString espace = espaceConnecte();
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.closeButton = false;
    return KovraSheet::ouvrir(contexte, [espace](KovraSheet &) { return new ToutEnvoyerSheet(espace); }, options);
}

QCoro::Task<void> ToutEnvoyerSheet::chargerNoms()
{
    QPointer<ToutEnvoyerSheet> self(this);
    NomsProduits noms = co_await nomsDuCatalogue(tenantId_);
    if (self && !noms.isEmpty())
        modele_->setNoms(std::move(noms));
}

int ToutEnvoyerSheet::total() const
{
    int n = 0;
    for (int c : parGenre_)
        n += c;
    return n;
}

QString ToutEnvoyerSheet::titre() const
{
    if (total() > 0)
        return QString::number(total()) + QStringLiteral(" élément(s) sur cet appareil");
    return refusees_.isEmpty() ? QStringLiteral("Tout est envoyé") : QStringLiteral("Rien d'autre n'attend l'envoi");
}

QStringList ToutEnvoyerSheet::textes() const
{
    return textesAffiches(this);
}

void ToutEnvoyerSheet::construireRefusees(QVBoxLayout *colonne)
{
    reessayerRefusees_ = nullptr;
    if (refusees_.isEmpty())
        return;
    QWidget *parent = colonne->parentWidget();
    QVBoxLayout *c = nullptr;
    QFrame *boite = boiteTeintee(kRouge, &c, parent);
    auto *entete = new QHBoxLayout;
    entete->addWidget(icone(QStringLiteral("error"), kRouge, 22, boite));
    entete->addWidget(texte(QString::number(refusees_.size()) + QStringLiteral(" pièce(s) refusée(s) par le serveur"),
                            boite, 15, QFont::Bold, kRouge),
                      1);
    c->addLayout(entete);
    c->addWidget(texte(QStringLiteral("Celles-ci ne partiront pas toutes seules : le serveur les a refusées avec un "
                                      "motif. Elles ne comptent donc pas parmi les pièces en attente."),
                       boite, 13));
    for (int i = 0; i < std::min<int>(kMontrees, refusees_.size()); ++i) {
        const db::OutboxRow &row = refusees_.at(i);
        c->addWidget(rangeePiece(row, naturePiece(row.kind).libelle, motifEnClair(row.lastError), boite));
    }
    if (refusees_.size() > kMontrees)
        c->addWidget(texte(QStringLiteral("… et ") + QString::number(refusees_.size() - kMontrees) +
                               QStringLiteral(" autre(s)."),
                           boite, 13, -1, couleurIndice()));
    reessayerRefusees_ = new QPushButton(Icones::icone(QStringLiteral("refresh"), kRouge), QStringLiteral("Réessayer"),
                                         boite);
    reessayerRefusees_->setFlat(true);
    reessayerRefusees_->setObjectName(QStringLiteral("reessayerRefusees"));
    connect(reessayerRefusees_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(reessayerRefusees(), "FILE"); });
    c->addWidget(reessayerRefusees_, 0, Qt::AlignLeft);
    colonne->addWidget(boite);
}

void ToutEnvoyerSheet::construireBloquees(QVBoxLayout *colonne)
{
    if (bloquees_.isEmpty())
        return;
    QWidget *parent = colonne->parentWidget();
    QVBoxLayout *c = nullptr;
    QFrame *boite = boiteTeintee(kOrange, &c, parent);
    auto *entete = new QHBoxLayout;
    entete->addWidget(icone(QStringLiteral("sync_problem"), kOrange, 22, boite));
    entete->addWidget(texte(QString::number(bloquees_.size()) + QStringLiteral(" pièce(s) n'arrivent pas à partir"),
                            boite, 15, QFont::Bold, kOrange),
                      1);
    c->addLayout(entete);
    c->addWidget(texte(QStringLiteral("Elles sont enregistrées sur cet appareil et comptent déjà. L'envoi est retenté "
                                      "tout seul, encore et encore — mais quelque chose le refuse à chaque fois. Le "
                                      "motif exact est ci-dessous : il dit s'il faut attendre, ou nous appeler."),
                       boite, 13));
    for (int i = 0; i < std::min<int>(kMontrees, bloquees_.size()); ++i) {
        const db::OutboxRow &row = bloquees_.at(i);
        const QString motif = row.lastError.value_or(QString()).trimmed();
        c->addWidget(rangeePiece(row,
                                 naturePiece(row.kind).libelle + QStringLiteral(" - ") + QString::number(row.attempts) +
                                     QStringLiteral(" essai(s)"),
                                 motif.isEmpty() ? QStringLiteral("Aucun motif enregistré.") : motif, boite));
    }
    if (bloquees_.size() > kMontrees)
        c->addWidget(texte(QStringLiteral("… et ") + QString::number(bloquees_.size() - kMontrees) +
                               QStringLiteral(" autre(s)."),
                           boite, 13, -1, couleurIndice()));
    colonne->addWidget(boite);
}

void ToutEnvoyerSheet::construire()
{
    const int n = total();
    if (envoi_ && n == 0) {
        // Back to idle once this frame is drawn.
        QTimer::singleShot(0, this, [this] {
            if (envoi_ && total() == 0) {
                envoi_ = false;
                construire();
            }
        });
    }

    vider(haut_);
    QWidget *parent = zoneListe_->parentWidget();
    construireRefusees(haut_);
    construireBloquees(haut_);

    const bool alerte = n > 0 || !refusees_.isEmpty();
    auto *entete = new QHBoxLayout;
    entete->addWidget(icone(n == 0 ? QStringLiteral("cloud_done") : QStringLiteral("cloud_upload"),
                            alerte ? kOrange : kVert, 30, parent));
    QLabel *titre = texte(this->titre(), parent, 19, QFont::Bold);
    titre->setObjectName(QStringLiteral("titreToutEnvoyer"));
    entete->addWidget(titre, 1);
    haut_->addLayout(entete);

    if (n > 0) {
        QVBoxLayout *c = nullptr;
        QFrame *boite = boiteTeintee(kVert, &c, parent);
        c->addWidget(texte(QStringLiteral("Rien n'est perdu."), boite, 14.5, QFont::Bold, kVert));
        c->addWidget(texte(QStringLiteral("Tout ceci est enregistré SUR CET APPAREIL et compte déjà : la caisse, le "
                                          "stock et les rapports l'incluent. Tout partira seul dès que la connexion "
                                          "reviendra — même si vous fermez l'application."),
                           boite, 13));
        c->addWidget(texte(QStringLiteral("Chaque pièce porte un numéro unique : si l'envoi est tenté deux fois, le "
                                          "serveur n'en garde qu'une. Ni double vente, ni double sortie de stock."),
                           boite, 13));
        haut_->addWidget(boite);
        for (const QString &genre : genresAffiches(parGenre_)) {
            const NaturePiece nature = naturePiece(genre);
            auto *ligne = new QHBoxLayout;
            ligne->addWidget(icone(nature.icone, couleurIndice(), 20, parent));
            ligne->addWidget(texte(nature.libelle, parent, 14), 1);
            ligne->addWidget(texte(QString::number(parGenre_.value(genre)), parent, 14, QFont::Bold));
            haut_->addLayout(ligne);
        }
    }
    zoneListe_->setVisible(n > 0 && modele_->rowCount() > 0);

    vider(bas_);
    toutEnvoyer_ = nullptr;
    barre_ = nullptr;
    if (n > 0) {
        if (envoi_) {
            barre_ = new QProgressBar(parent);
            barre_->setTextVisible(false);
            barre_->setFixedHeight(8);
            if (depart_ <= 0) {
                barre_->setRange(0, 0);
            } else {
                barre_->setRange(0, 1000);
                barre_->setValue(int(std::clamp(double(depart_ - n) / depart_, 0.0, 1.0) * 1000));
            }
            bas_->addWidget(barre_);
            bas_->addWidget(texte(QString::number(depart_ - n) + QStringLiteral(" sur ") + QString::number(depart_) +
                                      QStringLiteral(" envoyé(s)…"),
                                  parent, 13.5, QFont::DemiBold));
            bas_->addWidget(texte(QStringLiteral("Vous pouvez fermer cette fenêtre : l'envoi continue."), parent, 12.5,
                                  -1, couleurIndice()));
        } else {
            toutEnvoyer_ = boutonPlein(QStringLiteral("Tout envoyer maintenant"), KovraTheme::current().primary, parent);
            toutEnvoyer_->setIcon(Icones::icone(QStringLiteral("upload"), Qt::white));
            toutEnvoyer_->setObjectName(QStringLiteral("boutonToutEnvoyerMaintenant"));
            connect(toutEnvoyer_, &QPushButton::clicked, this, &ToutEnvoyerSheet::toutEnvoyer);
            bas_->addWidget(toutEnvoyer_);
        }
        bas_->addWidget(texte(QStringLiteral("Les points de fidélité voyagent avec leurs ventes : ils partent en même "
                                             "temps, et le serveur les crédite à l'arrivée."),
                              parent, 12.5, -1, couleurIndice()));
    } else {
        bas_->addWidget(texte(refusees_.isEmpty()
                                  ? QStringLiteral("Rien n'attend le réseau. Vos ventes, votre stock, vos fiches clients "
                                                   "et vos messages sont tous arrivés.")
                                  : QStringLiteral("Plus rien n'attend le réseau. Il reste seulement les pièces refusées "
                                                   "ci-dessus, à traiter."),
                              parent, 13.5, -1, couleurIndice()));
    }
}

void ToutEnvoyerSheet::construireListe()
{
    const int n = modele_->rowCount();
    ouvrirListe_->setText(QStringLiteral("Voir les pièces une à une (") + QString::number(n) +
                          (n >= db::OutboxDao::kPiecesEnAttenteLimit ? QStringLiteral("+") : QString()) +
                          QLatin1Char(')'));
    zoneListe_->setVisible(total() > 0 && n > 0);
    // As tall as its first eight pieces: the sheet scrolls, and the list
    // past them.
    int hauteur = 0;
    for (int i = 0; i < std::min(n, 8); ++i)
        hauteur += std::max(liste_->sizeHintForRow(i), 40);
    liste_->setFixedHeight(std::max(hauteur, 40) + 2 * liste_->frameWidth());
}

void ToutEnvoyerSheet::toutEnvoyer()
{
    depart_ = total();
    envoi_ = true;
    construire();
    SyncCoordinator::instance().pokeOutbox();
}

QCoro::Task<void> ToutEnvoyerSheet::reessayerRefusees()
{
    const QString espace = espaceConnecte();
    const QList<db::OutboxRow> rows = refusees_;
    db::OutboxDao &dao = SyncCoordinator::instance().db().outboxDao();
    try {
        for (const db::OutboxRow &row : rows)
            co_await dao.relancerUne(espace, row.localId);
    } catch (const std::exception &e) {
        // The rows before the failing one are back in the queue; the
        // others stay refused, and the drain is not woken by this tap.
        log::failure(QStringLiteral("FILE"), QStringLiteral("relance des pièces refusées"), QString::fromUtf8(e.what()));
        co_return;
    }
    SyncCoordinator::instance().pokeOutbox();
}

} // namespace kovra
