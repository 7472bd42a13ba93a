#include "ui/conversation/feuilles/feuille_contact.h"

#include "theme/kovra_theme.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <memory>

namespace kovra {

namespace {

constexpr int kHauteurListeMax = 210;
constexpr int kRoleId = Qt::UserRole + 1;

QString sousTitre(const Travailleur &m)
{
    QStringList parts;
    for (const QString &s : {m.posteNom, m.telephone})
        if (!s.trimmed().isEmpty())
            parts.append(s.trimmed());
    return parts.join(QStringLiteral(" · "));
}

// The builder is made by a plain function: g++ 12 miscompiles a lambda that
// captures a coroutine's parameters.
SheetBuilder constructeur(QList<Travailleur> equipe, std::shared_ptr<QList<FicheContact>> resultat)
{
    return [equipe, resultat](KovraSheet &sheet) -> QWidget * {
        return new EnvoyerContactSheet(equipe, [&sheet, resultat](QList<FicheContact> fiches) {
            *resultat = std::move(fiches);
            sheet.fermer(true);
        });
    };
}

} // namespace

QList<Travailleur> membresVisibles(const QList<Travailleur> &equipe, const QString &recherche)
{
    const QString requete = KovraSearchField::normalise(recherche);
    QList<Travailleur> out;
    for (const Travailleur &m : equipe) {
        if (!m.actif || m.telephone.trimmed().isEmpty())
            continue;
        if (requete.isEmpty() || KovraSearchField::correspondNormalisee(requete, {m.nom, m.telephone, m.posteNom}))
            out.append(m);
    }
    return out;
}

QList<FicheContact> fichesDe(const QList<Travailleur> &equipe, const QSet<QString> &choisis, const QString &nom,
                             const QString &numeros, const QString &entreprise)
{
    QList<FicheContact> out;
    for (const Travailleur &m : equipe) {
        if (!choisis.contains(m.id))
            continue;
        FicheContact f;
        f.nom = m.nom;
        QStringList numerosMembre{m.telephone};
        if (!m.telephone.trimmed().isEmpty())
            numerosMembre.append(m.telephone2);
        for (const QString &n : numerosMembre)
            if (!n.trimmed().isEmpty())
                f.telephones.append(n);
        f.entreprise = m.posteNom;
        out.append(f);
    }
    const QString nomLibre = nom.trimmed();
    if (!nomLibre.isEmpty()) {
        static const QRegularExpression separateurs(QStringLiteral("[,;]"));
        FicheContact f;
        f.nom = nomLibre;
        for (const QString &n : numeros.split(separateurs))
            if (!n.trimmed().isEmpty())
                f.telephones.append(n.trimmed());
        f.entreprise = entreprise.trimmed();
        out.append(f);
    }
    return out;
}

EnvoyerContactSheet::EnvoyerContactSheet(QList<Travailleur> equipe, std::function<void(QList<FicheContact>)> surEnvoi,
                                         QWidget *parent)
    : QWidget(parent), equipe_(std::move(equipe)), surEnvoi_(std::move(surEnvoi))
{
    setObjectName(QStringLiteral("feuilleContacts"));
    const ThemeColors &c = KovraTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    col->addWidget(new SheetHeader(QStringLiteral("Envoyer une carte de visite")));

    auto *corps = new QVBoxLayout;
    corps->setContentsMargins(20, 4, 20, 0);
    corps->setSpacing(10);

    sectionEquipe_ = new QWidget(this);
    sectionEquipe_->setObjectName(QStringLiteral("sectionEquipe"));
    auto *colEquipe = new QVBoxLayout(sectionEquipe_);
    colEquipe->setContentsMargins(0, 0, 0, 0);
    colEquipe->setSpacing(6);
    recherche_ = new KovraSearchField([this](const QString &t) { rechercher(t); }, QStringLiteral("Chercher dans l'équipe"),
                                      QMargins(0, 0, 0, 0));
    colEquipe->addWidget(recherche_);
    liste_ = new QListView(sectionEquipe_);
    liste_->setObjectName(QStringLiteral("listeEquipe"));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    liste_->setUniformItemSizes(true);
    liste_->setStyleSheet(QStringLiteral("QListView::item { padding: 6px 2px; }"));
    modele_ = new QStandardItemModel(liste_);
    liste_->setModel(modele_);
    connect(modele_, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        const QString id = item->data(kRoleId).toString();
        const bool coche = item->checkState() == Qt::Checked;
        if (coche != choisis_.contains(id))
            basculer(id);
    });
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex &i) {
        // A click on the row, not only on its box, ticks it.
        if (QStandardItem *item = modele_->itemFromIndex(i))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    colEquipe->addWidget(liste_);
    personne_ = new QLabel(QStringLiteral("Personne ne correspond."), sectionEquipe_);
    personne_->setObjectName(QStringLiteral("personneNeCorrespond"));
    personne_->setStyleSheet(QStringLiteral("color: %1; padding: 8px 0;").arg(c.onSurfaceVariant.name()));
    colEquipe->addWidget(personne_);
    auto *trait = new QFrame(sectionEquipe_);
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(c.divider.name()));
    colEquipe->addWidget(trait);
    corps->addWidget(sectionEquipe_);

    auto *legende = new QLabel(QStringLiteral("OU UNE FICHE LIBRE"), this);
    legende->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 600; letter-spacing: 1px;").arg(c.onSurfaceVariant.name()));
    corps->addWidget(legende);
    nom_ = new QLineEdit(this);
    nom_->setObjectName(QStringLiteral("nomCarte"));
    corps->addWidget(decorationChamp(nom_, DecorationChamp(QStringLiteral("Nom"))));
    numeros_ = new QLineEdit(this);
    numeros_->setObjectName(QStringLiteral("numerosCarte"));
    numeros_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    DecorationChamp dNumeros(QStringLiteral("Numéro(s), séparés par une virgule"));
    dNumeros.exemple = QStringLiteral("243812345678, 243991234567");
    corps->addWidget(decorationChamp(numeros_, dNumeros));
    entreprise_ = new QLineEdit(this);
    entreprise_->setObjectName(QStringLiteral("entrepriseCarte"));
    corps->addWidget(decorationChamp(entreprise_, DecorationChamp(QStringLiteral("Fonction ou entreprise (facultatif)"))));
    for (QLineEdit *champ : {nom_, numeros_, entreprise_})
        connect(champ, &QLineEdit::textChanged, this, &EnvoyerContactSheet::actualiser);

    envoyer_ = new QPushButton(Icones::icone(QStringLiteral("person_add"), c.onPrimary), QString(), this);
    envoyer_->setObjectName(QStringLiteral("envoyerCartes"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setMinimumHeight(44);
    envoyer_->setCursor(Qt::PointingHandCursor);
    connect(envoyer_, &QPushButton::clicked, this, [this] {
        const QList<FicheContact> f = fiches();
        if (!f.isEmpty() && surEnvoi_)
            surEnvoi_(f);
    });
    corps->addSpacing(4);
    corps->addWidget(envoyer_);
    col->addLayout(corps);
    remplir();
}

QCoro::Task<QList<FicheContact>> EnvoyerContactSheet::show(QWidget *contexte, QList<Travailleur> equipe)
{
    auto resultat = std::make_shared<QList<FicheContact>>();
    SheetOptions o;
    o.closeButton = false;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, constructeur(std::move(equipe), resultat), o);
    const std::optional<QVariant> ferme = co_await std::move(feuille);
    if (!ferme)
        co_return QList<FicheContact>();
    const QList<FicheContact> fiches = *resultat;
    co_return fiches;
}

