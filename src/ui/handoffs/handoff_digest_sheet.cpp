#include "ui/handoffs/handoff_digest_sheet.h"

#include "data/city_repository.h"
#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/handoffs/contact_client.h"
#include "utils/async.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kovra {

namespace {

const QColor kOrange(0xF5, 0x7C, 0x00);
const QColor kRouge(0xE4, 0x32, 0x2B);

int borne(const QVariant &v, int defaut, int max)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (fields::isNull(v) || !ok || !std::isfinite(d) || v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Bool)
        return defaut;
    return int(std::clamp(std::trunc(d), 0.0, double(max)));
}

QString texte(const QVariantMap &m, const QString &cle, const QString &defaut = {})
{
    const QVariant v = m.value(cle);
    return fields::isNull(v) ? defaut : fields::textForm(v);
}

QLabel *ligneTexte(const QString &t, const QColor &couleur, int pixels = 13, bool gras = false)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixels);
    if (gras)
        f.setWeight(QFont::Bold);
    l->setFont(f);
    if (couleur.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, couleur);
        l->setPalette(p);
    }
    return l;
}

QFrame *trait()
{
    auto *f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().divider)));
    return f;
}

const AppUser *utilisateur()
{
    const ContexteSession &s = ContexteSession::instance();
    return s.auth() && s.auth()->user() ? &*s.auth()->user() : nullptr;
}

