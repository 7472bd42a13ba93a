#include "ui/reminders/reminder_form.h"

#include "data/template_repository.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/contexte_session.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "utils/async.h"
#include "utils/horloge.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kovra {

namespace {

QLabel *petitTexte(const QString &texte, const QColor &couleur, int taille = 12)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(KovraTheme::css(couleur)).arg(taille));
    return l;
}

QLabel *legende(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 12px;"));
    return l;
}

// A multi-line field of `min` to `max` lines.
QPlainTextEdit *zoneTexte(const QString &indice, int min, int max)
{
    auto *e = new QPlainTextEdit;
    e->setPlaceholderText(indice);
    e->setTabChangesFocus(true);
    const int ligne = e->fontMetrics().lineSpacing();
    e->setMinimumHeight(min * ligne + 18);
    e->setMaximumHeight(max * ligne + 18);
    return e;
}

QWidget *bloc(QList<QWidget *> enfants, int espacement = 4)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(espacement);
    for (QWidget *e : enfants)
        v->addWidget(e);
    return w;
}

QString descriptionCanal(ReminderChannel canal, const QString &email)
{
    switch (canal) {
    case ReminderChannel::email:
        return QStringLiteral("Le message part seul vers ") + email + QStringLiteral(".");
    case ReminderChannel::whatsapp:
        return QStringLiteral("Message libre dans les 24 h suivant le dernier message du client, ou modèle approuvé "
                              "à tout moment.");
    case ReminderChannel::manual:
        break;
    }
    return QStringLiteral("Kovra vous rappelle à l'heure dite. Vous cochez ensuite « fait » ou « pas fait ».");
}

std::optional<Conversation> conversationDe(const QString &id)
{
    ChatController *chat = ContexteSession::instance().chat();
    if (!chat)
        return std::nullopt;
    if (std::optional<Conversation> s = chat->selected(); s && s->id == id)
        return s;
    for (const Conversation &c : chat->conversations())
        if (c.id == id)
            return c;
    return std::nullopt;
}

QWidget *construireFeuille(KovraSheet &sheet, const Conversation &conversation, const ServicesRelances &services)
{
    auto *form = new ReminderForm(conversation, services);
    QObject::connect(form, &ReminderForm::programmee, &sheet, [&sheet] { sheet.fermer(true); });
    return form;
}

SheetOptions optionsFeuille()
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    return options;
}

} // namespace

ServicesRelances ServicesRelances::complets() const
{
    ServicesRelances s = *this;
    const AuthController *auth = ContexteSession::instance().auth();
    if (!s.user && auth && auth->user())
        s.user = *auth->user();
    if (s.tenantId.isEmpty() && s.user)
        s.tenantId = s.user->tenantId();
    if (!s.horloge)
        s.horloge = &Horloge::systeme();
    if (!s.modeles) {
        s.modeles = [] { return TemplateRepository().list(); };
    }
    if (!s.depot) {
        Horloge *h = s.horloge;
        s.depot = std::make_shared<ReminderRepository>(
            s.tenantId, CallableClient(), [h] { return QDateTime::fromMSecsSinceEpoch(h->maintenantMs()); });
    }
    return s;
}

QDateTime ServicesRelances::maintenant() const
{
    return QDateTime::fromMSecsSinceEpoch((horloge ? horloge : &Horloge::systeme())->maintenantMs());
}

KovraSheet *ReminderForm::ouvrir(QWidget *contexte, const QString &conversationId, ServicesRelances services)
{
    services = services.complets();
    if (services.tenantId.isEmpty() || conversationId.isEmpty())
        return nullptr;
    Conversation conversation;
    conversation.id = conversationId;
    if (std::optional<Conversation> c = conversationDe(conversationId))
        conversation = *c;
    KovraSheet *sheet = KovraSheet::ouvrir(
        contexte, [conversation, services](KovraSheet &s) { return construireFeuille(s, conversation, services); },
        optionsFeuille());
    if (sheet) {
        QPointer<QWidget> ctx(contexte);
        QObject::connect(sheet, &KovraSheet::fermee, sheet, [ctx](const QVariant &valeur, bool avecValeur) {
            if (avecValeur && valeur.toBool())
                MessagerAuPremierPlan::afficher(ctx, BarreMessage::succes(QStringLiteral("Rappel programmé ⏰")));
        });
    }
    return sheet;
}

