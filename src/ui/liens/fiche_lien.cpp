#include "ui/liens/fiche_lien.h"

#include "services/texte_erreur.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "utils/async.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kAideSysteme = QStringLiteral(
    "Chrome (Android) ou Safari (iPhone) s'ouvre dans l'application, avec toutes ses fonctions : saisie à la voix, "
    "mots de passe enregistrés, connexion Google. Sur ordinateur, le navigateur de l'appareil.");
const QString kAideIci =
    QStringLiteral("Le navigateur de l'application : fichiers envoyés et téléchargés, connexion au site retenue.");

QLabel *legende(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setProperty("kovraRole", QStringLiteral("caption"));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel *petitGris(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    return l;
}

QCoro::Task<void> sauver(QPointer<FicheLien> fiche, LiensInternesRepository depot, LienInterne lien, QString majPar,
                         std::function<void(QPointer<FicheLien>, std::optional<QString>)> fin)
{
    try {
        co_await depot.enregistrer(std::move(lien), std::move(majPar));
    } catch (...) {
        fin(fiche, texteErreur(std::current_exception()));
        co_return;
    }
    fin(fiche, std::nullopt);
}

} // namespace

FicheLien::FicheLien(LiensInternesRepository depot, std::optional<LienInterne> lien, QList<CompteEspace> comptes,
                     QString majPar, QWidget *parent)
    : QWidget(parent), depot_(std::move(depot)), lien_(std::move(lien)), majPar_(std::move(majPar))
{
    setObjectName(QStringLiteral("ficheLien"));
    for (const CompteEspace &c : comptes)
        if (!c.estAdmin())
            agents_.append(c);
    if (lien_)
        coches_ = lien_->agents;

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // In line with the sheet header's title.
    layout->setContentsMargins(20, 4, 20, 16);

    layout->addWidget(legende(QStringLiteral("Titre")));
    titre_ = new QLineEdit(lien_ ? lien_->titre : QString());
    titre_->setObjectName(QStringLiteral("champTitre"));
    titre_->setMaxLength(80);
    auto *compteTitre = petitGris(QString());
    compteTitre->setAlignment(Qt::AlignRight);
    auto majCompteTitre = [this, compteTitre] { compteTitre->setText(QStringLiteral("%1/80").arg(titre_->text().size())); };
    connect(titre_, &QLineEdit::textChanged, this, majCompteTitre);
    majCompteTitre();
    layout->addWidget(titre_);
    layout->addWidget(compteTitre);

    layout->addWidget(legende(QStringLiteral("Description")));
    description_ = new QPlainTextEdit(lien_ ? lien_->description : QString());
    description_->setObjectName(QStringLiteral("champDescription"));
    description_->setTabChangesFocus(true);
    const int ligne = description_->fontMetrics().lineSpacing();
    description_->setMinimumHeight(ligne * 2 + 16);
    description_->setMaximumHeight(ligne * 4 + 16);
    auto *compteDescription = petitGris(QString());
    compteDescription->setAlignment(Qt::AlignRight);
    connect(description_, &QPlainTextEdit::textChanged, this, [this, compteDescription] {
        const QString t = description_->toPlainText();
        if (t.size() > 300) {
            QSignalBlocker garde(description_);
            description_->setPlainText(t.left(300));
            description_->moveCursor(QTextCursor::End);
        }
        compteDescription->setText(QStringLiteral("%1/300").arg(description_->toPlainText().size()));
    });
    compteDescription->setText(QStringLiteral("%1/300").arg(description_->toPlainText().size()));
    layout->addWidget(description_);
    layout->addWidget(compteDescription);

    layout->addWidget(legende(QStringLiteral("Lien")));
    url_ = new QLineEdit(lien_ ? lien_->url : QString());
    url_->setObjectName(QStringLiteral("champLien"));
    url_->setPlaceholderText(QStringLiteral("https://…"));
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    layout->addWidget(url_);

    layout->addWidget(legende(QStringLiteral("Ouverture")));
    auto *choix = new QWidget;
    auto *choixLayout = new QHBoxLayout(choix);
    choixLayout->setContentsMargins(0, 0, 0, 0);
    ici_ = new QRadioButton(QStringLiteral("Dans l'application"));
    ici_->setObjectName(QStringLiteral("ouvertureIci"));
    systeme_ = new QRadioButton(QStringLiteral("Navigateur du système"));
    systeme_->setObjectName(QStringLiteral("ouvertureSysteme"));
    auto *groupe = new QButtonGroup(this);
    groupe->addButton(ici_);
    groupe->addButton(systeme_);
    choixLayout->addWidget(ici_);
    choixLayout->addWidget(systeme_);
    choixLayout->addStretch(1);
    layout->addWidget(choix);
    aideOuverture_ = petitGris(QString());
    layout->addWidget(aideOuverture_);
    connect(groupe, &QButtonGroup::buttonToggled, this, [this] { majAide(); });
    setOuverture(lien_ ? lien_->ouverture : LienInterne::kIci);

    auto *acces = new QHBoxLayout;
    acces->addWidget(legende(QStringLiteral("Qui y a accès")), 1);
    compteur_ = new QLabel;
    compteur_->setObjectName(QStringLiteral("compteurCoches"));
    acces->addWidget(compteur_);
    layout->addLayout(acces);
    layout->addWidget(petitGris(QStringLiteral("Les administrateurs y ont toujours accès.")));

    if (agents_.size() >= kSeuilRecherche) {
        recherche_ = new QLineEdit;
        recherche_->setObjectName(QStringLiteral("chercherCompte"));
        recherche_->setPlaceholderText(QStringLiteral("Chercher un compte"));
        recherche_->setClearButtonEnabled(true);
        connect(recherche_, &QLineEdit::textChanged, this, &FicheLien::remplirComptes);
        layout->addWidget(recherche_);
    }
    liste_ = new QWidget;
    listeLayout_ = new QVBoxLayout(liste_);
    listeLayout_->setContentsMargins(0, 0, 0, 0);
    listeLayout_->setSpacing(0);
    layout->addWidget(liste_);
    remplirComptes();

    erreur_ = new QLabel;
    erreur_->setObjectName(QStringLiteral("erreurFiche"));
    erreur_->setWordWrap(true);
    erreur_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().error)));
    erreur_->hide();
    layout->addWidget(erreur_);

    enregistrer_ = new QPushButton(Icones::icone(QStringLiteral("check"), KovraTheme::current().onPrimary),
                                   QStringLiteral("Enregistrer"));
    enregistrer_->setObjectName(QStringLiteral("enregistrerLien"));
    enregistrer_->setProperty("kovraRole", QStringLiteral("raised"));
    enregistrer_->setMinimumHeight(44);
    connect(enregistrer_, &QPushButton::clicked, this, &FicheLien::enregistrerMaintenant);
    layout->addWidget(enregistrer_);
}