QString deuxChiffres(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QDialog *ouvrirCompteRendu(QWidget *parent, const QVariantMap &reponse, bool send)
{
    const QString titre = send ? QStringLiteral("Résumé envoyé") : QStringLiteral("Aperçu du résumé");
    const CadreDialogue cadre = cadreDialogue(parent, QStringLiteral("compteRenduResume"), titre, 460, 460);
    if (!cadre.dialogue)
        return nullptr;
    const ThemeColors &t = KovraTheme::current();
    cadre.colonne->setSpacing(12);
    cadre.colonne->addWidget(ligneTexte(titre, t.onSurface, 19, true));
    auto *defile = new QScrollArea;
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setMaximumHeight(460);
    auto *contenu = new QWidget;
    auto *col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(4);
    for (const LigneCompteRendu &l : compteRendu(reponse)) {
        QLabel *label = nullptr;
        switch (l.style) {
        case LigneCompteRendu::Style::Ville:
            label = ligneTexte(l.texte, t.onSurface, 14, true);
            label->setContentsMargins(0, 8, 0, 0);
            break;
        case LigneCompteRendu::Style::Repli: label = ligneTexte(l.texte, kOrange); break;
        case LigneCompteRendu::Style::Echec: label = ligneTexte(l.texte, kRouge); break;
        case LigneCompteRendu::Style::Apercu: label = ligneTexte(l.texte, t.onSurfaceVariant); break;
        case LigneCompteRendu::Style::Raison: label = ligneTexte(l.texte, t.onSurface, 14); break;
        }
        label->setObjectName(QStringLiteral("ligneCompteRendu"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(label);
    }
    col->addStretch(1);
    defile->setWidget(contenu);
    cadre.colonne->addWidget(defile, 1);
    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    QPushButton *fermer = boutonPlein(cadre.dialogue, QStringLiteral("Fermer"), t.primary, t.onPrimary);
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    QObject::connect(fermer, &QPushButton::clicked, cadre.dialogue, &QDialog::accept);
    ligne->addWidget(fermer);
    cadre.colonne->addLayout(ligne);
    montrerDialogue(cadre.dialogue, fermer);
    return cadre.dialogue;
}

} // namespace

ReglagesResume ReglagesResume::lire(const QVariantMap &d)
{
    ReglagesResume r;
    r.enabled = fields::isTrue(d.value(QStringLiteral("enabled")));
    r.hour = borne(d.value(QStringLiteral("hour")), 18, 23);
    r.minute = borne(d.value(QStringLiteral("minute")), 0, 59);
    r.modele = texte(d, QStringLiteral("template"));
    r.lang = texte(d, QStringLiteral("lang"), QStringLiteral("fr"));
    r.defaultNumber = texte(d, QStringLiteral("defaultNumber"));
    r.numbers = fields::mapOrEmpty(d.value(QStringLiteral("numbers")));
    r.lastResult = texte(d, QStringLiteral("lastResult"));
    return r;
}

QVariantMap champsResume(const ReglagesResume &r, const QList<std::pair<QString, QString>> &numerosParVille)
{
    QVariantMap numbers;
    for (const auto &[ville, numero] : numerosParVille) {
        const QString chiffres = chiffresTelephone(numero);
        if (!chiffres.isEmpty())
            numbers.insert(ville, chiffres);
    }
    const QString lang = r.lang.trimmed();
    QVariantMap resume{
        {QStringLiteral("enabled"), r.enabled},
        {QStringLiteral("hour"), r.hour},
        {QStringLiteral("minute"), r.minute},
        {QStringLiteral("template"), r.modele.trimmed()},
        {QStringLiteral("lang"), lang.isEmpty() ? QStringLiteral("fr") : lang},
        {QStringLiteral("defaultNumber"), chiffresTelephone(r.defaultNumber)},
        {QStringLiteral("numbers"), numbers},
    };
    return {{QStringLiteral("aiConfig"), QVariantMap{{QStringLiteral("handoffDigest"), resume}}}};
}

QList<LigneCompteRendu> compteRendu(const QVariantMap &reponse)
{
    using S = LigneCompteRendu::Style;
    QList<LigneCompteRendu> out;
    const QVariantList villes = reponse.value(QStringLiteral("villes")).toList();
    if (villes.isEmpty()) {
        const QString raison = texte(reponse, QStringLiteral("raison"));
        out.append({raison.isEmpty() ? QStringLiteral("Rien à signaler pour l'instant.") : raison, S::Raison});
        return out;
    }
    for (const QVariant &v : villes) {
        const QVariantMap e = fields::mapOrEmpty(v);
        QString ville = texte(e, QStringLiteral("ville"));
        if (ville.isEmpty())
            ville = QStringLiteral("—");
        const QVariant lignes = e.value(QStringLiteral("lignes"));
        QString t = ville + QStringLiteral(" · ") + (fields::isNull(lignes) ? QStringLiteral("0") : fields::textForm(lignes)) +
                    QStringLiteral(" ligne(s)");
        const QString numero = texte(e, QStringLiteral("numero"));
        if (!numero.isEmpty())
            t += QStringLiteral(" → +") + numero;
        out.append({t, S::Ville});
        if (texte(e, QStringLiteral("source")) == QStringLiteral("repli")) {
            const QString raison = texte(e, QStringLiteral("raisonRepli"));
            out.append({QStringLiteral("Numéro de repli — ") +
                            (raison.isEmpty() ? QStringLiteral("aucun numéro pour cette succursale") : raison),
                        S::Repli});
        }
        if (!fields::isTrue(e.value(QStringLiteral("ok")))) {
            const QString raison = texte(e, QStringLiteral("raison"));
            out.append({QStringLiteral("Échec : ") + (raison.isEmpty() ? QStringLiteral("—") : raison), S::Echec});
        }
        if (!fields::isNull(e.value(QStringLiteral("apercu"))))
            out.append({texte(e, QStringLiteral("apercu")), S::Apercu});
    }
    return out;
}

// ---------------------------------------------------------------------------

HandoffDigestSheet::HandoffDigestSheet(AiHandoffRepository depot, QWidget *parent)
    : QWidget(parent), depot_(std::move(depot))
{
    setObjectName(QStringLiteral("handoffDigestSheet"));
    pile_ = new QStackedLayout(this);
    auto *attente = new QWidget;
    attente->setFixedHeight(220);
    auto *la = new QVBoxLayout(attente);
    la->addWidget(new IndicateurProgression(32), 0, Qt::AlignCenter);
    pile_->addWidget(attente);
    construireFormulaire();
    async::fireAndForget(charger(), QStringLiteral("HANDOFF"));
}

namespace {

// Made outside the coroutine: g++ 12 miscompiles a lambda that captures a
// coroutine's parameters.
SheetBuilder constructeurResume(const AiHandoffRepository &depot)
{
    return [depot](KovraSheet &) -> QWidget * { return new HandoffDigestSheet(depot); };
}

SheetOptions optionsResume()
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    return options;
}

} // namespace

QCoro::Task<void> HandoffDigestSheet::ouvrir(QWidget *contexte, AiHandoffRepository depot)
{
    QCoro::Task<std::optional<QVariant>> feuille = showKovraSheet(contexte, constructeurResume(depot), optionsResume());
    co_await std::move(feuille);
}

void HandoffDigestSheet::construireFormulaire()
{
    const ThemeColors &t = KovraTheme::current();
    auto *defile = new QScrollArea;
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    auto *contenu = new QWidget;
    auto *col = new QVBoxLayout(contenu);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(10);

    auto *tete = new QHBoxLayout;
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("schedule_send"), 24, kRouge, devicePixelRatioF()));
    tete->addWidget(icone);
    tete->addWidget(ligneTexte(QStringLiteral("Résumé WhatsApp du jour"), t.onSurface, 16, true), 1);
    auto *croix = new QToolButton;
    croix->setObjectName(QStringLiteral("fermerResume"));
    croix->setIcon(Icones::icone(QStringLiteral("close")));
    croix->setIconSize(QSize(22, 22));
    croix->setAutoRaise(true);
    croix->setToolTip(QStringLiteral("Fermer"));
    connect(croix, &QToolButton::clicked, this, [this] { KovraSheet::fermerDepuis(this); });
    tete->addWidget(croix);
    col->addLayout(tete);
    col->addWidget(ligneTexte(
        QStringLiteral("Chaque jour à l'heure choisie, l'agent envoie sur WhatsApp, au responsable de chaque ville, les "
                       "clients qu'il a lui-même mis en attente (commandes et reprises) et qui sont à l'étape "
                       "« Livraison planifiée »."),
        t.onSurfaceVariant));
    erreur_ = ligneTexte(QString(), kRouge);
    erreur_->setObjectName(QStringLiteral("erreurResume"));
    erreur_->setVisible(false);
    col->addWidget(erreur_);

    actif_ = new QCheckBox(QStringLiteral("Envoyer le résumé chaque jour"));
    actif_->setObjectName(QStringLiteral("interrupteurResume"));
    QFont fa = actif_->font();
    fa.setPixelSize(15);
    actif_->setFont(fa);
    connect(actif_, &QCheckBox::toggled, this, [this](bool on) { reglages_.enabled = on; });
    col->addWidget(actif_);
    auto *sousActif = ligneTexte(QStringLiteral("Rien ne part tant que ceci est éteint."), t.onSurfaceVariant);
    sousActif->setContentsMargins(26, 0, 0, 0);
    col->addWidget(sousActif);

    auto *rangeeHeure = new QPushButton;
    rangeeHeure->setObjectName(QStringLiteral("rangeeHeure"));
    rangeeHeure->setFlat(true);
    rangeeHeure->setCursor(Qt::PointingHandCursor);
    rangeeHeure->setMinimumHeight(52);
    auto *lh = new QHBoxLayout(rangeeHeure);
    lh->setContentsMargins(4, 4, 4, 4);
    auto *horloge = new QLabel;
    horloge->setPixmap(Icones::pixmap(QStringLiteral("schedule"), 22, t.onSurfaceVariant, devicePixelRatioF()));
    lh->addWidget(horloge);
    auto *textesHeure = new QVBoxLayout;
    textesHeure->setSpacing(0);
    textesHeure->addWidget(ligneTexte(QStringLiteral("Heure d'envoi"), t.onSurface, 15));
    heure_ = ligneTexte(QString(), t.onSurfaceVariant);
    heure_->setObjectName(QStringLiteral("sousTitreHeure"));
    textesHeure->addWidget(heure_);
    lh->addLayout(textesHeure, 1);
    auto *crayon = new QLabel;
    crayon->setPixmap(Icones::pixmap(QStringLiteral("edit"), 20, t.onSurfaceVariant, devicePixelRatioF()));
    lh->addWidget(crayon);
    connect(rangeeHeure, &QPushButton::clicked, this, &HandoffDigestSheet::choisirHeure);
    col->addWidget(rangeeHeure);

    col->addWidget(trait());
    col->addWidget(ligneTexte(QStringLiteral("Un numéro par ville"), t.onSurface, 15, true));
    col->addWidget(ligneTexte(QStringLiteral("Chaque responsable ne reçoit que les clients de SA ville. Une ville sans "
                                             "numéro tombe sur le numéro de repli."),
                              t.onSurfaceVariant));
    colonneNumeros_ = new QWidget;
    auto *ln = new QVBoxLayout(colonneNumeros_);
    ln->setContentsMargins(0, 0, 0, 0);
    ln->setSpacing(8);
    col->addWidget(colonneNumeros_);
    ChampTelephone::Options o;
    o.libelle = QStringLiteral("Numéro de repli (toutes les autres)");
    repli_ = new ChampTelephone(o);
    repli_->setObjectName(QStringLiteral("numeroRepli"));
    col->addWidget(repli_);

    col->addWidget(trait());
    col->addWidget(ligneTexte(QStringLiteral("Modèle approuvé (hors fenêtre de 24 h)"), t.onSurface, 15, true));
    col->addWidget(ligneTexte(
        QStringLiteral("WhatsApp n'autorise un message libre que dans les 24 h suivant le dernier message reçu de ce "
                       "numéro. Passé ce délai, seul un modèle approuvé par Meta passe : l'application bascule dessus "
                       "toute seule. Le modèle doit contenir une variable {{1}}, qui recevra le résumé."),
        t.onSurfaceVariant));
    auto *cote = new QHBoxLayout;
    cote->setSpacing(10);
    const auto champ = [&](const QString &libelle, const QString &aide, QLineEdit *&edit, int etirement) {
        auto *bloc = new QVBoxLayout;
        bloc->setSpacing(4);
        bloc->addWidget(ligneTexte(libelle, t.onSurfaceVariant, 12));
        edit = new QLineEdit;
        edit->setPlaceholderText(aide);
        edit->setMinimumHeight(40);
        bloc->addWidget(edit);
        cote->addLayout(bloc, etirement);
    };
    champ(QStringLiteral("Nom du modèle"), QStringLiteral("kovra_resume_equipe"), modele_, 3);
    champ(QStringLiteral("Langue"), QStringLiteral("fr"), langue_, 1);
    modele_->setObjectName(QStringLiteral("champModele"));
    langue_->setObjectName(QStringLiteral("champLangue"));
    connect(modele_, &QLineEdit::textEdited, this, [this](const QString &v) { reglages_.modele = v; });
    connect(langue_, &QLineEdit::textEdited, this, [this](const QString &v) { reglages_.lang = v; });
    col->addLayout(cote);
    dernier_ = ligneTexte(QString(), t.onSurfaceVariant);
    dernier_->setObjectName(QStringLiteral("dernierEnvoi"));
    dernier_->setVisible(false);
    col->addWidget(dernier_);

    auto *essais = new QHBoxLayout;
    essais->setSpacing(10);
    apercu_ = new QPushButton(Icones::icone(QStringLiteral("visibility")), QStringLiteral("Aperçu"));
    apercu_->setObjectName(QStringLiteral("boutonApercu"));
    envoyer_ = new QPushButton(Icones::icone(QStringLiteral("send")), QStringLiteral("Envoyer maintenant"));
    envoyer_->setObjectName(QStringLiteral("boutonEnvoyerMaintenant"));
    for (QPushButton *b : {apercu_, envoyer_}) {
        b->setProperty("kovraRole", QStringLiteral("outlined"));
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        essais->addWidget(b, 1);
    }
    connect(apercu_, &QPushButton::clicked, this, [this] { async::fireAndForget(essai(false), QStringLiteral("HANDOFF")); });
    connect(envoyer_, &QPushButton::clicked, this, [this] { async::fireAndForget(essai(true), QStringLiteral("HANDOFF")); });
    col->addLayout(essais);

    enregistrer_ = new QPushButton(Icones::icone(QStringLiteral("check"), Qt::white), QStringLiteral("Enregistrer"));
    enregistrer_->setObjectName(QStringLiteral("boutonEnregistrer"));
    enregistrer_->setMinimumHeight(44);
    enregistrer_->setCursor(Qt::PointingHandCursor);
    enregistrer_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                               " border-radius: 22px; font-weight: 600; }"
                                               "QPushButton:disabled { background-color: %2; }")
                                    .arg(KovraTheme::css(t.primary), KovraTheme::css(t.primary.lighter(150))));
    auto *le = new QHBoxLayout(enregistrer_);
    le->setContentsMargins(0, 0, 16, 0);
    le->addStretch(1);
    anneauEnregistrer_ = new IndicateurProgression(18);
    anneauEnregistrer_->setVisible(false);
    le->addWidget(anneauEnregistrer_);
    connect(enregistrer_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(enregistrer(), QStringLiteral("HANDOFF")); });
    col->addWidget(enregistrer_);
    col->addStretch(1);
    defile->setWidget(contenu);
    formulaire_ = contenu;
    pile_->addWidget(defile);
    setHeure(reglages_.hour, reglages_.minute);
}

