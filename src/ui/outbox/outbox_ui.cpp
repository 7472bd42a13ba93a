#include "ui/outbox/outbox_ui.h"

#include "data/resilient_reads.h"
#include "db/outbox_kinds.h"
#include "platform/backend/backend_services.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/texte_limite.h"
#include "ui/common/typo.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace kovra::outbox_ui {

namespace outbox = db::outbox;

NaturePiece naturePiece(const QString &kind)
{
    if (kind == outbox::kRegisterOperation)
        return {QStringLiteral("point_of_sale"), QStringLiteral("Ventes et factures")};
    if (kind == outbox::kRegisterPayment)
        return {QStringLiteral("payments"), QStringLiteral("Versements sur facture")};
    if (kind == outbox::kRegisterStockMoves)
        return {QStringLiteral("warehouse"), QStringLiteral("Mouvements de stock")};
    if (kind == outbox::kImportContacts)
        return {QStringLiteral("person_add"), QStringLiteral("Fiches clients")};
    if (kind == outbox::kPointerPresence || kind == outbox::kPresenceManuelle)
        return {QStringLiteral("how_to_reg"), QStringLiteral("Pointages")};
    if (kind == outbox::kSuggestionAgent)
        return {QStringLiteral("lightbulb"), QStringLiteral("Difficultés et suggestions")};
    if (kind == outbox::kPreparerAppareil)
        return {QStringLiteral("checklist"), QStringLiteral("Préparations d’appareils")};
    if (kind == outbox::kEnvoyerEmail)
        return {QStringLiteral("outgoing_mail"), QStringLiteral("E-mails")};
    return {QStringLiteral("edit"), QStringLiteral("Mises à jour de fiches")};
}

int poidsPiece(const QString &kind)
{
    if (kind == outbox::kRegisterOperation)
        return 0;
    if (kind == outbox::kRegisterPayment)
        return 1;
    if (kind == outbox::kRegisterStockMoves)
        return 2;
    if (kind == outbox::kImportContacts)
        return 3;
    if (kind == outbox::kPointerPresence || kind == outbox::kPresenceManuelle)
        return 4;
    return 6;
}

QStringList genresAffiches(const QMap<QString, int> &comptes)
{
    QStringList genres;
    for (auto it = comptes.begin(); it != comptes.end(); ++it)
        if (it.value() > 0)
            genres.append(it.key());
    std::stable_sort(genres.begin(), genres.end(),
                     [](const QString &a, const QString &b) { return poidsPiece(a) < poidsPiece(b); });
    return genres;
}

QString motifEnClair(const std::optional<QString> &lastError)
{
    QString s = lastError.value_or(QString()).trimmed();
    if (s.isEmpty())
        return QStringLiteral("Motif non enregistré.");
    static const QRegularExpression tag(QStringLiteral("^\\[[^\\]]*\\]\\s*"));
    static const QRegularExpression exception(QStringLiteral("^Exception:\\s*"));
    s.remove(tag);
    s.remove(exception);
    if (s.size() <= 220)
        return s;
    return s.left(220) + QStringLiteral("…");
}

std::optional<AppUser> utilisateurConnecte()
{
    AuthController *auth = ContexteSession::instance().auth();
    return auth ? auth->user() : std::nullopt;
}

QString espaceConnecte()
{
    const auto user = utilisateurConnecte();
    return user ? user->tenantId() : QString();
}

QString auteurConnecte()
{
    const auto user = utilisateurConnecte();
    if (!user)
        return QStringLiteral("inconnu");
    return user->displayName() + QStringLiteral(" (") + user->uid() + QLatin1Char(')');
}

QCoro::Task<NomsProduits> nomsDuCatalogue(QString tenantId)
{
    NomsProduits noms;
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || tenantId.isEmpty())
        co_return noms;
    try {
        const backend::QuerySnapshot s = co_await safeGet(
            db->collection(QStringLiteral("tenants/%1/catalog").arg(tenantId))
                .whereEqualTo(QStringLiteral("active"), backend::Value(true)));
        for (const backend::DocumentSnapshot &d : s.docs()) {
            const QString nom = d.get(QStringLiteral("name")).toString().trimmed();
            if (!nom.isEmpty())
                noms.insert(d.id(), nom);
        }
    } catch (...) {
        // Products are then named by their identifiers.
    }
    co_return noms;
}