QString FicheLien::ouverture() const
{
    return systeme_->isChecked() ? LienInterne::kSysteme : LienInterne::kIci;
}

void FicheLien::setOuverture(const QString &ouverture)
{
    (ouverture == LienInterne::kSysteme ? systeme_ : ici_)->setChecked(true);
    majAide();
}

void FicheLien::majAide()
{
    aideOuverture_->setText(systeme_->isChecked() ? kAideSysteme : kAideIci);
}

QString FicheLien::compteurCoches() const
{
    return QStringLiteral("%1 coché%2").arg(coches_.size()).arg(coches_.size() >= 2 ? QStringLiteral("s") : QString());
}

void FicheLien::cocher(const QString &uid, bool coche)
{
    if (coche && !coches_.contains(uid))
        coches_.append(uid);
    else if (!coche)
        coches_.removeAll(uid);
    compteur_->setText(compteurCoches());
}

QStringList FicheLien::comptesAffiches() const
{
    QStringList noms;
    for (QCheckBox *c : liste_->findChildren<QCheckBox *>())
        noms << c->text();
    return noms;
}

void FicheLien::remplirComptes()
{
    while (QLayoutItem *item = listeLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    compteur_->setText(compteurCoches());
    if (agents_.isEmpty()) {
        listeLayout_->addWidget(petitGris(QStringLiteral("Aucun compte agent.")));
        return;
    }
    const QString filtre = recherche_ ? recherche_->text().trimmed().toLower() : QString();
    for (const CompteEspace &c : std::as_const(agents_)) {
        if (!filtre.isEmpty() && !c.nom.toLower().contains(filtre))
            continue;
        auto *case_ = new QCheckBox(c.nom);
        case_->setChecked(coches_.contains(c.uid));
        case_->setMinimumHeight(32);
        const QString uid = c.uid;
        connect(case_, &QCheckBox::toggled, this, [this, uid](bool on) { cocher(uid, on); });
        listeLayout_->addWidget(case_);
    }
}

QString FicheLien::erreur() const
{
    return erreur_->isHidden() ? QString() : erreur_->text();
}

void FicheLien::montrerErreur(const QString &texte)
{
    erreur_->setText(texte);
    erreur_->setVisible(!texte.isEmpty());
}

void FicheLien::enregistrerMaintenant()
{
    if (enCours_)
        return;
    const QString titre = titre_->text().trimmed();
    if (titre.isEmpty()) {
        montrerErreur(QStringLiteral("Indiquez un titre."));
        return;
    }
    if (const std::optional<QString> motif = motifLienInvalide(url_->text())) {
        montrerErreur(*motif);
        return;
    }
    montrerErreur(QString());
    enCours_ = true;
    enregistrer_->setEnabled(false);
    enregistrer_->setText(QStringLiteral("Enregistrement…"));

    LienInterne lien;
    lien.id = lien_ ? lien_->id : depot_.nouvelId();
    lien.titre = titre;
    lien.description = description_->toPlainText();
    lien.url = url_->text();
    // The stored agents first, in their stored order, then those ticked since.
    QStringList agents;
    if (lien_)
        for (const QString &a : lien_->agents)
            if (coches_.contains(a) && !agents.contains(a))
                agents.append(a);
    for (const QString &a : std::as_const(coches_))
        if (!agents.contains(a))
            agents.append(a);
    lien.agents = agents.mid(0, LienInterne::kMaxAgents);
    lien.ordre = lien_ ? lien_->ordre : 0;
    lien.ouverture = ouverture();

    async::fireAndForget(sauver(QPointer<FicheLien>(this), depot_, std::move(lien), majPar_,
                                [](QPointer<FicheLien> fiche, std::optional<QString> erreur) {
                                    if (!fiche)
                                        return;
                                    fiche->enCours_ = false;
                                    fiche->enregistrer_->setEnabled(true);
                                    fiche->enregistrer_->setText(QStringLiteral("Enregistrer"));
                                    if (erreur)
                                        fiche->montrerErreur(QStringLiteral("Enregistrement impossible : ") + *erreur);
                                    else
                                        Q_EMIT fiche->enregistre();
                                }),
                         QStringLiteral("LIENS"));
}

} // namespace kovra
