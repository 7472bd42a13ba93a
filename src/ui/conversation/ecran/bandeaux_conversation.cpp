#include "ui/conversation/ecran/bandeaux_conversation.h"

#include "platform/plugins/external_links.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/utils/time_format.h"
#include "utils/async.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kRouge(0xE4322B);
const QColor kBleuGris(0x607D8B);
const QColor kBleu(0x1E88E5);
const QColor kVert(0x388E3C);
const QColor kOrange(0xF57C00);
const QColor kGris(0x9E9E9E);
constexpr int kHauteurBandeau = 26;

// Tells every stack shown that the folded flag changed.
class SignalReplie : public QObject
{
    Q_OBJECT
public:
    static SignalReplie &instance()
    {
        static SignalReplie s;
        return s;
    }
    bool replie = false;
Q_SIGNALS:
    void change();
};

} // namespace

// ---------------------------------------------------------------- Texts

QString texteBandeauPublicite(const AdReferral &pub, const std::optional<QDateTime> &gratuitJusquA)
{
    QString t = QStringLiteral("Publicité — ") + pub.title();
    if (gratuitJusquA)
        t += QStringLiteral(" · gratuit jusqu'au ") + TimeFormat::dayHour(*gratuitJusquA);
    return t;
}

QList<LigneDetail> lignesDetailPublicite(const AdReferral &pub, const std::optional<QDateTime> &gratuitJusquA)
{
    QList<LigneDetail> l;
    l.append({QStringLiteral("Titre"), pub.title()});
    if (const QString corps = pub.body.trimmed(); !corps.isEmpty())
        l.append({QStringLiteral("Texte"), corps});
    l.append({QStringLiteral("Source"), pub.sourceType.value_or(QString()) == QLatin1String("post")
                                            ? QStringLiteral("Publication")
                                            : QStringLiteral("Publicité")});
    if (const QString media = pub.mediaType.value_or(QString()); !media.isEmpty())
        l.append({QStringLiteral("Média"),
                  media == QLatin1String("video") ? QStringLiteral("Vidéo") : QStringLiteral("Image")});
    if (const QString id = pub.sourceId.value_or(QString()); !id.isEmpty())
        l.append({QStringLiteral("Id de la publicité"), id});
    if (gratuitJusquA)
        l.append({QStringLiteral("Conversation gratuite jusqu'au"), TimeFormat::dayHour(*gratuitJusquA)});
    return l;
}

QString libelleOrigine(const ExternalOrigin &o)
{
    if (!o.templateName.isEmpty())
        return QStringLiteral("Modèle « ") + o.templateName + QStringLiteral(" »");
    return QStringLiteral("Hors Kovra");
}

int decalageRelance(int etape)
{
    static constexpr int kEchelle[] = {1, 3, 7, 14};
    if (etape < 0)
        return kEchelle[0];
    return kEchelle[std::min(etape, 3)];
}

EtatRelance etatRelance(const Conversation &c, const QDateTime &maintenant)
{
    EtatRelance e;
    const QDateTime minuit(maintenant.toLocalTime().date(), QTime(0, 0));
    e.enRetard = c.followUpDueAt && c.followUpDueAt->toLocalTime() < minuit;
    e.texte = (e.enRetard ? QStringLiteral("Relance en retard") : QStringLiteral("Relance programmée")) +
              QStringLiteral(" (J+%1)").arg(decalageRelance(c.followUpStage));
    if (c.followUpDueAt)
        e.texte += QStringLiteral(" · ") + c.followUpDueAt->toLocalTime().toString(QStringLiteral("dd/MM"));
    return e;
}

QString dateAbonnementFr(const QString &fin)
{
    if (fin.size() < 10)
        return fin;
    return fin.mid(8, 2) + QLatin1Char('/') + fin.mid(5, 2) + QLatin1Char('/') + fin.left(4);
}