QCoro::Task<bool> ReminderForm::afficher(QPointer<QWidget> contexte, Conversation conversation,
                                         ServicesRelances services)
{
    services = services.complets();
    auto feuille = showKovraSheet(
        contexte.data(),
        [conversation, services](KovraSheet &s) { return construireFeuille(s, conversation, services); },
        optionsFeuille());
    const std::optional<QVariant> r = co_await std::move(feuille);
    co_return r && r->toBool();
}

QDateTime ReminderForm::echeanceParDefaut(const QDateTime &maintenant)
{
    return QDateTime(maintenant.toLocalTime().addSecs(24 * 3600).date(), QTime(9, 0));
}

QDateTime ReminderForm::echeanceChoisie(const QDate &date, std::optional<QTime> heure)
{
    return QDateTime(date, heure.value_or(QTime(9, 0)));
}

QString ReminderForm::formatEcheance(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") + t.toString(QStringLiteral("HH'h'mm"));
}

ReminderForm::ReminderForm(Conversation conversation, ServicesRelances services, QWidget *parent)
    : QWidget(parent), conversation_(std::move(conversation)), services_(services.complets())
{
    setObjectName(QStringLiteral("reminderForm"));
    const ThemeColors &c = KovraTheme::current();
    echeance_ = echeanceParDefaut(services_.maintenant());

    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    const QString nom = conversation_.contactName.isEmpty() ? conversation_.id : conversation_.contactName;
    racine->addWidget(new SheetHeader(QStringLiteral("Relancer ") + nom));

    auto *defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *corps = new QWidget;
    auto *v = new QVBoxLayout(corps);
    v->setContentsMargins(20, 4, 20, 16);
    v->setSpacing(10);
    defile->setWidget(corps);
    racine->addWidget(defile, 1);

    // Channels.
    canaux_ = new QButtonGroup(this);
    const QString email = conversation_.voravoda.email.trimmed();
    for (ReminderChannel canal : {ReminderChannel::manual, ReminderChannel::email, ReminderChannel::whatsapp}) {
        auto *radio = new QRadioButton(libelleCanal(canal));
        radio->setObjectName(QStringLiteral("canal_") + motCanal(canal));
        radio->setStyleSheet(QStringLiteral("font-weight: 600;"));
        canaux_->addButton(radio, int(canal));
        auto *description = petitTexte(descriptionCanal(canal, email), c.onSurfaceVariant);
        description->setContentsMargins(26, 0, 0, 0);
        QWidget *b = bloc({radio, description}, 0);
        blocsCanal_.append(b);
        v->addWidget(b);
    }
    connect(canaux_, &QButtonGroup::idClicked, this, [this](int id) { choisirCanal(ReminderChannel(id)); });

    // Due time.
    auto *ligneEcheance = new QPushButton;
    ligneEcheance->setObjectName(QStringLiteral("ligneEcheance"));
    ligneEcheance->setFlat(true);
    ligneEcheance->setCursor(Qt::PointingHandCursor);
    ligneEcheance->setMinimumHeight(52);
    ligneEcheance->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; }")
                                     .arg(KovraTheme::css(c.outline)));
    auto *h = new QHBoxLayout(ligneEcheance);
    h->setContentsMargins(12, 6, 12, 6);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(legende(QStringLiteral("Échéance")));
    echeanceTexte_ = new QLabel;
    echeanceTexte_->setObjectName(QStringLiteral("texteEcheance"));
    textes->addWidget(echeanceTexte_);
    h->addLayout(textes, 1);
    auto *calendrier = new QLabel;
    calendrier->setPixmap(Icones::pixmap(QStringLiteral("event"), 22, c.onSurfaceVariant, devicePixelRatioF()));
    h->addWidget(calendrier);
    connect(ligneEcheance, &QPushButton::clicked, this, &ReminderForm::choisirDate);
    v->addWidget(ligneEcheance);

    // Channel fields.
    note_ = zoneTexte(QStringLiteral("Rappeler pour la proposition, repasser au dépôt…"), 2, 3);
    note_->setObjectName(QStringLiteral("champNote"));
    blocNote_ = bloc({legende(QStringLiteral("Ce qu'il faut faire")), note_});
    v->addWidget(blocNote_);

    objet_ = new QLineEdit;
    objet_->setObjectName(QStringLiteral("champObjet"));
    objet_->setMinimumHeight(36);
    blocObjet_ = bloc({legende(QStringLiteral("Objet")), objet_});
    v->addWidget(blocObjet_);

    blocModeles_ = new QWidget;
    colonneModeles_ = new QVBoxLayout(blocModeles_);
    colonneModeles_->setContentsMargins(0, 0, 0, 0);
    colonneModeles_->setSpacing(6);
    v->addWidget(blocModeles_);

    libelleMessage_ = legende(QStringLiteral("Message"));
    message_ = zoneTexte(QString(), 3, 6);
    message_->setObjectName(QStringLiteral("champMessage"));
    aideMessage_ = petitTexte(QString(), c.onSurfaceVariant, 11);
    aideMessage_->setMaximumHeight(2 * aideMessage_->fontMetrics().lineSpacing() + 4);
    blocMessage_ = bloc({libelleMessage_, message_, aideMessage_});
    v->addWidget(blocMessage_);

    v->addStretch(1);

    auto *pied = new QVBoxLayout;
    pied->setContentsMargins(20, 6, 20, 14);
    pied->setSpacing(6);
    erreur_ = petitTexte(QString(), c.error, 13);
    erreur_->setObjectName(QStringLiteral("erreurRelance"));
    pied->addWidget(erreur_);

    bouton_ = new QPushButton;
    bouton_->setObjectName(QStringLiteral("programmer"));
    bouton_->setProperty("kovraRole", QStringLiteral("raised"));
    bouton_->setMinimumHeight(42);
    connect(bouton_, &QPushButton::clicked, this, [this] {
        async::fireAndForget(programmer(), QStringLiteral("RELANCE"));
    });
    pied->addWidget(bouton_);
    racine->addLayout(pied);

    if (!services_.tenantDonne)
        if (TenantController *t = ContexteSession::instance().tenant())
            connect(t, &TenantController::changed, this, &ReminderForm::actualiser);
    actualiser();
}

void ReminderForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The form scrolls inside most of the window rather than in a strip.
    if (QWidget *fenetre = window())
        setMinimumHeight(qMin(int(fenetre->height() * 0.86), 780));
    actualiser();
}

std::optional<Tenant> ReminderForm::tenantCourant() const
{
    if (services_.tenantDonne)
        return services_.tenant;
    // The session's record as it is now: a module switched off meanwhile
    // takes its channel away at the next display.
    const TenantController *t = ContexteSession::instance().tenant();
    return t ? t->tenant() : std::nullopt;
}

QList<ReminderChannel> ReminderForm::canauxOfferts() const
{
    QList<ReminderChannel> out{ReminderChannel::manual};
    const std::optional<Tenant> t = tenantCourant();
    if (t && t->modules().email() && !conversation_.voravoda.email.trimmed().isEmpty())
        out.append(ReminderChannel::email);
    if (!t || t->modules().whatsapp())
        out.append(ReminderChannel::whatsapp);
    return out;
}

QRadioButton *ReminderForm::radio(ReminderChannel canal) const
{
    return qobject_cast<QRadioButton *>(canaux_->button(int(canal)));
}

void ReminderForm::choisirCanal(ReminderChannel canal)
{
    if (!canauxOfferts().contains(canal))
        canal = ReminderChannel::manual;
    canal_ = canal;
    if (canal_ == ReminderChannel::whatsapp)
        async::fireAndForget(chargerModeles(), QStringLiteral("RELANCE"));
    actualiser();
}