QList<FicheContact> EnvoyerContactSheet::fiches() const
{
    return fichesDe(equipe_, choisis_, nom_->text(), numeros_->text(), entreprise_->text());
}

void EnvoyerContactSheet::basculer(const QString &id)
{
    if (choisis_.contains(id))
        choisis_.remove(id);
    else
        choisis_.insert(id);
    for (int i = 0; i < modele_->rowCount(); ++i) {
        QStandardItem *item = modele_->item(i);
        const Qt::CheckState voulu = choisis_.contains(item->data(kRoleId).toString()) ? Qt::Checked : Qt::Unchecked;
        if (item->checkState() != voulu)
            item->setCheckState(voulu);
    }
    actualiser();
}

void EnvoyerContactSheet::rechercher(const QString &texte)
{
    texteRecherche_ = texte;
    remplir();
}

void EnvoyerContactSheet::remplir()
{
    const QList<Travailleur> visibles = membresVisibles(equipe_, texteRecherche_);
    QSignalBlocker bloque(modele_);
    modele_->clear();
    for (const Travailleur &m : visibles) {
        auto *item = new QStandardItem(sousTitre(m).isEmpty() ? m.nom : m.nom + QLatin1Char('\n') + sousTitre(m));
        item->setData(m.id, kRoleId);
        item->setEditable(false);
        item->setCheckable(true);
        item->setCheckState(choisis_.contains(m.id) ? Qt::Checked : Qt::Unchecked);
        modele_->appendRow(item);
    }
    bloque.unblock();
    liste_->reset();
    const bool recherche = !texteRecherche_.trimmed().isEmpty();
    sectionEquipe_->setVisible(!visibles.isEmpty() || recherche);
    liste_->setVisible(!visibles.isEmpty());
    personne_->setVisible(visibles.isEmpty());
    const int ligne = visibles.isEmpty() ? 0 : liste_->sizeHintForRow(0);
    liste_->setFixedHeight(qMin(kHauteurListeMax, ligne * int(visibles.size()) + 4));
    actualiser();
}

void EnvoyerContactSheet::actualiser()
{
    const qsizetype n = fiches().size();
    envoyer_->setText(n > 1 ? QStringLiteral("Envoyer %1 fiches").arg(n) : QStringLiteral("Envoyer la fiche"));
    envoyer_->setEnabled(n > 0);
}

} // namespace kovra