std::optional<EtatAbonnement> etatAbonnement(const QString &finAbonnement, const QDate &aujourdhui)
{
    const QString t = finAbonnement.trimmed();
    QDate fin = QDate::fromString(t.left(10), Qt::ISODate);
    if (!fin.isValid())
        fin = QDateTime::fromString(t, Qt::ISODate).date();
    if (!fin.isValid())
        return std::nullopt;
    EtatAbonnement e;
    e.joursRestants = int(aujourdhui.daysTo(fin));
    const QString date = dateAbonnementFr(t);
    const int j = e.joursRestants;
    if (j >= 16) {
        e.couleur = kVert;
        e.texte = QStringLiteral("Abonnement actif jusqu'au ") + date;
    } else if (j >= 0) {
        e.couleur = kOrange;
        e.texte = QStringLiteral("Abonnement : expire le %1 (J-%2)").arg(date).arg(j);
    } else if (j >= -90) {
        e.couleur = kRouge;
        e.texte = QStringLiteral("Abonnement expiré le %1 (depuis %2 j)").arg(date).arg(-j);
    } else {
        e.couleur = kGris;
        e.texte = QStringLiteral("Abonnement expiré depuis le ") + date;
    }
    e.segment = j >= 0 ? QStringLiteral("expireSoon") : j >= -90 ? QStringLiteral("expired") : QStringLiteral("longExpired");
    return e;
}

// ---------------------------------------------------------------- BandeauLigne

BandeauLigne::BandeauLigne(const QString &icone, const QColor &couleur, const QString &texte, QWidget *parent)
    : QWidget(parent), couleur_(couleur), texteComplet_(texte)
{
    setObjectName(QStringLiteral("bandeau"));
    setFixedHeight(kHauteurBandeau);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 0, 6, 0);
    ligne->setSpacing(6);
    auto *ic = new QLabel(this);
    ic->setPixmap(Icones::pixmap(icone, 14, couleur, devicePixelRatioF()));
    ic->setFixedSize(14, 14);
    ligne->addWidget(ic);
    texte_ = new QLabel(this);
    texte_->setObjectName(QStringLiteral("texteBandeau"));
    QFont f = texte_->font();
    f.setPixelSize(12); // 11.5 rounded: pixel sizes are whole
    f.setWeight(QFont::DemiBold);
    texte_->setFont(f);
    QPalette p = texte_->palette();
    p.setColor(QPalette::WindowText, couleur);
    texte_->setPalette(p);
    texte_->setMinimumWidth(20);
    texte_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ligne->addWidget(texte_, 1);
    couper();
}

QString BandeauLigne::texte() const
{
    return texteComplet_;
}

void BandeauLigne::ajouterAuBout(QWidget *w)
{
    static_cast<QHBoxLayout *>(layout())->addWidget(w);
}

void BandeauLigne::couper()
{
    texte_->setText(texte_->fontMetrics().elidedText(texteComplet_, Qt::ElideRight, std::max(0, texte_->width())));
}

void BandeauLigne::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    couper();
}

void BandeauLigne::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor fond = couleur_;
    fond.setAlphaF(0.10f);
    p.fillRect(rect(), fond);
}

void BandeauLigne::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && surAppui && texte_->geometry().contains(event->position().toPoint()))
        surAppui();
}

// ---------------------------------------------------------------- BandeauxRepliables

BandeauxRepliables::BandeauxRepliables(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bandeauxRepliables"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    pile_ = new QWidget(this);
    colonne_ = new QVBoxLayout(pile_);
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(1);
    v->addWidget(pile_);
    fleche_ = new QToolButton(this);
    fleche_->setObjectName(QStringLiteral("flecheBandeaux"));
    fleche_->setAutoRaise(true);
    fleche_->setFixedHeight(16);
    fleche_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fleche_->setCursor(Qt::PointingHandCursor);
    connect(fleche_, &QToolButton::clicked, this, [] { setReplie(!replie()); });
    v->addWidget(fleche_);
    connect(&SignalReplie::instance(), &SignalReplie::change, this, &BandeauxRepliables::appliquer);
    appliquer();
}

bool BandeauxRepliables::replie()
{
    return SignalReplie::instance().replie;
}

void BandeauxRepliables::setReplie(bool replie)
{
    SignalReplie &s = SignalReplie::instance();
    if (s.replie == replie)
        return;
    s.replie = replie;
    Q_EMIT s.change();
}

void BandeauxRepliables::setBandeaux(const QList<QWidget *> &bandeaux)
{
    for (QWidget *w : std::as_const(bandeaux_))
        if (!bandeaux.contains(w))
            w->deleteLater();
    while (colonne_->count() > 0)
        delete colonne_->takeAt(0);
    bandeaux_ = bandeaux;
    for (QWidget *w : bandeaux_)
        colonne_->addWidget(w);
}