void ReminderForm::setEcheance(const QDateTime &echeance)
{
    echeance_ = echeance;
    actualiser();
}

void ReminderForm::choisirDate()
{
    const QDateTime maintenant = services_.maintenant();
    const CadreDialogue cadre = cadreDialogue(this, QStringLiteral("choixEcheance"), QStringLiteral("Échéance"), 320, 420);
    if (!cadre.dialogue)
        return;
    QDialog *d = cadre.dialogue;
    auto *calendrier = new QCalendarWidget;
    calendrier->setObjectName(QStringLiteral("calendrierEcheance"));
    calendrier->setLocale(QLocale(QLocale::French));
    calendrier->setFirstDayOfWeek(Qt::Monday);
    calendrier->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendrier->setMinimumDate(maintenant.addSecs(-24 * 3600).date());
    calendrier->setMaximumDate(maintenant.addDays(730).date());
    calendrier->setSelectedDate(echeance_.date());
    auto *heure = new QTimeEdit(echeance_.time());
    heure->setObjectName(QStringLiteral("heureEcheance"));
    heure->setDisplayFormat(QStringLiteral("HH:mm"));
    heure->setMinimumHeight(36);
    heure->setVisible(false);
    auto *titre = new QLabel(QStringLiteral("Choisissez le jour"));
    titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    cadre.colonne->addWidget(titre);
    cadre.colonne->addWidget(calendrier);
    cadre.colonne->addWidget(heure);
    auto *boutons = new QHBoxLayout;
    auto *annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *suivant = boutonPlein(d, QStringLiteral("Choisir l'heure"), KovraTheme::kDefaultBrand, Qt::white);
    suivant->setObjectName(QStringLiteral("suivantEcheance"));
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(suivant);
    cadre.colonne->addLayout(boutons);
    QPointer<ReminderForm> self(this);
    auto date = std::make_shared<std::optional<QDate>>();
    connect(annuler, &QPushButton::clicked, d, [d, self, date, heure] {
        // Dismissing the time keeps the picked day, at 09:00.
        if (*date && self)
            self->setEcheance(echeanceChoisie(**date, std::nullopt));
        d->reject();
        Q_UNUSED(heure);
    });
    connect(suivant, &QPushButton::clicked, d, [d, self, date, calendrier, heure, titre, suivant, annuler] {
        if (!*date) {
            *date = calendrier->selectedDate();
            calendrier->setVisible(false);
            heure->setVisible(true);
            heure->setFocus();
            titre->setText(QStringLiteral("Choisissez l'heure"));
            suivant->setText(QStringLiteral("Valider"));
            annuler->setText(QStringLiteral("Sans heure (9h00)"));
            d->adjustSize();
            return;
        }
        if (self)
            self->setEcheance(echeanceChoisie(**date, heure->time()));
        d->accept();
    });
    montrerDialogue(d, calendrier);
}

QCoro::Task<void> ReminderForm::chargerModeles()
{
    if (chargementModeles_ || modelesCharges_)
        co_return;
    chargementModeles_ = true;
    erreurModeles_.clear();
    actualiserModeles();
    QPointer<ReminderForm> self(this);
    auto charge = services_.modeles;
    QList<WhatsAppTemplate> liste;
    QString echec;
    bool ok = false;
    try {
        auto lecture = charge();
        liste = co_await std::move(lecture);
        ok = true;
    } catch (const TemplateException &e) {
        echec = e.message();
    } catch (const std::exception &e) {
        echec = QString::fromUtf8(e.what());
    } catch (...) {
        echec = ReminderRepository::kEchecGenerique;
    }
    if (!self)
        co_return;
    chargementModeles_ = false;
    if (ok) {
        modeles_.clear();
        for (const WhatsAppTemplate &t : liste)
            if (t.approuve())
                modeles_.append(t);
        modelesCharges_ = true;
    } else {
        erreurModeles_ = echec;
    }
    actualiserModeles();
    actualiser();
}

