#include "ui/common/dialogue_erreur.h"

#include "data/callable_client.h"
#include "platform/backend/backend_error.h"
#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/icones.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kGenerique = QStringLiteral("Une erreur est survenue. Réessayez dans un instant.");
const QString kReseau = QStringLiteral("Le réseau ne répond pas. Vérifiez la connexion, puis réessayez.");

QString texteBrut(const std::exception_ptr &erreur)
{
    if (!erreur)
        return {};
    try {
        std::rethrow_exception(erreur);
    } catch (const CallableException &e) {
        return e.message();
    } catch (const backend::BackendException &e) {
        return e.error().message.isEmpty() ? e.code() : e.error().message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

} // namespace

QString messageErreur(const QString &brut)
{
    static const QRegularExpression prefixe(QStringLiteral("^(Exception|StateError|Bad state|FormatException):\\s*"));
    static const QRegularExpression etiquette(QStringLiteral("^\\[[a-z_\\-/]+\\]\\s*"));
    static const QRegularExpression reseau(QStringLiteral("unavailable|network|SocketException|Failed host lookup"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString texte = brut;
    texte.remove(prefixe);
    texte.remove(etiquette);
    texte = texte.trimmed();
    if (texte.isEmpty())
        return kGenerique;
    if (texte.contains(reseau))
        return kReseau + QStringLiteral("\n\n(") + texte + QLatin1Char(')');
    return texte;
}

QString messageErreur(const std::exception_ptr &erreur)
{
    return messageErreur(texteBrut(erreur));
}

QString messageErreur(const std::exception &erreur)
{
    if (auto *c = dynamic_cast<const CallableException *>(&erreur))
        return messageErreur(c->message());
    if (auto *b = dynamic_cast<const backend::BackendException *>(&erreur))
        return messageErreur(b->error().message.isEmpty() ? b->code() : b->error().message);
    return messageErreur(QString::fromUtf8(erreur.what()));
}

QDialog *ouvrirDialogueErreur(QWidget *parent, const QString &texte, const QString &titre)
{
    const CadreDialogue cadre = cadreDialogue(parent, QStringLiteral("dialogueErreur"), titre, 320, 560);
    if (!cadre.dialogue)
        return nullptr;
    const ThemeColors &theme = KovraTheme::current();
    QDialog *dialogue = cadre.dialogue;
    QVBoxLayout *colonne = cadre.colonne;
    colonne->setSpacing(14);

    auto *icone = new QLabel(dialogue);
    icone->setObjectName(QStringLiteral("iconeErreur"));
    icone->setPixmap(Icones::pixmap(QStringLiteral("error_outline"), 30, theme.error, dialogue->devicePixelRatioF()));
    icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(icone);

    auto *titreLabel = new QLabel(titre, dialogue);
    titreLabel->setObjectName(QStringLiteral("titreErreur"));
    titreLabel->setAlignment(Qt::AlignCenter);
    titreLabel->setWordWrap(true);
    QFont f = titreLabel->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    titreLabel->setFont(f);
    colonne->addWidget(titreLabel);

    auto *zone = new QScrollArea(dialogue);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *texteLabel = new QLabel(texte, zone);
    texteLabel->setObjectName(QStringLiteral("texteErreur"));
    texteLabel->setWordWrap(true);
    texteLabel->setTextFormat(Qt::PlainText);
    texteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette pal = texteLabel->palette();
    pal.setColor(QPalette::WindowText, theme.onSurfaceVariant);
    texteLabel->setPalette(pal);
    zone->setWidget(texteLabel);
    zone->setMinimumHeight(std::min(texteLabel->heightForWidth(400), 320));
    colonne->addWidget(zone, 1);

    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    QPushButton *compris = boutonPlein(dialogue, QStringLiteral("Compris"), theme.primary, theme.onPrimary);
    compris->setObjectName(QStringLiteral("boutonCompris"));
    compris->setDefault(true);
    QObject::connect(compris, &QPushButton::clicked, dialogue, &QDialog::accept);
    ligne->addWidget(compris);
    colonne->addLayout(ligne);

    montrerDialogue(dialogue, compris);
    return dialogue;
}

QCoro::Task<void> afficherErreur(QPointer<QWidget> contexte, QString texteBrutErreur, QString titre)
{
    const QString texte = messageErreur(texteBrutErreur);
    QWidget *hote = contexte ? contexte.data() : Navigateur::racine();
    if (!hote)
        co_return;
    co_await attendreFermeture(ouvrirDialogueErreur(hote, texte, titre));
}

QCoro::Task<void> afficherErreur(QPointer<QWidget> contexte, std::exception_ptr erreur, QString titre)
{
    return afficherErreur(std::move(contexte), texteBrut(erreur), std::move(titre));
}

QCoro::Task<void> afficherErreurRacine(std::exception_ptr erreur, QString titre)
{
    return afficherErreur(QPointer<QWidget>(Navigateur::racine()), texteBrut(erreur), std::move(titre));
}

QCoro::Task<void> afficherErreurRacine(QString texteBrut, QString titre)
{
    return afficherErreur(QPointer<QWidget>(Navigateur::racine()), std::move(texteBrut), std::move(titre));
}

} // namespace kovra
