#include "ui/conversation/fil/delegue_fil.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/conversation/bulle/ressources_bulles.h"
#include "utils/async.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("BULLES");
// A press held longer is the thread's long press, not a click.
constexpr int kClicMaxMs = 450;

QFont policePetite()
{
    QFont f = QApplication::font();
    f.setPixelSize(11);
    return f;
}

// What a row's height depends on besides the row's width.
size_t signature(const Message &m, bool citation, int etatImage)
{
    return qHashMulti(0, m.text, m.caption.value_or(QString()).size(), int(m.type),
                      int(m.status == MessageStatus::failed), m.mediaUrl.has_value(), m.reaction.has_value() && !m.reaction->isEmpty(),
                      m.extrasJson.value_or(QString()), m.templateButtons.value_or(QStringList()).size(),
                      m.templateHeader.value_or(QString()), m.templateFooter.value_or(QString()),
                      m.transcript.value_or(QString()), citation, etatImage, m.agentName.has_value(),
                      m.localPath.value_or(QString()));
}

} // namespace

DelegueFil::DelegueFil(QObject *parent, RessourcesBulles *ressources)
    : QStyledItemDelegate(parent)
    , ressources_(ressources ? ressources : new RessourcesBulles(this))
{
    surlignage_ = new QVariantAnimation(this);
    surlignage_->setDuration(kSurlignageMs);
    connect(surlignage_, &QVariantAnimation::valueChanged, this, [this] {
        if (vue_)
            vue_->update();
    });
    connect(ressources_, &RessourcesBulles::change, this, [this] {
        if (vue_)
            vue_->update();
    });
    connect(ressources_, &RessourcesBulles::mediaDimensionne, this, &DelegueFil::remesurer);
}

DelegueFil::~DelegueFil() = default;

void DelegueFil::suivreVue(const QWidget *vue, const ModeleFil *modele) const
{
    if (const auto *v = qobject_cast<const QAbstractItemView *>(vue))
        vue_ = v->viewport();
    else if (vue)
        vue_ = const_cast<QWidget *>(vue);
    modele_ = modele;
}

void DelegueFil::remesurer(const QString &url)
{
    if (!modele_)
        return;
    for (const QString &id : messagesDuMedia_.value(url)) {
        const int ligne = modele_->ligneDuMessage(id);
        if (ligne >= 0)
            Q_EMIT sizeHintChanged(modele_->index(ligne));
    }
}

EntreeBulle DelegueFil::entree(const ModeleFil &modele, const Message &m) const
{
    EntreeBulle e;
    e.message = m;
    if (const std::optional<ModeleFil::Citation> c = modele.citation(m))
        e.citation = CitationBulle{c->texte, c->deMoi, modele.nomContact()};
    e.surlignage = niveauSurlignage(modele, m.id);
    return e;
}

ContexteBulle DelegueFil::contexte(const QWidget *vue) const
{
    ContexteBulle c;
    c.sombre = KovraTheme::current().dark;
    c.largeurFenetre = vue ? vue->window()->width() : 1000;
    if (const AuthController *auth = ContexteSession::instance().auth(); auth && auth->user())
        c.peutAppeler = auth->user()->mayAppelerClient();
    c.ressources = ressources_;
    return c;
}

qreal DelegueFil::niveauSurlignage(const ModeleFil &modele, const QString &id) const
{
    if (modele.surligne() != dernierSurligne_) {
        auto *anim = surlignage_;
        const qreal depuis = anim->state() == QAbstractAnimation::Running ? anim->currentValue().toReal()
                                                                            : (dernierSurligne_ ? 1.0 : 0.0);
        anim->stop();
        if (modele.surligne()) {
            idAnime_ = *modele.surligne();
            anim->setStartValue(idAnime_ == dernierSurligne_.value_or(QString()) ? depuis : 0.0);
            anim->setEndValue(1.0);
        } else {
            anim->setStartValue(depuis);
            anim->setEndValue(0.0);
        }
        dernierSurligne_ = modele.surligne();
        anim->start();
    }
    if (id != idAnime_)
        return 0;
    if (surlignage_->state() == QAbstractAnimation::Running)
        return surlignage_->currentValue().toReal();
    return dernierSurligne_ ? 1.0 : 0.0;
}

DispositionBulle DelegueFil::disposition(const QRect &ligne, const ModeleFil &modele, const Message &m,
                                         const QWidget *vue) const
{
    DispositionBulle d = MessageBubble::disposer(entree(modele, m), ligne.width(), contexte(vue ? vue : vue_.data()));
    const QPoint o = ligne.topLeft();
    d.bulle.translate(o);
    d.citation.translate(o);
    d.media.translate(o);
    d.reaction.translate(o);
    for (CibleBulle &c : d.cibles)
        c.rect.translate(o);
    return d;
}

DelegueFil::Geometrie DelegueFil::geometrie(const QRect &ligne, const ModeleFil &modele, const Message &m) const
{
    const DispositionBulle d = disposition(ligne, modele, m);
    return {d.bulle, d.citation, d.media};
}