void ReminderForm::choisirModele(int index)
{
    qDeleteAll(variables_);
    variables_.clear();
    modele_.reset();
    if (index >= 0 && index < modeles_.size())
        modele_ = modeles_.at(index);
    actualiserModeles();
    actualiser();
}

void ReminderForm::actualiserModeles()
{
    const ThemeColors &c = KovraTheme::current();
    // Everything but the variable fields is made again.
    while (QLayoutItem *item = colonneModeles_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (variables_.contains(qobject_cast<QLineEdit *>(w)))
                w->setParent(nullptr);
            else
                w->deleteLater();
        }
        delete item;
    }
    listeModeles_ = nullptr;
    apercu_ = nullptr;

    auto *avis = new QLabel(QStringLiteral("Hors des 24 h suivant le dernier message du client, seul un modèle "
                                           "approuvé peut partir."));
    avis->setObjectName(QStringLiteral("avisModele"));
    avis->setWordWrap(true);
    const QColor ambre = c.dark ? QColor(0x4A, 0x3B, 0x12) : QColor(0xFF, 0xF3, 0xD6);
    avis->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px 10px;"
                                       " font-size: 12px;")
                            .arg(KovraTheme::css(ambre), KovraTheme::css(c.onSurface)));
    colonneModeles_->addWidget(avis);

    if (chargementModeles_) {
        auto *ligne = new QWidget;
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new IndicateurProgression(16));
        h->addWidget(petitTexte(QStringLiteral("Chargement des modèles…"), c.onSurfaceVariant), 1);
        colonneModeles_->addWidget(ligne);
        return;
    }
    if (!erreurModeles_.isEmpty()) {
        auto *e = petitTexte(QStringLiteral("Modèles indisponibles : ") + erreurModeles_, c.error);
        e->setObjectName(QStringLiteral("erreurModeles"));
        colonneModeles_->addWidget(e);
        return;
    }
    colonneModeles_->addWidget(legende(QStringLiteral("Modèle approuvé (recommandé hors 24 h)")));
    listeModeles_ = new QComboBox;
    listeModeles_->setObjectName(QStringLiteral("listeModeles"));
    listeModeles_->setMinimumHeight(36);
    listeModeles_->addItem(QStringLiteral("Aucun — message libre"));
    int courant = 0;
    for (int i = 0; i < modeles_.size(); ++i) {
        listeModeles_->addItem(modeles_[i].name + QStringLiteral(" (") + modeles_[i].language + QLatin1Char(')'));
        if (modele_ && modele_->name == modeles_[i].name && modele_->language == modeles_[i].language)
            courant = i + 1;
    }
    listeModeles_->setCurrentIndex(courant);
    connect(listeModeles_, &QComboBox::activated, this, [this](int i) {
        QMetaObject::invokeMethod(this, [this, i] { choisirModele(i - 1); }, Qt::QueuedConnection);
    });
    colonneModeles_->addWidget(listeModeles_);
    if (!modele_)
        return;
    if (variables_.isEmpty()) {
        for (int i = 0; i < modele_->variableCount(); ++i) {
            auto *champ = new QLineEdit;
            champ->setObjectName(QStringLiteral("variable%1").arg(i + 1));
            champ->setPlaceholderText(QStringLiteral("Variable {{%1}}").arg(i + 1));
            champ->setMinimumHeight(34);
            connect(champ, &QLineEdit::textChanged, this, &ReminderForm::actualiserApercu);
            variables_.append(champ);
        }
    }
    apercu_ = new QLabel;
    apercu_->setObjectName(QStringLiteral("apercuModele"));
    apercu_->setWordWrap(true);
    apercu_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px 10px;")
                               .arg(KovraTheme::css(c.inputFill), KovraTheme::css(c.onSurfaceVariant)));
    colonneModeles_->addWidget(apercu_);
    for (int i = 0; i < variables_.size(); ++i) {
        colonneModeles_->addWidget(legende(QStringLiteral("Variable {{%1}}").arg(i + 1)));
        colonneModeles_->addWidget(variables_[i]);
    }
    actualiserApercu();
}

