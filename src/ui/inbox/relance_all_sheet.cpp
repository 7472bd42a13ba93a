#include "ui/inbox/relance_all_sheet.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kOrange(0xEF, 0x6C, 0x00);

QLabel *gris(const QString &t)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

// The first two lines of a body, for the list.
QString deuxLignes(const QString &corps)
{
    const QStringList lignes = corps.split(QLatin1Char('\n'));
    QString out = lignes.mid(0, 2).join(QLatin1Char('\n'));
    if (out.size() > 160)
        out = out.left(157) + QStringLiteral("…");
    return out;
}

} // namespace

QCoro::Task<void> RelanceAllSheet::show(QPointer<QWidget> contexte, int count)
{
    SheetOptions o;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    auto feuille = showKovraSheet(
        contexte.data(),
        [count](KovraSheet &sheet) -> QWidget * {
            auto *f = new RelanceAllSheet(count);
            QObject::connect(f, &RelanceAllSheet::envoyee, &sheet, [&sheet] { sheet.fermer(true); });
            return f;
        },
        o);
    co_await std::move(feuille);
}

KovraSheet *RelanceAllSheet::ouvrir(QWidget *contexte, int count)
{
    SheetOptions o;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    return KovraSheet::ouvrir(
        contexte,
        [count](KovraSheet &sheet) -> QWidget * {
            auto *f = new RelanceAllSheet(count);
            QObject::connect(f, &RelanceAllSheet::envoyee, &sheet, [&sheet] { sheet.fermer(true); });
            return f;
        },
        o);
}

RelanceAllSheet::RelanceAllSheet(int count, QString tenantId, QString nomAuteur, QWidget *parent)
    : QWidget(parent), count_(count), tenantId_(std::move(tenantId)), nomAuteur_(std::move(nomAuteur))
{
    setObjectName(QStringLiteral("relanceAllSheet"));
    const AuthController *auth = ContexteSession::instance().auth();
    if (auth && auth->user()) {
        if (tenantId_.isEmpty())
            tenantId_ = auth->user()->tenantId();
        if (nomAuteur_.isEmpty())
            nomAuteur_ = auth->user()->displayName();
    }
    pile_ = new QStackedLayout(this);

    auto *attente = new QWidget;
    attente->setFixedHeight(160);
    auto *a = new QVBoxLayout(attente);
    a->addWidget(new IndicateurProgression(28), 0, Qt::AlignCenter);
    pile_->addWidget(attente);

    auto *choix = new QWidget;
    auto *v = new QVBoxLayout(choix);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);
    auto *titre = new QLabel(QStringLiteral("Relancer %1 contact(s)").arg(count_));
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    v->addWidget(titre);
    v->addWidget(gris(QStringLiteral("Choisissez un modèle approuvé (obligatoire hors fenêtre 24 h).")));
    liste_ = new QListWidget;
    liste_->setObjectName(QStringLiteral("modelesApprouves"));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setWordWrap(true);
    liste_->setIconSize(QSize(22, 22));
    liste_->setSpacing(2);
    liste_->setMinimumHeight(200);
    liste_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { padding: 8px 4px; }"));
    connect(liste_, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { choisir(liste_->row(i)); });
    v->addWidget(liste_, 1);
    vide_ = gris(QStringLiteral("Aucun modèle approuvé disponible."));
    vide_->setObjectName(QStringLiteral("aucunModele"));
    v->addWidget(vide_);
    pile_->addWidget(choix);

    config_ = new QWidget;
    colonneConfig_ = new QVBoxLayout(config_);
    colonneConfig_->setContentsMargins(12, 12, 20, 16);
    colonneConfig_->setSpacing(8);
    pile_->addWidget(config_);

    async::fireAndForget(charger(), QStringLiteral("RELANCE"));
}

QString RelanceAllSheet::vue() const
{
    switch (pile_->currentIndex()) {
    case 0:
        return QStringLiteral("chargement");
    case 1:
        return QStringLiteral("liste");
    default:
        return QStringLiteral("configuration");
    }
}

QCoro::Task<void> RelanceAllSheet::charger()
{
    QPointer<RelanceAllSheet> self(this);
    QList<WhatsAppTemplate> tous;
    try {
        const TemplateRepository depot;
        auto lecture = depot.list();
        tous = co_await std::move(lecture);
    } catch (...) {
        // A failed listing shows as an empty one.
    }
    if (!self)
        co_return;
    for (const WhatsAppTemplate &t : tous)
        if (t.approuve())
            approuves_.append(t);
    montrerListe();
}

void RelanceAllSheet::montrerListe()
{
    liste_->clear();
    for (const WhatsAppTemplate &t : approuves_) {
        auto *item = new QListWidgetItem(Icones::icone(QStringLiteral("description"), KovraTheme::current().onSurfaceVariant),
                                         t.name + QLatin1Char('\n') + deuxLignes(t.bodyText()));
        liste_->addItem(item);
    }
    liste_->setVisible(!approuves_.isEmpty());
    vide_->setVisible(approuves_.isEmpty());
    pile_->setCurrentIndex(1);
}

void RelanceAllSheet::choisir(int index)
{
    if (index < 0 || index >= approuves_.size())
        return;
    modele_ = approuves_.at(index);
    configurer();
}

void RelanceAllSheet::revenir()
{
    modele_.reset();
    montrerListe();
}