void BandeauxRepliables::appliquer()
{
    // Folded banners stay alive: their live watchers keep running.
    const bool r = replie();
    pile_->setVisible(!r);
    fleche_->setIcon(Icones::icone(r ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_up"),
                                   KovraTheme::current().onSurfaceVariant));
    fleche_->setIconSize(QSize(16, 16));
    fleche_->setToolTip(r ? QStringLiteral("Afficher les informations du client")
                          : QStringLiteral("Masquer les informations du client"));
}

// ---------------------------------------------------------------- Dialog

QWidget *ouvrirDetailPublicite(QWidget *parent, const AdReferral &pub, const std::optional<QDateTime> &gratuitJusquA)
{
    auto *d = new QDialog(parent ? parent->window() : nullptr);
    d->setObjectName(QStringLiteral("detailPublicite"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Contact venu d'une publicité"));
    auto *v = new QVBoxLayout(d);
    v->setContentsMargins(24, 20, 24, 16);
    auto *titre = new QLabel(d->windowTitle());
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    v->addWidget(titre);
    auto *defile = new QScrollArea;
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    auto *contenu = new QWidget;
    auto *lignes = new QVBoxLayout(contenu);
    lignes->setContentsMargins(0, 8, 0, 0);
    lignes->setSpacing(10);
    const QColor indice = KovraTheme::current().onSurfaceVariant;
    for (const LigneDetail &l : lignesDetailPublicite(pub, gratuitJusquA)) {
        auto *bloc = new QVBoxLayout;
        bloc->setSpacing(2);
        auto *lib = new QLabel(l.libelle);
        lib->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(indice.name()));
        auto *val = new QLabel(l.valeur);
        val->setObjectName(QStringLiteral("valeurDetail"));
        val->setStyleSheet(QStringLiteral("font-size: 14px;"));
        val->setWordWrap(true);
        val->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bloc->addWidget(lib);
        bloc->addWidget(val);
        lignes->addLayout(bloc);
    }
    lignes->addStretch(1);
    defile->setWidget(contenu);
    defile->setMinimumWidth(360);
    v->addWidget(defile, 1);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    if (const QString url = pub.sourceUrl.value_or(QString()); !url.isEmpty()) {
        auto *voir = new QPushButton(QStringLiteral("Voir la publicité"));
        voir->setProperty("kovraRole", QStringLiteral("text"));
        QObject::connect(voir, &QPushButton::clicked, d, [url] { ExternalLinks::open(QUrl(url)); });
        boutons->addWidget(voir);
    }
    if (const QString id = pub.sourceId.value_or(QString()); !id.isEmpty()) {
        auto *copier = new QPushButton(QStringLiteral("Copier l'id"));
        copier->setProperty("kovraRole", QStringLiteral("text"));
        QObject::connect(copier, &QPushButton::clicked, d, [id] { QApplication::clipboard()->setText(id); });
        boutons->addWidget(copier);
    }
    auto *fermer = new QPushButton(QStringLiteral("Fermer"));
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    fermer->setProperty("kovraRole", QStringLiteral("text"));
    QObject::connect(fermer, &QPushButton::clicked, d, &QDialog::accept);
    boutons->addWidget(fermer);
    v->addLayout(boutons);
    d->setWindowModality(Qt::WindowModal);
    d->resize(440, 420);
    d->open();
    return d;
}

// ---------------------------------------------------------------- Banners

namespace {

QToolButton *petitBouton(const QString &icone, const QColor &couleur, const QString &infobulle)
{
    auto *b = new QToolButton;
    b->setIcon(Icones::icone(icone, couleur));
    b->setIconSize(QSize(14, 14));
    b->setAutoRaise(true);
    b->setToolTip(infobulle);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(22, 22);
    return b;
}

// Built outside the coroutine: g++ 12 mishandles initializer lists in
// coroutine frames.
QList<LigneChoix> lignesRelance()
{
    return {{QStringLiteral("Par e-mail"), QStringLiteral("Rappel d'échéance nominatif, avec son lien de réabonnement"),
             QStringLiteral("mail"), {}, false},
            {QStringLiteral("Par WhatsApp (modèle)"),
             QStringLiteral("Modèle utilitaire approuvé, bouton « Se réabonner »"), QStringLiteral("chat"), {}, false}};
}

QCoro::Task<void> choisirRelance(QPointer<QWidget> contexte, QString segment,
                                 std::function<void(QString, bool)> relancer)
{
    auto choixFait = feuilleChoix(contexte, QStringLiteral("Relancer ce client"), lignesRelance());
    const std::optional<int> choix = co_await std::move(choixFait);
    if (!choix || !contexte)
        co_return;
    if (relancer)
        relancer(segment, *choix == 0);
    else {
        auto feuille = feuilleAVenir(contexte, QStringLiteral("Relancer ce client"),
                                     QStringLiteral("Suivi des clients de l'éditeur"));
        co_await std::move(feuille);
    }
}

} // namespace

QList<QWidget *> bandeauxConversation(const Conversation &c, const OptionsBandeaux &o)
{
    QList<QWidget *> out;
    if (o.maison && !c.voravoda.finAbonnement.trimmed().isEmpty()) {
        const QDate aujourdhui = o.maintenant.toLocalTime().date();
        if (const std::optional<EtatAbonnement> a = etatAbonnement(c.voravoda.finAbonnement, aujourdhui)) {
            auto *b = new BandeauLigne(QStringLiteral("workspace_premium"), a->couleur, a->texte);
            b->setObjectName(QStringLiteral("bandeauAbonnement"));
            if (o.peutRelancer && !c.voravoda.idmClient.trimmed().isEmpty()) {
                auto *relancer = new QPushButton(QStringLiteral("Relancer"));
                relancer->setObjectName(QStringLiteral("boutonRelancer"));
                relancer->setProperty("kovraRole", QStringLiteral("text"));
                relancer->setFixedHeight(22);
                relancer->setCursor(Qt::PointingHandCursor);
                QPointer<QWidget> contexte(b);
                const QString segment = a->segment;
                auto action = o.relancer;
                QObject::connect(relancer, &QPushButton::clicked, b, [contexte, segment, action] {
                    async::fireAndForget(choisirRelance(contexte, segment, action), QStringLiteral("BANDEAUX"));
                });
                b->ajouterAuBout(relancer);
            }
            out.append(b);
        }
    }
    if (c.referral) {
        const std::optional<QDateTime> gratuit =
            c.freeWindowOpenAt(o.maintenant) ? c.freeWindowExpiresAt : std::optional<QDateTime>();
        auto *b = new BandeauLigne(QStringLiteral("campaign"), kRouge, texteBandeauPublicite(*c.referral, gratuit));
        b->setObjectName(QStringLiteral("bandeauPublicite"));
        const AdReferral pub = *c.referral;
        b->setCursor(Qt::PointingHandCursor);
        b->surAppui = [b, pub, gratuit] { ouvrirDetailPublicite(b, pub, gratuit); };
        if (const QString id = pub.sourceId.value_or(QString()); !id.isEmpty()) {
            QToolButton *copier = petitBouton(QStringLiteral("content_copy"), kRouge,
                                              QStringLiteral("Copier l'id de la publicité"));
            copier->setObjectName(QStringLiteral("copierIdPublicite"));
            QPointer<BandeauLigne> garde(b);
            auto annoncer = o.annoncer;
            QObject::connect(copier, &QToolButton::clicked, b, [garde, id, annoncer] {
                QApplication::clipboard()->setText(id);
                if (!garde)
                    return;
                const QString texte = QStringLiteral("Id de la publicité copié ✅");
                if (annoncer)
                    annoncer(garde, texte);
                else
                    MessagerAuPremierPlan::afficher(garde, BarreMessage::info(texte, 4000));
            });
            b->ajouterAuBout(copier);
        }
        out.append(b);
    }
    if (c.externalOrigin && c.externalOrigin->hasContext()) {
        const QString libelle = libelleOrigine(*c.externalOrigin);
        auto *b = new BandeauLigne(QStringLiteral("call_made"), kBleu,
                                   libelle + QStringLiteral(" — ") + c.externalOrigin->description);
        b->setObjectName(QStringLiteral("bandeauOrigine"));
        b->setToolTip(libelle + QLatin1Char('\n') + c.externalOrigin->description);
        out.append(b);
    }
    if (c.followUpActive) {
        const EtatRelance r = etatRelance(c, o.maintenant);
        auto *b = new BandeauLigne(QStringLiteral("notifications"), r.enRetard ? kRouge : kBleuGris, r.texte);
        b->setObjectName(QStringLiteral("bandeauRelance"));
        out.append(b);
    }
    return out;
}

} // namespace kovra

#include "bandeaux_conversation.moc"