QColor couleurIndice()
{
    return KovraTheme::current().onSurfaceVariant;
}

namespace {

bool cacheeExpres(const QWidget *w, const QWidget *jusqua)
{
    for (; w && w != jusqua; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden())
            return true;
    return false;
}

class ZoneAjustee : public QScrollArea
{
public:
    explicit ZoneAjustee(QWidget *parent) : QScrollArea(parent) {}

    QSize sizeHint() const override
    {
        const QSize interieur = widget() ? widget()->sizeHint() : QSize();
        return {QScrollArea::sizeHint().width(), interieur.height() + 2 * frameWidth()};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Up to the sheet's panel, whose height follows this content.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            for (QWidget *w = this; w && !w->isWindow(); w = w->parentWidget())
                w->updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

QScrollArea *zoneAjustee(QWidget *interieur, QWidget *parent)
{
    auto *zone = new ZoneAjustee(parent);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zone->setWidget(interieur);
    interieur->installEventFilter(zone);
    return zone;
}

QStringList textesAffiches(const QWidget *vue)
{
    QStringList out;
    for (const QLabel *l : vue->findChildren<QLabel *>())
        if (!l->text().isEmpty() && !cacheeExpres(l, vue))
            out.append(l->text());
    for (const TexteLimite *t : vue->findChildren<TexteLimite *>())
        if (!t->texte().isEmpty() && !cacheeExpres(t, vue))
            out.append(t->texte());
    for (const QAbstractButton *b : vue->findChildren<QAbstractButton *>())
        if (!b->text().isEmpty() && !cacheeExpres(b, vue))
            out.append(b->text().split(QLatin1Char('\n')));
    return out;
}

void vider(QLayout *colonne)
{
    while (QLayoutItem *item = colonne->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *l = item->layout()) {
            vider(l);
        }
        delete item;
    }
}

QLabel *texte(const QString &contenu, QWidget *parent, qreal taille, int poids, const QColor &couleur)
{
    auto *l = new QLabel(contenu, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setFont(policeDeTaille(l->font(), taille, poids));
    if (couleur.isValid())
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(KovraTheme::css(couleur)));
    return l;
}

QFrame *boiteTeintee(const QColor &teinte, QVBoxLayout **colonne, QWidget *parent)
{
    auto *boite = new QFrame(parent);
    boite->setObjectName(QStringLiteral("boiteTeintee"));
    QColor fond = teinte;
    fond.setAlphaF(0.10);
    QColor bord = teinte;
    bord.setAlphaF(0.45);
    boite->setStyleSheet(QStringLiteral("QFrame#boiteTeintee { background-color: %1; border: 1px solid %2;"
                                        " border-radius: 12px; }")
                             .arg(fond.name(QColor::HexArgb), bord.name(QColor::HexArgb)));
    auto *c = new QVBoxLayout(boite);
    c->setContentsMargins(14, 12, 14, 12);
    c->setSpacing(6);
    if (colonne)
        *colonne = c;
    return boite;
}

QPushButton *boutonPlein(const QString &libelle, const QColor &fond, QWidget *parent)
{
    auto *b = new QPushButton(libelle, parent);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                    " border-radius: 18px; min-height: 36px; padding: 0px 20px; font-weight: 600; }"
                                    " QPushButton:disabled { background-color: %2; }")
                         .arg(KovraTheme::css(fond), KovraTheme::css(fond.lighter(160))));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton *boutonContour(const QString &libelle, const QColor &couleur, QWidget *parent)
{
    auto *b = new QPushButton(libelle, parent);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                    " border-radius: 18px; min-height: 36px; padding: 0px 20px; font-weight: 600; }"
                                    " QPushButton:disabled { color: %2; border-color: %2; }")
                         .arg(KovraTheme::css(couleur), KovraTheme::css(couleurIndice())));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace kovra::outbox_ui