void ReminderForm::actualiserApercu()
{
    if (!apercu_ || !modele_)
        return;
    // An empty variable keeps its placeholder in the preview, so that the
    // agent sees what is still to fill.
    QStringList valeurs;
    for (int i = 0; i < variables_.size(); ++i)
        valeurs.append(variables_[i]->text().isEmpty() ? QStringLiteral("{{%1}}").arg(i + 1) : variables_[i]->text());
    apercu_->setText(modele_->renderBody(valeurs));
}

void ReminderForm::actualiser()
{
    const QList<ReminderChannel> offerts = canauxOfferts();
    if (!offerts.contains(canal_))
        canal_ = ReminderChannel::manual;
    for (ReminderChannel canal : {ReminderChannel::manual, ReminderChannel::email, ReminderChannel::whatsapp}) {
        blocsCanal_[int(canal)]->setVisible(offerts.contains(canal));
        radio(canal)->setChecked(canal == canal_);
    }
    echeanceTexte_->setText(formatEcheance(echeance_));
    blocNote_->setVisible(canal_ == ReminderChannel::manual);
    blocObjet_->setVisible(canal_ == ReminderChannel::email);
    blocModeles_->setVisible(canal_ == ReminderChannel::whatsapp);
    blocMessage_->setVisible(canal_ != ReminderChannel::manual);
    const bool avecModele = canal_ == ReminderChannel::whatsapp && modele_;
    libelleMessage_->setText(avecModele ? QStringLiteral("Note interne (facultatif)") : QStringLiteral("Message"));
    aideMessage_->setText(avecModele
                              ? QStringLiteral("Le contact reçoit le modèle. Ce texte ne sert que d'aperçu dans la "
                                               "conversation.")
                              : QStringLiteral("{nom}, {entreprise} et {agent} sont remplacés au moment de l'envoi."));
    erreur_->setVisible(!erreur_->text().isEmpty());
    bouton_->setEnabled(!enregistrement_);
    bouton_->setText(enregistrement_ ? QStringLiteral("Enregistrement…") : QStringLiteral("Programmer"));
    bouton_->setIcon(Icones::icone(enregistrement_ ? QStringLiteral("hourglass_empty") : QStringLiteral("alarm"),
                                   Qt::white));
}

RelanceAProgrammer ReminderForm::relance() const
{
    RelanceAProgrammer r;
    r.channel = canal_;
    r.conversationId = conversation_.id;
    r.dueAt = echeance_;
    r.note = note_->toPlainText().trimmed();
    r.subject = objet_->text().trimmed();
    r.body = message_->toPlainText().trimmed();
    if (canal_ == ReminderChannel::whatsapp && modele_) {
        r.templateName = modele_->name;
        r.templateLang = modele_->language;
        for (QLineEdit *v : variables_)
            r.templateParams.append(v->text().trimmed());
    }
    return r;
}

QCoro::Task<void> ReminderForm::programmer()
{
    if (enregistrement_)
        co_return;
    enregistrement_ = true;
    erreur_->clear();
    actualiser();
    QPointer<ReminderForm> self(this);
    const std::shared_ptr<ReminderRepository> depot = services_.depot;
    std::optional<QString> echec;
    try {
        auto sauvegarde = depot->save(relance());
        co_await std::move(sauvegarde);
    } catch (const ReminderException &e) {
        echec = e.message();
    }
    if (!self)
        co_return;
    enregistrement_ = false;
    if (echec) {
        erreur_->setText(*echec);
        actualiser();
        co_return;
    }
    actualiser();
    Q_EMIT programmee();
}

} // namespace kovra