QSize DelegueFil::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *modele = qobject_cast<const ModeleFil *>(index.model());
    suivreVue(option.widget, modele);
    const int largeur = option.rect.width() > 0 ? option.rect.width() : 600;
    switch (modele->genre(index.row())) {
    case ModeleFil::Genre::chargement:
        return {largeur, kHauteurChargement};
    case ModeleFil::Genre::jour:
        return {largeur, kHauteurJour};
    case ModeleFil::Genre::message:
        break;
    }
    const Message &m = *modele->message(index.row());
    const ContexteBulle ctx = contexte(option.widget);
    int etatImage = 0;
    if (m.type == MessageType::image && m.mediaUrl && !m.mediaUrl->isEmpty()) {
        messagesDuMedia_[*m.mediaUrl].insert(m.id);
        const ImageBulle img = ressources_->image(*m.mediaUrl);
        etatImage = img.etat == ImageBulle::Etat::echec ? 2 : ressources_->proportion(*m.mediaUrl) ? 1 : 0;
    }
    const size_t sig = signature(m, modele->citation(m).has_value(), etatImage);
    Mesure &mesure = mesures_[m.id];
    if (mesure.largeurLigne != largeur || mesure.largeurFenetre != ctx.largeurFenetre || mesure.signature != sig) {
        mesure.largeurLigne = largeur;
        mesure.largeurFenetre = ctx.largeurFenetre;
        mesure.signature = sig;
        EntreeBulle e = entree(*modele, m);
        e.surlignage = 0;
        mesure.hauteur = MessageBubble::disposer(e, largeur, ctx).hauteur;
    }
    return {largeur, mesure.hauteur};
}

void DelegueFil::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *modele = qobject_cast<const ModeleFil *>(index.model());
    suivreVue(option.widget, modele);
    const ThemeColors &c = KovraTheme::current();
    const QRect r = option.rect;
    const ModeleFil::Genre genre = modele->genre(index.row());
    if (genre == ModeleFil::Genre::message) {
        const Message &m = *modele->message(index.row());
        const ContexteBulle ctx = contexte(option.widget);
        const EntreeBulle e = entree(*modele, m);
        const DispositionBulle d = MessageBubble::disposer(e, r.width(), ctx);
        MessageBubble::dessiner(*p, r.topLeft(), e, d, ctx);
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (genre == ModeleFil::Genre::chargement) {
        QPen pen(KovraTheme::kProgress, 2);
        p->setPen(pen);
        p->drawArc(QRectF(r.center().x() - 9, r.top() + 14, 18, 18), 0, 270 * 16);
        p->restore();
        return;
    }
    p->setFont(policePetite());
    const QString libelle = modele->libelleJour(index.row());
    const int l = QFontMetrics(p->font()).horizontalAdvance(libelle) + 24;
    const QRectF pastille(r.center().x() - l / 2.0, r.top() + 8, l, 22);
    p->setPen(Qt::NoPen);
    p->setBrush(c.dark ? QColor(0x18, 0x22, 0x29) : QColor(0xFF, 0xFF, 0xFF, 230));
    p->drawRoundedRect(pastille, 11, 11);
    p->setPen(c.dark ? QColor(0x86, 0x96, 0xA0) : QColor(0x66, 0x77, 0x81));
    p->drawText(pastille, Qt::AlignCenter, libelle);
    p->restore();
}

bool DelegueFil::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    const auto *modele = qobject_cast<const ModeleFil *>(model);
    const Message *m = modele ? modele->message(index.row()) : nullptr;
    if (!m || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *souris = static_cast<QMouseEvent *>(event);
    if (souris->button() != Qt::LeftButton)
        return false;
    const QPoint point = souris->position().toPoint();
    const std::optional<CibleBulle> cible = MessageBubble::cibleEn(disposition(option.rect, *modele, *m, option.widget),
                                                                   point);
    if (event->type() == QEvent::MouseButtonPress) {
        appui_.reset();
        if (cible && cible->zone != ZoneBulle::citation) {
            appui_ = Appui{m->id, cible->zone, cible->index, point};
            dureeAppui_.start();
        }
        return false;
    }
    const std::optional<Appui> appui = std::exchange(appui_, std::nullopt);
    if (!appui || !cible || appui->id != m->id || appui->zone != cible->zone || appui->index != cible->index ||
        (point - appui->point).manhattanLength() > 8 || dureeAppui_.elapsed() > kClicMaxMs)
        return false;
    CibleBulle c = *cible;
    c.rect.translate(-option.rect.topLeft());
    QPointer<QWidget> vue(const_cast<QWidget *>(option.widget));
    async::fireAndForget(
        agirSurBulle(vue, QPointer<RessourcesBulles>(ressources_), *m, c, point - option.rect.topLeft(), services_),
        kTag);
    return true;
}

bool DelegueFil::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                           const QModelIndex &index)
{
    const auto *modele = qobject_cast<const ModeleFil *>(index.model());
    const Message *m = modele ? modele->message(index.row()) : nullptr;
    if (m && event->type() == QEvent::ToolTip) {
        const std::optional<CibleBulle> cible =
            MessageBubble::cibleEn(disposition(option.rect, *modele, *m, view), event->pos());
        if (cible && !cible->infobulle.isEmpty()) {
            QToolTip::showText(event->globalPos(), cible->infobulle, view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace kovra