void RelanceAllSheet::configurer()
{
    const ThemeColors &c = KovraTheme::current();
    champs_.clear();
    // Called from the template list only: none of these widgets is on the stack.
    while (QLayoutItem *item = colonneConfig_->takeAt(0)) {
        if (item->widget())
            delete item->widget();
        else if (item->layout())
            delete item->layout();
        delete item;
    }
    auto *tete = new QWidget;
    auto *h = new QHBoxLayout(tete);
    h->setContentsMargins(0, 0, 0, 0);
    auto *retour = new QToolButton;
    retour->setObjectName(QStringLiteral("retourModeles"));
    retour->setIcon(Icones::icone(QStringLiteral("arrow_back")));
    retour->setToolTip(QStringLiteral("Retour"));
    retour->setAutoRaise(true);
    connect(retour, &QToolButton::clicked, this, &RelanceAllSheet::revenir);
    h->addWidget(retour);
    auto *nom = new QLabel(QStringLiteral("« ") + modele_->name + QStringLiteral(" »"));
    nom->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    h->addWidget(nom, 1);
    colonneConfig_->addWidget(tete);

    QColor teinte = KovraTheme::kDefaultBrand;
    teinte.setAlphaF(0.08);
    auto *corps = new QLabel(modele_->bodyText());
    corps->setObjectName(QStringLiteral("corpsModele"));
    corps->setWordWrap(true);
    corps->setTextFormat(Qt::PlainText);
    corps->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px;")
                             .arg(teinte.name(QColor::HexArgb), KovraTheme::css(c.onSurface)));
    colonneConfig_->addWidget(corps);
    const int n = modele_->variableCount();
    if (n > 0) {
        auto *titre = new QLabel(QStringLiteral("Variables (identiques pour tous)"));
        titre->setObjectName(QStringLiteral("titreVariables"));
        titre->setStyleSheet(QStringLiteral("font-weight: 600;"));
        colonneConfig_->addWidget(titre);
        for (int i = 0; i < n; ++i) {
            auto *champ = new QLineEdit;
            champ->setObjectName(QStringLiteral("variable%1").arg(i + 1));
            champ->setPlaceholderText(QStringLiteral("Variable {{%1}}").arg(i + 1));
            champ->setMinimumHeight(36);
            colonneConfig_->addWidget(champ);
            champs_.append(champ);
        }
    }
    envoyer_ = new QPushButton(Icones::icone(QStringLiteral("send"), Qt::white),
                               QStringLiteral("Relancer %1 contact(s)").arg(count_));
    envoyer_->setObjectName(QStringLiteral("envoyerRelances"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setMinimumHeight(42);
    connect(envoyer_, &QPushButton::clicked, this, [this] { async::fireAndForget(envoyer(), QStringLiteral("RELANCE")); });
    colonneConfig_->addSpacing(6);
    colonneConfig_->addWidget(envoyer_);
    colonneConfig_->addStretch(1);
    pile_->setCurrentIndex(2);
}

RelanceAllSheet::Diffusion RelanceAllSheet::diffusion(const WhatsAppTemplate &modele, const QStringList &valeurs)
{
    Diffusion d;
    d.renderedBody = modele.renderBody(valeurs);
    d.options.params = valeurs;
    d.options.followUpDue = true;
    d.options.header = modele.renderHeader(valeurs);
    d.options.footer = modele.footerText();
    d.options.buttons = modele.buttonLabels();
    d.options.batchSize = TemplateRepository::kDefaultBatchSize;
    return d;
}

QString RelanceAllSheet::messageResultat(const BroadcastResult &r)
{
    if (r.queued == 0)
        return kAucunEnvoi;
    QString m = QStringLiteral("Relance envoyée à %1 contact(s) 📣").arg(r.queued);
    if (r.remaining >= 1)
        m += QStringLiteral(" — %1 restant(s), relancez pour continuer.").arg(r.remaining);
    return m;
}

QCoro::Task<void> RelanceAllSheet::envoyer()
{
    if (envoi_ || !modele_)
        co_return;
    envoi_ = true;
    envoyer_->setEnabled(false);
    envoyer_->setText(QStringLiteral("Envoi…"));
    envoyer_->setIcon(QIcon());
    QPointer<RelanceAllSheet> self(this);
    QStringList valeurs;
    if (modele_->variableCount() > 0)
        for (QLineEdit *champ : champs_)
            valeurs.append(champ->text().trimmed());
    const Diffusion d = diffusion(*modele_, valeurs);
    std::exception_ptr echec;
    BroadcastResult resultat;
    try {
        const TemplateRepository depot;
        auto appel = depot.broadcast(modele_->name, modele_->language, d.renderedBody,
                                     nomAuteur_.isEmpty() ? std::nullopt : std::optional<QString>(nomAuteur_),
                                     d.options);
        resultat = co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        if (self) {
            envoi_ = false;
            envoyer_->setEnabled(true);
            envoyer_->setText(QStringLiteral("Relancer %1 contact(s)").arg(count_));
            envoyer_->setIcon(Icones::icone(QStringLiteral("send"), Qt::white));
        }
        co_await afficherErreurRacine(echec);
        co_return;
    }
    const QString message = messageResultat(resultat);
    BarreMessage b = resultat.queued == 0 ? BarreMessage::info(message, 7000) : BarreMessage::succes(message, 4000);
    if (resultat.queued == 0)
        b.fond = kOrange;
    MessagerAuPremierPlan::afficher(self ? self.data() : nullptr, b);
    if (!self)
        co_return;
    envoi_ = false;
    Q_EMIT envoyee();
}

} // namespace kovra