QSize HandoffDigestSheet::sizeHint() const
{
    if (chargement_)
        return {560, 220};
    return {560, formulaire_->sizeHint().height() + 4};
}

QString HandoffDigestSheet::erreur() const
{
    return erreur_->isVisible() ? erreur_->text() : QString();
}

void HandoffDigestSheet::setErreur(const QString &texte)
{
    erreur_->setText(texte);
    erreur_->setVisible(!texte.isEmpty());
}

void HandoffDigestSheet::setHeure(int heure, int minute)
{
    reglages_.hour = std::clamp(heure, 0, 23);
    reglages_.minute = std::clamp(minute, 0, 59);
    heure_->setText(deuxChiffres(reglages_.hour) + QStringLiteral(" h ") + deuxChiffres(reglages_.minute) +
                    QStringLiteral(" — heure de Lubumbashi"));
}

void HandoffDigestSheet::setOccupe(bool occupe)
{
    occupe_ = occupe;
    apercu_->setEnabled(!occupe);
    envoyer_->setEnabled(!occupe);
    enregistrer_->setEnabled(!occupe);
    anneauEnregistrer_->setVisible(occupe);
}

QCoro::Task<void> HandoffDigestSheet::charger()
{
    QPointer<HandoffDigestSheet> self = this;
    QString echec;
    QVariantMap digest;
    QList<City> villes;
    const AppUser *user = utilisateur();
    tenantId_ = user ? user->tenantId() : QString();
    try {
        if (tenantId_.isEmpty())
            throw std::runtime_error("Aucune entreprise.");
        backend::Firestore *db = backend::BackendServices::current().firestore;
        if (!db)
            throw backend::BackendException(backend::firestoreError(
                backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
        QCoro::Task<backend::DocumentSnapshot> lecture = safeGetDoc(db->doc(QStringLiteral("tenants/") + tenantId_));
        const backend::DocumentSnapshot doc = co_await std::move(lecture);
        const QVariantMap aiConfig = fields::mapOrEmpty(backend::mapToVariant(doc.data()).value(QStringLiteral("aiConfig")));
        digest = fields::mapOrEmpty(aiConfig.value(QStringLiteral("handoffDigest")));
        CityRepository depotVilles(tenantId_);
        QCoro::Task<QList<City>> lectureVilles = depotVilles.fetch();
        villes = co_await std::move(lectureVilles);
    } catch (const std::exception &e) {
        echec = tenantId_.isEmpty() ? QStringLiteral("Aucune entreprise.") : messageErreur(e);
    }
    if (!self)
        co_return;
    if (echec.isEmpty()) {
        self->reglages_ = ReglagesResume::lire(digest);
        self->villes_ = villes;
    }
    self->setErreur(echec);
    self->appliquer();
    self->chargement_ = false;
    self->pile_->setCurrentIndex(1);
    self->updateGeometry();
    Q_EMIT self->charge();
}

void HandoffDigestSheet::appliquer()
{
    actif_->setChecked(reglages_.enabled);
    setHeure(reglages_.hour, reglages_.minute);
    modele_->setText(reglages_.modele);
    langue_->setText(reglages_.lang);
    repli_->setValeur(reglages_.defaultNumber);
    dernier_->setText(QStringLiteral("Dernier envoi : ") + reglages_.lastResult);
    dernier_->setVisible(!reglages_.lastResult.isEmpty());
    qDeleteAll(numeros_);
    numeros_.clear();
    for (const City &v : std::as_const(villes_)) {
        ChampTelephone::Options o;
        o.libelle = v.name;
        auto *champ = new ChampTelephone(o);
        champ->setObjectName(QStringLiteral("numeroVille"));
        champ->setProperty("ville", v.cityId);
        const QVariant n = reglages_.numbers.value(v.cityId);
        champ->setValeur(fields::isNull(n) ? QString() : fields::textForm(n));
        colonneNumeros_->layout()->addWidget(champ);
        numeros_.append(champ);
    }
}

QCoro::Task<void> HandoffDigestSheet::enregistrer()
{
    if (tenantId_.isEmpty() || occupe_)
        co_return;
    QPointer<HandoffDigestSheet> self = this;
    setOccupe(true);
    reglages_.defaultNumber = repli_->valeur();
    QList<std::pair<QString, QString>> numeros;
    for (ChampTelephone *c : std::as_const(numeros_))
        numeros.append({c->property("ville").toString(), c->valeur()});
    const QVariantMap champs = champsResume(reglages_, numeros);
    std::exception_ptr echec;
    try {
        backend::Firestore *db = backend::BackendServices::current().firestore;
        if (!db)
            throw backend::BackendException(backend::firestoreError(
                backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
        QCoro::Task<void> ecriture = ecritureLocale(
            db->doc(QStringLiteral("tenants/") + tenantId_).set(backend::mapFromVariant(champs), true),
            QStringLiteral("résumé du jour"));
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        if (self)
            self->setOccupe(false);
        QCoro::Task<void> dialogue = afficherErreurRacine(echec);
        co_await std::move(dialogue);
        co_return;
    }
    if (!self)
        co_return;
    self->setOccupe(false);
    MessagerAuPremierPlan::afficher(self, BarreMessage::succes(QStringLiteral("Résumé du jour enregistré."), 4000));
    KovraSheet::fermerDepuis(self);
}

QCoro::Task<void> HandoffDigestSheet::essai(bool send)
{
    if (occupe_)
        co_return;
    QPointer<HandoffDigestSheet> self = this;
    setOccupe(true);
    const AiHandoffRepository depot = depot_;
    std::exception_ptr echec;
    QVariantMap reponse;
    try {
        QCoro::Task<QVariantMap> appel = depot.apercuResume(send);
        reponse = co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        if (self)
            self->setOccupe(false);
        QCoro::Task<void> dialogue = afficherErreurRacine(echec);
        co_await std::move(dialogue);
        co_return;
    }
    if (!self)
        co_return;
    QDialog *dialogue = ouvrirCompteRendu(self, reponse, send);
    const int fin = co_await attendreFermeture(dialogue);
    Q_UNUSED(fin);
    if (self)
        self->setOccupe(false);
}

void HandoffDigestSheet::choisirHeure()
{
    const CadreDialogue cadre = cadreDialogue(this, QStringLiteral("choixHeureResume"), QStringLiteral("Heure d'envoi"), 280, 360);
    if (!cadre.dialogue)
        return;
    const ThemeColors &t = KovraTheme::current();
    cadre.colonne->setSpacing(12);
    cadre.colonne->addWidget(ligneTexte(QStringLiteral("Heure d'envoi"), t.onSurface, 19, true));
    auto *champ = new QTimeEdit(QTime(reglages_.hour, reglages_.minute));
    champ->setObjectName(QStringLiteral("champHeure"));
    champ->setDisplayFormat(QStringLiteral("HH:mm"));
    champ->setMinimumHeight(44);
    QFont f = champ->font();
    f.setPixelSize(22);
    champ->setFont(f);
    cadre.colonne->addWidget(champ);
    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), cadre.dialogue);
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    QPushButton *ok = boutonPlein(cadre.dialogue, QStringLiteral("Valider"), t.primary, t.onPrimary);
    ok->setObjectName(QStringLiteral("boutonValiderHeure"));
    connect(annuler, &QPushButton::clicked, cadre.dialogue, &QDialog::reject);
    connect(ok, &QPushButton::clicked, cadre.dialogue, &QDialog::accept);
    QPointer<HandoffDigestSheet> self = this;
    connect(cadre.dialogue, &QDialog::accepted, this, [self, champ] {
        if (self)
            self->setHeure(champ->time().hour(), champ->time().minute());
    });
    ligne->addWidget(annuler);
    ligne->addWidget(ok);
    cadre.colonne->addLayout(ligne);
    montrerDialogue(cadre.dialogue, champ);
}

} // namespace kovra
